#include "runtime.h"
#include "files.h"
#include "code_page.h"
#include "text.h"
#include "window.h"
#include <windows.h>
#include <ole2.h>
#include <atomic>

namespace {
const UINT EndProgramRequest = WM_APP + 1;

bool initialised, oleStarted;
// What began the end, set once by whichever call begins it, on any thread. A later request from
// another thread is dropped, so nothing ends the process under an exit routine that is still
// running; and once a fault has begun the end, no plain end takes its place.
enum EndKind { NotEnding, Ending, Faulting };
std::atomic<int> ending{NotEnding};
// Only the main thread reads or writes this: it is ending, and takes no request any more.
bool mainThreadEnding;
// Both set by InitRuntime, before the program can start a thread of its own; the hidden window is
// never forgotten, so a request sent after its end fails rather than finding no window at all.
DWORD mainThread;
HWND hiddenWindow;
std::atomic<ExitRoutine> exitRoutine;

bool OnOtherThread() { return mainThread && GetCurrentThreadId() != mainThread; }

// Begins the end of the given kind unless it has begun; returns what was there before, so
// NotEnding means this call began it.
int BeginEnd(EndKind kind) {
    int before = NotEnding;
    ending.compare_exchange_strong(before, kind);
    return before;
}

// The end itself, on the main thread.
[[noreturn]] void FinishEnd(int exitCode) {
    mainThreadEnding = true;
    DestroyAllWindows();
    if (ExitRoutine routine = exitRoutine.exchange(nullptr)) routine();
    if (hiddenWindow) DestroyWindow(hiddenWindow);
    CloseAllDataFiles();
    if (oleStarted) OleUninitialize();
    ExitProcess(static_cast<UINT>(exitCode));
}

// A request that began the end while the main thread was on its way into an end of its own finds
// it already ending, and is dropped.
LRESULT CALLBACK HiddenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != EndProgramRequest) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (!mainThreadEnding) FinishEnd(static_cast<int>(wParam));
    return 0;
}

// Another thread's fault began the end before the main thread asked for one: its box stays until
// the user dismisses it, and its end (-1, without the exit routine) then arrives through the hidden
// window. Until then the windows are still painted, and no event handler runs.
[[noreturn]] void AwaitFaultEnd() {
    MSG msg;
    for (;;)
        if (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

// The end on another thread: the main thread carries it out when this call began it. Either way
// the calling thread then only waits for the process to end.
[[noreturn]] void EndFromOtherThread(int exitCode, bool begins) {
    if (begins) {
        // Without the hidden window (its creation failed) nothing reaches the main thread: this
        // thread ends the process itself, with no exit routine and no windows destroyed.
        if (!hiddenWindow) ExitProcess(static_cast<UINT>(exitCode));
        SendMessageA(hiddenWindow, EndProgramRequest, static_cast<WPARAM>(exitCode), 0);
    }
    for (;;) Sleep(INFINITE);
}
}  // namespace

void InitRuntime() {
    if (initialised) return;
    initialised = true;
    oleStarted = SUCCEEDED(OleInitialize(nullptr));

    // Relative names (a bare lock name when no temporary folder is known) resolve next to the
    // executable, whatever directory the program was started from. The folder is taken and set in
    // Unicode, whole: no conversion stands between it and the directory set, and in UTF-16 a
    // backslash is never the second half of another character.
    size_t length = 0;
    wchar_t* path = WholeWideText([](wchar_t* b, DWORD n) -> DWORD { return GetModuleFileNameW(nullptr, b, n); }, length);
    size_t lastBackslash = length;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == L'\\') lastBackslash = i;
    if (lastBackslash < length) {
        // "C:" alone would name the drive's current directory, not its root.
        path[lastBackslash == 2 && path[1] == L':' ? 3 : lastBackslash] = 0;
        SetCurrentDirectoryW(path);
    }
    FreeBlock(path);

    WNDCLASSA cls = {};
    cls.lpfnWndProc = HiddenWindowProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "FormRuntime";
    RegisterClassA(&cls);
    hiddenWindow = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
    mainThread = GetCurrentThreadId();
}

void SetExitRoutine(ExitRoutine routine) { exitRoutine = routine; }

bool RuntimeIsEnding() { return ending != NotEnding; }

void EndProgram(int exitCode) {
    int before = BeginEnd(Ending);
    if (OnOtherThread()) EndFromOtherThread(exitCode, before == NotEnding);
    if (before == Faulting && !mainThreadEnding) AwaitFaultEnd();
    FinishEnd(exitCode);
}

void ReportRuntimeError(const char* message, int number) {
    bool begins = BeginEnd(Faulting) == NotEnding;
    if (!OnOtherThread()) mainThreadEnding = true;
    char buffer[1024], digits[24];
    BoundedText text = {buffer, sizeof buffer, 0};
    AppendText(text, "运行时出错!\r\n\r\n");
    if (number) {
        AppendText(text, "错误代码：");
        if (number < 0) AppendText(text, "-");
        AppendText(text, FormatDecimal(digits, number < 0 ? -static_cast<long long>(number) : number));
        AppendText(text, "\r\n\r\n");
    }
    if (!TextIsEmpty(message)) {
        AppendText(text, "错误信息：");
        AppendText(text, message);
        AppendText(text, "\r\n");
    }
    MessageBoxA(nullptr, buffer, "错误", MB_ICONERROR);
    if (!OnOtherThread()) {
        exitRoutine = nullptr;
        FinishEnd(-1);
    }
    // Another thread's fault after the end began leaves that end, exit routine and all, as it is.
    if (begins) exitRoutine = nullptr;
    EndFromOtherThread(-1, begins);
}

int ShowInfoBox(const char* message, unsigned flags, const char* caption) {
    if (!(flags & MB_SYSTEMMODAL)) flags |= MB_TASKMODAL;
    switch (MessageBoxA(nullptr, message ? message : "", caption ? caption : "信息：", flags)) {
        case IDCANCEL: return 1;
        case IDABORT:  return 2;
        case IDRETRY:  return 3;
        case IDIGNORE: return 4;
        case IDYES:    return 5;
        case IDNO:     return 6;
        default:       return 0;
    }
}

void ReleaseUnusedMemory() { HeapCompact(GetProcessHeap(), 0); }
