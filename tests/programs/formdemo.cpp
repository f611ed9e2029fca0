// A small program on the window-form runtime, for testing the runtime itself: one window shaped
// like the worker's, and a creation handler that plays the scenario named on the command line.
// Each scenario stops at a message box captioned "checkpoint" so the test can look at the window
// while the handler is still running.
//   show       writes Visible in the handler: the window is up before the handler returns
//   hidden     no Visible write: the window stays hidden until the handler returns
//   disabled   Disabled and Visible written, the window refuses input
//   labels     two LabelText writes with nothing dispatched between them
//   infobox    ShowInfoBox without caption, flags from the second argument; exit code = result
//   fault      holds a file and sets an exit routine, then asks for a block that cannot exist
//   thread     EndProgram(7) called from another thread while the event loop runs
//   cwd        writes the current directory into the file named by the second argument
#include "files.h"
#include "runtime.h"
#include "text.h"
#include "window.h"
#include <windows.h>

static void Scenario();

enum { DemoWindow = 0, DemoLabel = 1 };
static const UnitTemplate DemoUnits[] = {
    {.type = UnitWindow, .name = "窗口1", .left = 50, .top = 50, .width = 174, .height = 63,
     .text = "演示", .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
     .start = StartCentred, .icon = "DEFAULT_ICON", .events = {Scenario}},
    {.type = UnitLabel, .name = "标签1", .width = 168, .height = 32, .text = "正在删除按安装目录...",
     .alignment = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP},
};
static const WindowTemplate Demo = MakeWindowTemplate(DemoUnits);

static char argument[2][MAX_PATH];

static void WriteMarker(const char* path, const char* text) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, text, lstrlenA(text), &written, nullptr);
    CloseHandle(file);
}

static void ExitRoutineMarker() { WriteMarker("exit-routine.txt", "ran"); }

static DWORD WINAPI EndFromThread(LPVOID) {
    Sleep(300);
    EndProgram(7);
}

static void Checkpoint() { ShowInfoBox("checkpoint", 0, "checkpoint"); }

static void Scenario() {
    const char* name = argument[0];
    if (!lstrcmpA(name, "show")) {
        WriteUnitProperty(Demo, DemoWindow, Visible, true);
        Checkpoint();
        EndProgram(0);
    } else if (!lstrcmpA(name, "hidden")) {
        Checkpoint();   // returns, so the build shows the window and the loop runs until it is closed
    } else if (!lstrcmpA(name, "disabled")) {
        WriteUnitProperty(Demo, DemoWindow, Disabled, true);
        WriteUnitProperty(Demo, DemoWindow, Visible, true);
        Checkpoint();
        EndProgram(0);
    } else if (!lstrcmpA(name, "labels")) {
        WriteUnitProperty(Demo, DemoWindow, Visible, true);
        WriteUnitProperty(Demo, DemoLabel, LabelText, "第一个文本");
        WriteUnitProperty(Demo, DemoLabel, LabelText, "正在删除按注册项...");
        Checkpoint();
        EndProgram(0);
    } else if (!lstrcmpA(name, "infobox")) {
        unsigned flags = 0;
        for (const char* p = argument[1]; *p >= '0' && *p <= '9'; ++p) flags = flags * 10 + unsigned(*p - '0');
        EndProgram(ShowInfoBox("问题", flags));
    } else if (!lstrcmpA(name, "fault")) {
        SetExitRoutine(ExitRoutineMarker);
        OpenDataFile("held.tmp", 5, 4);
        AllocBlock(~size_t(0) / 2);
    } else if (!lstrcmpA(name, "thread")) {
        SetExitRoutine(ExitRoutineMarker);
        CreateThread(nullptr, 0, EndFromThread, nullptr, 0, nullptr);
    } else if (!lstrcmpA(name, "cwd")) {
        char directory[MAX_PATH];
        GetCurrentDirectoryA(sizeof directory, directory);
        WriteMarker(argument[1], directory);
        EndProgram(0);
    }
}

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
    ReadArguments();
    LoadStartupWindow(Demo);
    RunMessageLoop();
    return 0;
}
