// A stand-in for the installed product: a main window titled like the product (or as told),
// whose handle it writes into "win.lock" in the installation directory, as the product does.
// It records every WM_CLOSE in a log file and stays open, so that a test can count them; with
// PRODUCT_STARTS_LOG in its environment it also records each of its starts there.
//   product INSTALLDIR LOG [--title TITLE] [--hang] [--hold FILE] [--closes] [--length N]
//     --hang   stops answering messages once "win.lock" is written
//     --length answers WM_GETTEXTLENGTH with N (a lie: -1, 2147483647) and WM_GETTEXT truly
//     --hold   keeps FILE open without sharing, as a running product keeps its files
//     --closes ends on WM_CLOSE (after recording it), as the real product does
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* logPath;
static bool closes;
static bool lies;
static LRESULT claimedLength;

static LRESULT CALLBACK ProductProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXTLENGTH && lies) return claimedLength;
    if (message == WM_CLOSE) {
        FILE* log = fopen(logPath, "ab");
        if (log) { fputs("WM_CLOSE\n", log); fclose(log); }
        if (closes) DestroyWindow(hwnd);
        return 0;
    }
    if (message == WM_DESTROY && closes) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int main(int argc, char** argv) {
    // Each start is counted when the test names a log, also a start without arguments, which is
    // how a program that runs whatever stands under some name would start this one.
    if (const char* starts = getenv("PRODUCT_STARTS_LOG")) {
        FILE* log = fopen(starts, "ab");
        if (log) { fputs("start\n", log); fclose(log); }
    }
    if (argc < 3) return 2;
    const char* installDir = argv[1];
    logPath = argv[2];
    const char* title = PRODUCT_WINDOW_TITLE;
    bool hang = false;
    for (int i = 3; i < argc; ++i) {
        if (!strcmp(argv[i], "--title") && i + 1 < argc) title = argv[++i];
        else if (!strcmp(argv[i], "--hang")) hang = true;
        else if (!strcmp(argv[i], "--closes")) closes = true;
        else if (!strcmp(argv[i], "--length") && i + 1 < argc) {
            lies = true;
            claimedLength = static_cast<LRESULT>(strtoll(argv[++i], nullptr, 10));
        }
        else if (!strcmp(argv[i], "--hold") && i + 1 < argc)
            CreateFileA(argv[++i], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    WNDCLASSA cls = {};
    cls.lpfnWndProc = ProductProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    cls.lpszClassName = "TandrilMain";
    RegisterClassA(&cls);
    HWND hwnd = CreateWindowExA(0, cls.lpszClassName, title, WS_OVERLAPPEDWINDOW, 10, 10, 300, 120, nullptr, nullptr,
                                cls.hInstance, nullptr);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    char handle[32], file[MAX_PATH];
    snprintf(handle, sizeof handle, "%ld", static_cast<long>(reinterpret_cast<INT_PTR>(hwnd)));
    snprintf(file, sizeof file, "%s\\win.lock", installDir);
    WritePrivateProfileStringA("传递", "窗口句柄", handle, file);
    FILE* log = fopen(logPath, "ab");   // exists from now on: the test's sign that the product is ready
    if (log) fclose(log);
    if (hang) for (;;) Sleep(1000);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
