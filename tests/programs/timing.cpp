// The benchmark's stopwatch inside Windows, on the window-form runtime, so a delete is measured
// in a process like the worker's. Each mode writes "key=value" lines to the file OUT.
//   timing delete PATH OUT          DeleteDirectoryTree(PATH): microseconds, result, peak memory
//   timing idle OUT                 peak memory of this program doing nothing
//   timing rmdir PATH OUT           "cmd /c rmdir /s /q PATH" from start to end, in microseconds
//   timing window PROGRAM TITLE OUT  PROGRAM's start until a window titled TITLE is visible; then
//                                   the program is stopped
//   timing handoff LAUNCHER OUT     starts the launcher; from its end until the worker's window
//                                   "卸载" is visible
#define PSAPI_VERSION 2
#include "folders.h"
#include "runtime.h"
#include "text.h"
#include <windows.h>
#include <psapi.h>

static char argument[3][MAX_PATH];

// The runtime reads no command line; this program does, to pick its mode.
static void ReadArguments(char* mode) {
    const char* p = GetCommandLineA();
    bool quoted = false;
    while (*p && (quoted || *p != ' ')) { if (*p == '"') quoted = !quoted; ++p; }   // the program name
    for (int i = -1; i < 3; ++i) {
        char* into = i < 0 ? mode : argument[i];
        while (*p == ' ') ++p;
        int n = 0;
        bool inQuotes = false;
        for (; *p && (inQuotes || *p != ' '); ++p) {
            if (*p == '"') { inQuotes = !inQuotes; continue; }
            if (n < MAX_PATH - 1) into[n++] = *p;
        }
        into[n] = 0;
    }
}

static long long Now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

static unsigned long long Microseconds(long long from, long long to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<unsigned long long>(to - from) * 1000000ull / static_cast<unsigned long long>(frequency.QuadPart);
}

static char report[1024];
static BoundedText out = {report, sizeof report, 0};

static void Put(const char* key, unsigned long long value) {
    char digits[24];
    AppendText(out, key);
    AppendText(out, "=");
    AppendText(out, FormatDecimal(digits, value));
    AppendText(out, "\n");
}

static void PutMemory() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    Put("peak_working_set", counters.PeakWorkingSetSize);
    Put("peak_pagefile", counters.PeakPagefileUsage);
}

static bool Start(char* commandLine, PROCESS_INFORMATION& process) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
}

struct WindowSearch {
    const char* title;
    HWND found;
};

static BOOL CALLBACK MatchVisible(HWND window, LPARAM search) {
    WindowSearch& s = *reinterpret_cast<WindowSearch*>(search);
    char text[256];
    if (!IsWindowVisible(window) || !GetWindowTextA(window, text, sizeof text) || lstrcmpA(text, s.title)) return TRUE;
    s.found = window;
    return FALSE;
}

// Any visible top-level window of that title: a hidden one of the same title (a worker still
// waiting, say) must not hide it.
static HWND VisibleWindow(const char* title) {
    WindowSearch search = {title, nullptr};
    EnumWindows(MatchVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every millisecond; gives up after a minute.
static HWND WaitVisible(const char* title) {
    for (int i = 0; i < 60000; ++i) {
        if (HWND window = VisibleWindow(title)) return window;
        Sleep(1);
    }
    return nullptr;
}

static void Delete() {
    long long start = Now();
    bool removed = DeleteDirectoryTree(argument[0]);
    Put("microseconds", Microseconds(start, Now()));
    Put("removed", removed);
    PutMemory();
}

static void RemoveWithCmd() {
    char line[MAX_PATH + 64] = "cmd /c rmdir /s /q \"";
    lstrcatA(line, argument[0]);
    lstrcatA(line, "\"");
    PROCESS_INFORMATION process;
    long long start = Now();
    if (!Start(line, process)) return;
    WaitForSingleObject(process.hProcess, INFINITE);
    Put("microseconds", Microseconds(start, Now()));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

static void TimeWindow() {
    PROCESS_INFORMATION process;
    long long start = Now();
    if (!Start(argument[0], process)) return;
    HWND window = WaitVisible(argument[1]);
    long long shown = Now();
    if (window) Put("microseconds", Microseconds(start, shown));
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The click on "确认" comes from outside, as a user's would; the clock starts when the launcher's
// process has ended.
static void TimeHandOff() {
    PROCESS_INFORMATION process;
    if (!Start(argument[0], process)) return;
    WaitForSingleObject(process.hProcess, INFINITE);
    long long ended = Now();
    if (WaitVisible("卸载")) Put("microseconds", Microseconds(ended, Now()));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

static void Write(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, report, static_cast<DWORD>(out.length), &written, nullptr);
    CloseHandle(file);
}

int ProgramEntry() {
    char mode[MAX_PATH];
    ReadArguments(mode);
    const char* outPath = argument[2];
    if (!lstrcmpA(mode, "delete")) Delete(), outPath = argument[1];
    else if (!lstrcmpA(mode, "idle")) PutMemory(), outPath = argument[0];
    else if (!lstrcmpA(mode, "rmdir")) RemoveWithCmd(), outPath = argument[1];
    else if (!lstrcmpA(mode, "window")) TimeWindow();
    else if (!lstrcmpA(mode, "handoff")) TimeHandOff(), outPath = argument[1];
    else return 2;
    Write(outPath);
    return 0;
}
