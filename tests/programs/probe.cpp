// The tests' eyes and hands inside Windows: reads windows, message boxes, processes and files
// and prints what it finds as "key=value" lines in code page 936.
//   probe window TITLE            the top-level window with exactly this title, and its controls
//   probe msgbox CAPTION          the message box with this caption: its text, style and buttons
//   probe shown TEXT              TEXT as a window hands it back in this code page, printed as msgbox prints one
//   probe run PROGRAM [ARGS]      starts a program (no inherited handles), waits, prints its exit code
//   probe watch IMAGE             waits for a process of this image name to end, prints its exit code
//   probe hold FILE               holds FILE open exclusively until standard input closes
//   probe post TITLE MESSAGE [W]  posts a message (a number, wParam W) to the window with this title
//   probe send TITLE MESSAGE [W]  sends it and waits for the answer (5 s at most)
//   probe buttons TITLE           screen points of the window's title-bar buttons, by hit test
//   probe move TITLE X Y          moves the window with this title to a screen position
//   probe cursor                  the mouse position as Windows knows it
//   probe count TITLE             how many visible top-level windows carry exactly this title
//   probe hook DLL                installs the DLL's ShowHook for every program until stdin closes
//   probe drives                  the drives Windows knows, as roots separated by blanks
//   probe scene                   every top-level window and every process, for a failing test's report
// Any argument after the command may be given as "hex:" and its bytes in hex (see FromHex).
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <utility>

static void PrintRect(const char* key, HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    printf("%s=%ld %ld %ld %ld\n", key, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

static BOOL CALLBACK PrintChild(HWND child, LPARAM parent) {
    if (GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;
    char cls[64], text[512];
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    RECT r;
    GetWindowRect(child, &r);
    POINT p = {r.left, r.top};
    ScreenToClient(reinterpret_cast<HWND>(parent), &p);
    printf("child=%s|%s|%d|%ld %ld %ld %ld|%d|%d|%08lx\n", cls, text, GetDlgCtrlID(child), p.x, p.y,
           r.right - r.left, r.bottom - r.top, IsWindowVisible(child) ? 1 : 0, IsWindowEnabled(child) ? 1 : 0,
           static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)));
    return TRUE;
}

static int Window(const char* title) {
    HWND hwnd = FindWindowA(nullptr, title);
    if (!hwnd) { printf("found=0\n"); return 0; }
    char cls[64];
    GetClassNameA(hwnd, cls, sizeof cls);
    DWORD pid = 0, tid = GetWindowThreadProcessId(hwnd, &pid);
    printf("found=1\nhwnd=%llu\nclass=%s\npid=%lu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)), cls, pid);
    printf("visible=%d\nenabled=%d\niconic=%d\n", IsWindowVisible(hwnd) ? 1 : 0, IsWindowEnabled(hwnd) ? 1 : 0, IsIconic(hwnd) ? 1 : 0);
    printf("style=%08lx\nexstyle=%08lx\n", static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
           static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    PrintRect("rect", hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    printf("client=%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    printf("screen=%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    printf("owner=%d\n", GetWindow(hwnd, GW_OWNER) ? 1 : 0);
    printf("bigicon=%d\nsmallicon=%d\n", SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0) ? 1 : 0,
           SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0) ? 1 : 0);
    GUITHREADINFO info = {sizeof info};
    if (GetGUIThreadInfo(tid, &info) && info.hwndFocus) {
        char text[256];
        GetWindowTextA(info.hwndFocus, text, sizeof text);
        printf("focus=%s\n", text);
    } else {
        printf("focus=\n");
    }
    printf("foreground=%d\n", GetForegroundWindow() == hwnd ? 1 : 0);
    EnumChildWindows(hwnd, PrintChild, reinterpret_cast<LPARAM>(hwnd));
    return 0;
}

// A text that may hold line breaks, as one line of output with the breaks kept visible.
static void PrintLines(const char* key, const char* text) {
    printf("%s=", key);
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') printf("\\r");
        else if (*p == '\n') printf("\\n");
        else putchar(*p);
    }
    printf("\n");
}

static BOOL CALLBACK PrintBoxChild(HWND child, LPARAM) {
    char cls[64], text[2048];
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (GetDlgCtrlID(child) == 0xFFFF && (style & SS_TYPEMASK) != SS_ICON) {
        PrintLines("text", text);
    } else if (!strcmp(cls, "Button")) {
        printf("button=%s|%d\n", text, IsWindowVisible(child) ? 1 : 0);
    } else if (!strcmp(cls, "Static") && (style & SS_TYPEMASK) == SS_ICON) {
        printf("icon=%d\n", IsWindowVisible(child) && SendMessageA(child, STM_GETICON, 0, 0) ? 1 : 0);
    }
    return TRUE;
}

static int MessageBoxInfo(const char* caption) {
    HWND box = FindWindowA("#32770", caption);
    if (!box) { printf("found=0\n"); return 0; }
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);
    printf("found=1\npid=%lu\nowner=%d\nvisible=%d\n", pid, GetWindow(box, GW_OWNER) ? 1 : 0, IsWindowVisible(box) ? 1 : 0);
    PrintRect("rect", box);
    EnumChildWindows(box, PrintBoxChild, 0);
    return 0;
}

// A program's ANSI text goes into a window through the code page (MessageBoxA, SetWindowTextA) and
// comes back out through it (GetWindowTextA): outside 936 some byte pairs of a Chinese text mean
// nothing, so what comes back is not what went in. This is what a window hands back for TEXT.
static int Shown(const char* text) {
    int wide_size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    wchar_t* wide = static_cast<wchar_t*>(calloc(static_cast<size_t>(wide_size) + 1, sizeof(wchar_t)));
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, wide_size);
    int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    char* back = static_cast<char*>(calloc(static_cast<size_t>(size) + 1, 1));
    WideCharToMultiByte(CP_ACP, 0, wide, -1, back, size, nullptr, nullptr);
    PrintLines("text", back);
    free(back);
    free(wide);
    return 0;
}

static int Run(int argc, char** argv) {
    char line[4096] = "";
    for (int i = 2; i < argc; ++i) {
        strcat(line, "\"");
        strcat(line, argv[i]);
        strcat(line, i + 1 < argc ? "\" " : "\"");
    }
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(argv[2], line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        printf("started=0\nerror=%lu\n", GetLastError());
        return 1;
    }
    printf("started=1\npid=%lu\n", pi.dwProcessId);
    fflush(stdout);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    printf("exit=%lu\n", code);
    return 0;
}

static int Watch(const char* image) {
    for (;;) {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry = {sizeof entry};
        DWORD pid = 0;
        for (BOOL ok = Process32First(snap, &entry); ok; ok = Process32Next(snap, &entry))
            if (!_stricmp(entry.szExeFile, image)) pid = entry.th32ProcessID;
        CloseHandle(snap);
        if (pid) {
            HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
            if (process) {
                printf("pid=%lu\n", pid);
                fflush(stdout);
                WaitForSingleObject(process, INFINITE);
                DWORD code = 0;
                GetExitCodeProcess(process, &code);
                printf("exit=%lu\n", code);
                return 0;
            }
        }
        Sleep(20);
    }
}

static int Hold(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    printf("held=%d\n", file != INVALID_HANDLE_VALUE ? 1 : 0);
    fflush(stdout);
    char buffer[16];
    DWORD got;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got) {}
    return 0;
}

static BOOL CALLBACK CountWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<std::pair<const char*, int>*>(param);
    char text[512];
    GetWindowTextA(hwnd, text, sizeof text);
    if (IsWindowVisible(hwnd) && !strcmp(text, search->first)) ++search->second;
    return TRUE;
}

static int Count(const char* title) {
    std::pair<const char*, int> search(title, 0);
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&search));
    printf("count=%d\n", search.second);
    return 0;
}

static int Hook(const char* dll) {
    HMODULE module = LoadLibraryA(dll);
    FARPROC proc = module ? GetProcAddress(module, "ShowHook") : nullptr;
    HHOOK hook = proc ? SetWindowsHookExA(WH_CALLWNDPROC, reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(proc)), module, 0) : nullptr;
    printf("hooked=%d\n", hook ? 1 : 0);
    fflush(stdout);
    char buffer[16];
    DWORD got;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got) {}
    if (hook) UnhookWindowsHookEx(hook);
    return 0;
}

static int Drives() {
    char roots[4 * 26 + 1] = "";
    GetLogicalDriveStringsA(sizeof roots, roots);
    printf("drives=");
    for (const char* root = roots; *root; root += strlen(root) + 1) printf(root == roots ? "%s" : " %s", root);
    printf("\n");
    return 0;
}

static BOOL CALLBACK PrintTopWindow(HWND hwnd, LPARAM) {
    char cls[64], text[512];
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, text, sizeof text);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    printf("window=%s|%s|%lu|%d\n", text, cls, pid, IsWindowVisible(hwnd) ? 1 : 0);
    return TRUE;
}

static int Scene() {
    EnumWindows(PrintTopWindow, 0);
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {sizeof entry};
    for (BOOL ok = Process32First(snap, &entry); ok; ok = Process32Next(snap, &entry))
        printf("process=%lu|%s\n", entry.th32ProcessID, entry.szExeFile);
    CloseHandle(snap);
    return 0;
}

// Each title-bar button once, by scanning the middle row of the title bar with WM_NCHITTEST: the
// button's centre, and whether a click there reaches this window (nothing else lies on top).
static int Buttons(const char* title) {
    HWND hwnd = FindWindowA(nullptr, title);
    if (!hwnd) { printf("found=0\n"); return 0; }
    printf("found=1\n");
    RECT r;
    GetWindowRect(hwnd, &r);
    POINT client = {0, 0};
    ClientToScreen(hwnd, &client);
    const int y = (r.top + client.y) / 2;
    const struct { LRESULT code; const char* name; } kinds[] = {{HTCLOSE, "close"}, {HTMINBUTTON, "minimize"}, {HTMAXBUTTON, "maximize"}};
    for (const auto& kind : kinds) {
        int first = -1, last = -1;
        for (int x = r.left; x < r.right; ++x) {
            DWORD_PTR hit = 0;
            if (SendMessageTimeoutA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_BLOCK, 2000, &hit) && static_cast<LRESULT>(hit) == kind.code) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) continue;
        POINT centre = {(first + last) / 2, y};
        printf("%s=%ld %ld|%d\n", kind.name, centre.x, centre.y, GetAncestor(WindowFromPoint(centre), GA_ROOT) == hwnd ? 1 : 0);
    }
    return 0;
}

// The command line reaches the probe through the system's ANSI code page, which outside 936 turns
// the programs' Chinese texts into "?"; a text given as "hex:" and its bytes in hex arrives as
// exactly those bytes, to be compared the way the program's own text is. Decoded in place: the
// bytes never take more room than their hex.
static char* FromHex(char* arg) {
    if (strncmp(arg, "hex:", 4) != 0) return arg;
    char* out = arg;
    for (const char* p = arg + 4; p[0] && p[1]; p += 2) {
        const char pair[3] = {p[0], p[1], 0};
        *out++ = static_cast<char>(strtoul(pair, nullptr, 16));
    }
    *out = 0;
    return arg;
}

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    for (int i = 2; i < argc; ++i) argv[i] = FromHex(argv[i]);
    if (argc >= 3 && !strcmp(argv[1], "window")) return Window(argv[2]);
    if (argc >= 3 && !strcmp(argv[1], "msgbox")) return MessageBoxInfo(argv[2]);
    if (argc >= 3 && !strcmp(argv[1], "shown")) return Shown(argv[2]);
    if (argc >= 3 && !strcmp(argv[1], "run")) return Run(argc, argv);
    if (argc >= 3 && !strcmp(argv[1], "watch")) return Watch(argv[2]);
    if (argc >= 3 && !strcmp(argv[1], "hold")) return Hold(argv[2]);
    if (argc >= 3 && !strcmp(argv[1], "hook")) return Hook(argv[2]);
    if (argc >= 3 && !strcmp(argv[1], "count")) return Count(argv[2]);
    if (argc >= 3 && !strcmp(argv[1], "buttons")) return Buttons(argv[2]);
    if (argc >= 2 && !strcmp(argv[1], "drives")) return Drives();
    if (argc >= 2 && !strcmp(argv[1], "scene")) return Scene();
    if (argc >= 2 && !strcmp(argv[1], "cursor")) {
        POINT p = {0, 0};
        GetCursorPos(&p);
        printf("cursor=%ld %ld\n", p.x, p.y);
        return 0;
    }
    if (argc >= 4 && !strcmp(argv[1], "post")) {
        HWND hwnd = FindWindowA(nullptr, argv[2]);
        WPARAM w = argc >= 5 ? strtoul(argv[4], nullptr, 0) : 0;
        printf("posted=%d\n", hwnd && PostMessageA(hwnd, static_cast<UINT>(strtoul(argv[3], nullptr, 0)), w, 0) ? 1 : 0);
        return 0;
    }
    if (argc >= 4 && !strcmp(argv[1], "send")) {
        HWND hwnd = FindWindowA(nullptr, argv[2]);
        WPARAM w = argc >= 5 ? strtoul(argv[4], nullptr, 0) : 0;
        DWORD_PTR result = 0;
        printf("sent=%d\n", hwnd && SendMessageTimeoutA(hwnd, static_cast<UINT>(strtoul(argv[3], nullptr, 0)), w, 0, SMTO_BLOCK, 5000, &result) ? 1 : 0);
        return 0;
    }
    if (argc >= 5 && !strcmp(argv[1], "move")) {
        HWND hwnd = FindWindowA(nullptr, argv[2]);
        printf("moved=%d\n", hwnd && SetWindowPos(hwnd, nullptr, atoi(argv[3]), atoi(argv[4]), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 1 : 0);
        return 0;
    }
    fprintf(stderr, "usage: probe window|msgbox|shown|run|watch|hold|hook|post|send|buttons|move|cursor|count|drives ...\n");
    return 2;
}
