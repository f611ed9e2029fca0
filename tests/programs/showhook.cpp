// A window hook that the probe installs for every program of the sandbox: it runs inside the
// program whose top-level window is being created or shown, at that very moment, and notes
// whether the lock file in that program's temporary folder can be opened then. So a test can
// tell what the program held before anything of it was on the screen, without racing it.
// Each line of "show-hook.log" in the temporary folder: MOMENT|TITLE|ERROR (0: the open succeeded,
// 32: someone holds the file, 2: no such file).
#include <windows.h>

static void Note(const char* moment, HWND hwnd) {
    char temp[MAX_PATH], path[MAX_PATH + 32], title[256], line[512];
    DWORD length = GetTempPathA(MAX_PATH, temp);
    if (!length || length >= MAX_PATH) return;
    GetWindowTextA(hwnd, title, sizeof title);
    lstrcpyA(path, temp);
    lstrcatA(path, "qvUninstall.tem");
    HANDLE lock = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    DWORD error = lock == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    wsprintfA(line, "%s|%s|%lu\r\n", moment, title, error);
    lstrcpyA(path, temp);
    lstrcatA(path, "show-hook.log");
    HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(log, line, lstrlenA(line), &written, nullptr);
    CloseHandle(log);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK ShowHook(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && !(GetWindowLongA(message->hwnd, GWL_STYLE) & WS_CHILD)) {
        if (message->message == WM_CREATE) Note("create", message->hwnd);
        else if (message->message == WM_SHOWWINDOW && message->wParam) Note("show", message->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
