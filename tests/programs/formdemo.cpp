// A small program on the window-form runtime, for testing the runtime itself: one window shaped
// like the worker's, and a creation handler that plays the scenario named on the command line.
// Scenarios stop at message boxes captioned "checkpoint 1", "checkpoint 2" and so on, so the test can
// look at the window while the handler is still running.
//   show       Visible written in the handler; checkpoint 1; two LabelText writes; checkpoint 2
//   hidden     no Visible write: checkpoint 1, then the handler returns and the event loop runs
//   disabled   Disabled and Visible written; checkpoint 1; a busy wait without messages until the
//              file "go.txt" appears; the handler returns, and "idle.txt" is written once the
//              event loop has handled all input queued until then
//   infobox F  ShowInfoBox without caption, with the flags F; the exit code is its result
//   end N      EndProgram(N)
//   thread     the handler returns; another thread calls EndProgram(7) once "go.txt" appears
//   thread-in-end  EndProgram(0); its exit routine starts another thread that calls EndProgram(7),
//              waits until that thread is about to call, then takes messages for a second
//   fault      holds "held.tmp" and returns; the first move after the build asks for a block
//              that cannot exist
//   thread-fault  another thread asks for a block that cannot exist; once "go.txt" appears (the
//              fault's box is up by then) the handler writes "ending.txt" and calls EndProgram(0)
//   cwd FILE   writes the current directory into FILE
// Every run sets an exit routine that appends "main" or "other" (the thread it ran on) to
// "exit-routine.txt" as its last step, and every event handler appends its event's name to "events.txt", both in
// the current directory.
#include "files.h"
#include "runtime.h"
#include "text.h"
#include "window.h"
#include <windows.h>

static void OnCreated();
static void OnMoved();
static void OnResized();

enum { DemoWindow = 0, DemoLabel = 1 };
static const UnitTemplate DemoUnits[] = {
    {.type = UnitWindow, .name = "窗口1", .left = 50, .top = 50, .width = 174, .height = 63,
     .text = "演示", .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
     .icon = "DEFAULT_ICON", .onCreated = OnCreated, .onMoved = OnMoved, .onResized = OnResized},
    {.type = UnitLabel, .name = "标签1", .width = 168, .height = 32, .text = "正在删除按安装目录...",
     .alignment = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP},
};
static const WindowTemplate Demo = MakeWindowTemplate(DemoUnits);

static char argument[2][MAX_PATH];
static DWORD mainThread;
static bool built;

static bool ArgumentIs(const char* name) { return !lstrcmpA(argument[0], name); }

static int NumberArgument() {
    const char* p = argument[1];
    bool negative = *p == '-';
    if (negative) ++p;
    int value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

static void AppendLine(const char* path, const char* text) {
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, text, lstrlenA(text), &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
}

static void WriteWhole(const char* path, const char* text) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, text, lstrlenA(text), &written, nullptr);
    CloseHandle(file);
}

static HANDLE otherThreadCalls;

static DWORD WINAPI EndDuringExitRoutine(LPVOID) {
    SetEvent(otherThreadCalls);
    EndProgram(7);
}

// Messages taken while the main thread is inside EndProgram would deliver whatever the other
// thread's EndProgram sends it.
static void LetAnotherThreadEnd() {
    otherThreadCalls = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, EndDuringExitRoutine, nullptr, 0, nullptr);
    WaitForSingleObject(otherThreadCalls, INFINITE);
    const DWORD pumpMs = 1000, start = GetTickCount();
    for (DWORD passed = 0; passed < pumpMs; passed = GetTickCount() - start) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, pumpMs - passed, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
}

static void ExitRoutineMarker() {
    if (ArgumentIs("thread-in-end")) LetAnotherThreadEnd();
    AppendLine("exit-routine.txt", GetCurrentThreadId() == mainThread ? "main" : "other");
}

// Waits without taking any message, as the worker does while it waits for the lock.
static void WaitForGo() {
    while (GetFileAttributesA("go.txt") == INVALID_FILE_ATTRIBUTES) Sleep(20);
}

static DWORD WINAPI EndFromThread(LPVOID) {
    WaitForGo();
    EndProgram(7);
}

static DWORD WINAPI FaultFromThread(LPVOID) {
    AllocBlock(~size_t(0) / 2 + 1);
    return 0;
}

// A timer message comes only when no input is waiting, so it marks the input queued before it as handled.
static void CALLBACK MarkIdle(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    WriteWhole("idle.txt", "idle");
}

static void Checkpoint(const char* caption) { ShowInfoBox("checkpoint", 0, caption); }

static void OnCreated() {
    AppendLine("events.txt", "created");
    if (ArgumentIs("show")) {
        WriteUnitProperty(Demo, DemoWindow, Visible, true);
        Checkpoint("checkpoint 1");
        WriteUnitProperty(Demo, DemoLabel, LabelText, "第一个文本");
        WriteUnitProperty(Demo, DemoLabel, LabelText, "正在删除按注册项...");
        Checkpoint("checkpoint 2");
        EndProgram(0);
    } else if (ArgumentIs("hidden")) {
        Checkpoint("checkpoint 1");
    } else if (ArgumentIs("disabled")) {
        WriteUnitProperty(Demo, DemoWindow, Disabled, true);
        WriteUnitProperty(Demo, DemoWindow, Visible, true);
        Checkpoint("checkpoint 1");
        WaitForGo();
        SetTimer(nullptr, 0, 50, MarkIdle);
    } else if (ArgumentIs("infobox")) {
        EndProgram(ShowInfoBox("问题", static_cast<unsigned>(NumberArgument())));
    } else if (ArgumentIs("end")) {
        EndProgram(NumberArgument());
    } else if (ArgumentIs("thread-in-end")) {
        EndProgram(0);
    } else if (ArgumentIs("thread")) {
        CreateThread(nullptr, 0, EndFromThread, nullptr, 0, nullptr);
    } else if (ArgumentIs("fault")) {
        OpenDataFile("held.tmp", 5, 4);
    } else if (ArgumentIs("thread-fault")) {
        CreateThread(nullptr, 0, FaultFromThread, nullptr, 0, nullptr);
        WaitForGo();
        WriteWhole("ending.txt", "ending");
        EndProgram(0);
    } else if (ArgumentIs("cwd")) {
        char directory[MAX_PATH];
        GetCurrentDirectoryA(sizeof directory, directory);
        WriteWhole(argument[1], directory);
        EndProgram(0);
    }
}

static void OnMoved() {
    AppendLine("events.txt", "moved");
    if (built && ArgumentIs("fault")) AllocBlock(~size_t(0) / 2 + 1);
}

static void OnResized() { AppendLine("events.txt", "resized"); }

// The runtime reads no command line; this test program does, to pick its scenario.
static void ReadArguments() {
    const char* p = GetCommandLineA();
    bool quoted = false;
    while (*p && (quoted || *p != ' ')) { if (*p == '"') quoted = !quoted; ++p; }   // the program name
    for (int i = 0; i < 2; ++i) {
        while (*p == ' ') ++p;
        int n = 0;
        bool inQuotes = false;
        for (; *p && (inQuotes || *p != ' '); ++p) {
            if (*p == '"') { inQuotes = !inQuotes; continue; }
            if (n < MAX_PATH - 1) argument[i][n++] = *p;
        }
        argument[i][n] = 0;
    }
}

int ProgramEntry() {
    InitRuntime();
    mainThread = GetCurrentThreadId();
    ReadArguments();
    SetExitRoutine(ExitRoutineMarker);
    LoadStartupWindow(Demo);
    built = true;
    RunMessageLoop();
    return 0;
}
