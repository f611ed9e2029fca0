// The uninstall launcher: asks whether to uninstall, and on "确认" hands the work to the worker,
// which it carries inside itself, and ends. It holds the lock file for as long as it runs, so the
// worker deletes nothing before the launcher has gone.
#include "files.h"
#include "folders.h"
#include "product.h"
#include "runtime.h"
#include "text.h"
#include "window.h"
#include <windows.h>

// The worker's executable exactly as the same build produced it, put here by the build.
extern "C" const ByteSet WorkerExecutable;

static void OnWindowCreated();
static void OnCancelClicked();
static void OnConfirmClicked();

static const UnitTemplate ConfirmWindowUnits[] = {
    {.type = UnitWindow, .name = "窗口1", .left = 50, .top = 50, .width = 349, .height = 146,
     .flags = {.visible = true, .disabled = false, .tabStop = false}, .tabOrder = 0,
     .text = "软件卸载", .background = SystemColour(COLOR_BTNFACE),
     .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
     .icon = "#129", .escapeCloses = true, .enterMovesFocus = false,
     .onCreated = OnWindowCreated},
    {.type = UnitButton, .name = "按钮2", .left = 224, .top = 80, .width = 80, .height = 32,
     .flags = {.visible = true, .disabled = false, .tabStop = true}, .tabOrder = 0,
     .text = "取消", .onClicked = OnCancelClicked},
    {.type = UnitButton, .name = "按钮1", .left = 40, .top = 80, .width = 80, .height = 32,
     .flags = {.visible = true, .disabled = false, .tabStop = true}, .tabOrder = 0,
     .text = "确认", .onClicked = OnConfirmClicked},
    {.type = UnitLabel, .name = "标签1", .left = 0, .top = 0, .width = 344, .height = 72,
     .flags = {.visible = true, .disabled = false, .tabStop = false}, .tabOrder = 0,
     .text = ProductIdentity::Question, .textColour = Rgb(0, 0, 0), .background = Rgb(255, 255, 255),
     .alignment = DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP},
};
static const WindowTemplate ConfirmWindow = MakeWindowTemplate(ConfirmWindowUnits);

static void InitGlobals() {}
static void FreeGlobals() {}

int ProgramEntry() {
    InitGlobals();
    SetExitRoutine(FreeGlobals);
    LoadStartupWindow(ConfirmWindow);
    RunMessageLoop();
    EndProgram(0);
}

static void OnWindowCreated() {
    ReleaseUnusedMemory();
    // Held, never used and never closed here: the worker waits until this open handle goes away
    // with the process, which is how it learns that the launcher has ended.
    OwnedText lockPath = SpecialFolderPath(11, LOCK_FILE_NAME);
    OpenDataFile(lockPath, 5, 4);
    FreeBlock(lockPath);
}

static void OnCancelClicked() { EndProgram(0); }

static void OnConfirmClicked() {
    OwnedText workerPath = SpecialFolderPath(11, "qvUninstall.exe");
    // Only the worker just written is started: whatever else stands at that path when the write
    // fails (a program of that name holding the file, an older copy) is not ours to run. No wait:
    // the worker waits for this process to end.
    if (!WriteBytesToFile(workerPath, WorkerExecutable) || !RunProgram(workerPath, false)) {
        OwnedText message = JoinText("卸载程序未能启动：\r\n", workerPath);
        ShowInfoBox(message, 0);
        FreeBlock(message);
        FreeBlock(workerPath);
        EndProgram(1);
    }
    FreeBlock(workerPath);
    EndProgram(0);
}
