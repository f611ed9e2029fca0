// The uninstall worker: started from the temporary folder by the launcher, it waits until the
// launcher has ended, then removes the product and reports what it could not remove.
#include "files.h"
#include "folders.h"
#include "folders_path.h"
#include "product.h"
#include "registry.h"
#include "runtime.h"
#include "window.h"
#include <windows.h>

static void UninstallSteps();

enum { ProgressWindowUnit = 0, StatusLabel = 1 };

static const UnitTemplate ProgressWindowUnits[] = {
    {.type = UnitWindow, .name = "窗口1", .left = 50, .top = 50, .width = 174, .height = 63,
     .flags = {.visible = true, .disabled = false, .tabStop = false},
     .text = "卸载", .background = SystemColour(COLOR_BTNFACE),
     .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
     .icon = "DEFAULT_ICON", .escapeCloses = true,
     .onCreated = UninstallSteps},
    {.type = UnitLabel, .name = "标签1", .left = 0, .top = 0, .width = 168, .height = 32,
     .flags = {.visible = true, .disabled = false, .tabStop = false},
     .text = "正在删除按安装目录...", .textColour = Rgb(0, 0, 0), .background = SystemColour(COLOR_BTNFACE),
     .alignment = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP},
};
static const WindowTemplate ProgressWindow = MakeWindowTemplate(ProgressWindowUnits);

// A lock file that nobody can ever hold (a directory of that name, say) fails every open without
// a holder; after this many such failures in a row the worker stops waiting for it.
static const int UnholdableLockAttempts = 7;

static void InitGlobals() {}
static void FreeGlobals() {}

int ProgramEntry() {
    InitRuntime();
    InitGlobals();
    SetExitRoutine(FreeGlobals);
    LoadStartupWindow(ProgressWindow);
    RunMessageLoop();
    return 0;
}

static FileNumber OpenLockFile() {
    OwnedText lockPath = SpecialFolderPath(11, LOCK_FILE_NAME);
    FileNumber number = OpenDataFile(lockPath, 5, 4);
    FreeBlock(lockPath);
    return number;
}

// One line of the completion box for a location that is still there.
static void AddLeftover(OwnedText& report, bool stillThere, const char* prefix, const char* path) {
    if (!stillThere) return;
    OwnedText line = JoinText("\r\n", prefix);
    OwnedText full = JoinText(line, path);
    OwnedText longer = JoinText(report, full);
    FreeBlock(line);
    FreeBlock(full);
    FreeBlock(report);
    report = longer;
}

static void UninstallSteps() {
    WriteUnitProperty(ProgressWindow, ProgressWindowUnit, Disabled, true);

    OwnedText installDir = ReadRegistryText(4, ProductIdentity::InstallDirValue);   // held to the end
    if (TextIsEmpty(installDir)) {
        ShowInfoBox("注册信息错误，可能被安全软件删除了注册信息，卸载终止", 0);
        EndProgram(0);
    }

    RequestProductClose(installDir);

    // The launcher holds the lock file open until its process ends. A holder may run for any
    // length of time, so there is no limit while one exists.
    FileNumber lock = OpenLockFile();
    int attemptsWithoutHolder = lock || LastOpenMetHolder() ? 0 : 1;
    while (!lock && attemptsWithoutHolder < UnholdableLockAttempts) {
        lock = OpenLockFile();
        attemptsWithoutHolder = lock || LastOpenMetHolder() ? 0 : attemptsWithoutHolder + 1;
        Delay(500);
    }

    WriteUnitProperty(ProgressWindow, ProgressWindowUnit, Visible, true);
    CloseDataFile(lock);
    OwnedText lockPath = SpecialFolderPath(11, LOCK_FILE_NAME);
    RemoveFile(lockPath);
    FreeBlock(lockPath);
    // A path that is not fully qualified, or that Windows resolves to a whole drive or share, is
    // no installation directory: the removal refuses it and it is listed below.
    DeleteDirectoryTree(installDir);

    WriteUnitProperty(ProgressWindow, StatusLabel, LabelText, "正在删除快捷方式...");
    // An undeterminable folder leaves a bare relative name, which would point into whatever the
    // current directory holds: the removal refuses such a folder, and the shortcut is not touched.
    OwnedText startMenuFolder = SpecialFolderPath(6, ProductIdentity::StartMenuFolder);
    DeleteDirectoryTree(startMenuFolder);
    OwnedText shortcut = SpecialFolderPath(3, ProductIdentity::DesktopShortcut);
    if (IsRemovablePath(shortcut)) RemoveFile(shortcut);

    WriteUnitProperty(ProgressWindow, StatusLabel, LabelText, "正在删除按注册项...");
    DeleteRegistryItem(4, ProductIdentity::UninstallKey);

    // The message says the product is gone only when the system says so; otherwise it names what
    // stayed.
    OwnedText leftovers = CopyText("");
    AddLeftover(leftovers, IsRefusedTree(installDir) || !PathIsGone(SkipBlanks(installDir)), "", installDir);
    AddLeftover(leftovers, !PathIsGone(startMenuFolder), "", startMenuFolder);
    AddLeftover(leftovers, !PathIsGone(shortcut), "", shortcut);
    AddLeftover(leftovers, !RegistryKeyIsGone(4, ProductIdentity::UninstallKey), "HKEY_LOCAL_MACHINE\\",
                ProductIdentity::UninstallKey);
    FreeBlock(startMenuFolder);
    FreeBlock(shortcut);
    OwnedText message = TextIsEmpty(leftovers)
        ? CopyText(ProductIdentity::CompletionMessage)
        : JoinText(ProductIdentity::CompletionMessage, "\r\n\r\n以下内容未能删除，请手动删除：");
    OwnedText report = JoinText(message, leftovers);
    FreeBlock(message);
    FreeBlock(leftovers);
    ShowInfoBox(report, 0);
    FreeBlock(report);
    EndProgram(0);
}
