/*
 * Keeps a table of the data files opened by number, and also removes a file, writes a whole file,
 * starts a program and sleeps. OpenDataFile turns mode and share into access, disposition and
 * sharing through three tables, notes whether a failed open met a sharing or lock violation, and
 * enters the handle under a new number. CloseDataFile and CloseAllDataFiles take entries out and
 * close their handles. The table, its count, the last number given and the holder flag are state
 * shared by the whole process.
 */
#include "files.h"
#include "text.h"
#include <windows.h>

namespace {
struct OpenFile {
    FileNumber number;
    HANDLE handle;
};

// Every file opened and not yet closed, in the order of opening.
OpenFile* table;
int tableCount, tableCapacity;
FileNumber lastNumber;
bool lastOpenMetHolder;

bool NumberInUse(FileNumber number) {
    for (int i = 0; i < tableCount; ++i)
        if (table[i].number == number) return true;
    return false;
}

void Enter(HANDLE handle) {
    if (tableCount == tableCapacity) {
        int capacity = tableCapacity ? tableCapacity * 2 : 8;
        OpenFile* grown = static_cast<OpenFile*>(AllocBlock(sizeof(OpenFile) * static_cast<size_t>(capacity)));
        for (int i = 0; i < tableCount; ++i) grown[i] = table[i];
        FreeBlock(table);
        table = grown;
        tableCapacity = capacity;
    }
    // Numbers go up by one and skip 0 and any number still open. After 0xFFFFFFFF the next is 0,
    // which is skipped, so 1 follows unless it is still open.
    do ++lastNumber; while (lastNumber == 0 || NumberInUse(lastNumber));
    table[tableCount++] = {lastNumber, handle};
}
}  // namespace

FileNumber OpenDataFile(const char* name, int mode, int share) {
    static const DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE,
                                   GENERIC_WRITE, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    static const DWORD disposition[] = {OPEN_EXISTING, OPEN_EXISTING, OPEN_EXISTING,
                                        CREATE_ALWAYS, OPEN_ALWAYS, OPEN_ALWAYS};
    static const DWORD sharing[] = {FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_SHARE_WRITE, FILE_SHARE_READ, 0};
    lastOpenMetHolder = false;
    // The range check comes before the tables are indexed: mode 1 to 6 and share 1 to 4 become
    // indexes 0 to 5 and 0 to 3.
    if (TextIsEmpty(name) || mode < 1 || mode > 6 || share < 1 || share > 4) return 0;
    // Inheritable by design; whoever starts a program must decide not to pass it on.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE handle = CreateFileA(name, access[mode - 1], sharing[share - 1], &inheritable, disposition[mode - 1],
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        lastOpenMetHolder = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        return 0;
    }
    Enter(handle);
    // This is the number that Enter has just given the handle.
    return lastNumber;
}

bool LastOpenMetHolder() { return lastOpenMetHolder; }

void CloseDataFile(FileNumber number) {
    for (int i = 0; i < tableCount; ++i) {
        if (table[i].number != number) continue;
        HANDLE handle = table[i].handle;
        // Later entries are shifted down rather than swapped in, so the table keeps the order of
        // opening.
        for (int j = i + 1; j < tableCount; ++j) table[j - 1] = table[j];
        --tableCount;
        CloseHandle(handle);
        return;
    }
}

void CloseAllDataFiles() {
    for (int i = 0; i < tableCount; ++i) CloseHandle(table[i].handle);
    // The handles are closed, but the table's block is kept for later opens.
    tableCount = 0;
}

bool RemoveFile(const char* path) { return DeleteFileA(path ? path : "") != 0; }

void Delay(int32_t milliseconds) { Sleep(milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds)); }

bool WriteBytesToFile(const char* path, const ByteSet& bytes) {
    HANDLE file = CreateFileA(path ? path : "", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.bytes, bytes.length, &written, nullptr) && written == bytes.length;
    // CloseHandle is called first, so the file is closed even when the write failed.
    return CloseHandle(file) && ok;
}

bool RunProgram(const char* path, bool wait, int showState) {
    if (TextIsEmpty(path)) return false;
    // The command line is the quoted path alone, so that blanks in it never split the name;
    // the program itself is named by lpApplicationName, which is never searched for.
    OwnedText quoted = JoinText("\"", path);
    OwnedText commandLine = JoinText(quoted, "\"");
    FreeBlock(quoted);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (showState >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showState);
    }
    PROCESS_INFORMATION process = {};
    bool started = CreateProcessA(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    FreeBlock(commandLine);
    if (!started) return false;
    if (wait) WaitForSingleObject(process.hProcess, INFINITE);
    // Both handles are closed whether or not the caller waited, and the started program keeps
    // running.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
