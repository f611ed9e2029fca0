// The yardstick for the launcher's start: a window of the same size and controls (a label and
// two buttons), written straight against Win32, built with the same flags and the same entry.
#include <windows.h>

// Everything goes to the default handling; only the window's destruction is acted on here.
static LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without this quit message the loop below would never end once the window is closed, and the
    // process would stay alive.
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

extern "C" void RuntimeStart() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA type = {};
    type.lpfnWndProc = PlainProc;
    type.hInstance = instance;
    type.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // The +1 is how Win32 takes a system colour as a class brush.
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = "PlainWindow";
    RegisterClassA(&type);
    const int width = 349, height = 146;
    // Centred on the primary screen: a 1920×1080 screen puts the corner at (785, 467).
    HWND window = CreateWindowExA(0, "PlainWindow", "普通窗口", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                                  width, height, nullptr, nullptr, instance, nullptr);
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    const struct { const char* type; const char* text; int x, y, w, h; DWORD style; } controls[] = {
        {"STATIC", "是否确认卸载 Tandril V1.0", 0, 0, 344, 72, SS_CENTER | SS_CENTERIMAGE},
        {"BUTTON", "确认", 40, 80, 80, 32, BS_PUSHBUTTON | WS_TABSTOP},
        {"BUTTON", "取消", 224, 80, 80, 32, BS_PUSHBUTTON | WS_TABSTOP},
    };
    for (const auto& c : controls) {
        HWND control = CreateWindowExA(0, c.type, c.text, WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.w, c.h, window,
                                       nullptr, instance, nullptr);
        // The stock GUI font replaces the default system font; FALSE skips an immediate redraw
        // because the window is not shown yet.
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    // The loop stops when GetMessageA returns 0 for WM_QUIT or -1 on failure.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // The function never returns; the process ends here with code 0.
    ExitProcess(0);
}
