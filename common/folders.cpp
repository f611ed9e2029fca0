#include "folders.h"
#include "folders_path.h"
#include <windows.h>
#include <shlobj.h>

OwnedText GetSpecialFolder(SpecialFolderCode code) {
    static const int csidl[] = {CSIDL_PERSONAL, CSIDL_FAVORITES, CSIDL_DESKTOPDIRECTORY, CSIDL_FONTS,
                                CSIDL_STARTMENU, CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_APPDATA};
    char path[MAX_PATH + 1] = "";   // room for the appended backslash after a full-length path
    bool found = false;
    if (code >= 1 && code <= 8) found = SHGetSpecialFolderPathA(nullptr, path, csidl[code - 1], FALSE);
    else if (code == 9) found = GetWindowsDirectoryA(path, MAX_PATH) != 0;
    else if (code == 10) found = GetSystemDirectoryA(path, MAX_PATH) != 0;
    else if (code == 11) found = GetTempPathA(MAX_PATH, path) != 0;
    if (!found) path[0] = 0;
    size_t n = TextLength(path);
    if (n && n < MAX_PATH + 1 && path[n - 1] != '\\') {
        path[n] = '\\';
        path[n + 1] = 0;
    }
    return CopyText(path);
}

OwnedText SpecialFolderPath(SpecialFolderCode code, const char* name) {
    OwnedText folder = GetSpecialFolder(code);
    OwnedText path = JoinText(folder, name);
    FreeBlock(folder);
    return path;
}

bool PathIsGone(const char* path) {
    if (!IsFullyQualified(path) || GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

namespace {
struct Entry {
    OwnedText path;
    bool directory;
    bool link;   // a junction or symbolic link: removed itself, never entered
};

struct EntryList {
    Entry* entries;
    int count, capacity;
};

void Add(EntryList& list, Entry entry) {
    if (list.count == list.capacity) {
        int capacity = list.capacity ? list.capacity * 2 : 16;
        Entry* grown = static_cast<Entry*>(AllocBlock(sizeof(Entry) * static_cast<size_t>(capacity)));
        for (int i = 0; i < list.count; ++i) grown[i] = list.entries[i];
        FreeBlock(list.entries);
        list.entries = grown;
        list.capacity = capacity;
    }
    list.entries[list.count++] = entry;
}

bool IsDotOrDotDot(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

void EmptyDirectory(const char* directory) {
    // The listing is read whole and closed before anything in it is deleted, so deleting never
    // disturbs an open listing.
    OwnedText folder = JoinText(directory, "\\");
    OwnedText pattern = JoinText(folder, "*.*");
    EntryList list = {};
    WIN32_FIND_DATAA found;
    HANDLE listing = FindFirstFileA(pattern, &found);
    FreeBlock(pattern);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotOrDotDot(found.cFileName)) continue;
            const char* name = UsableEntryName(found.cFileName, found.cAlternateFileName);
            Add(list, {JoinText(folder, name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
        } while (FindNextFileA(listing, &found));
        FindClose(listing);
    }
    FreeBlock(folder);

    for (int i = 0; i < list.count; ++i) {
        const Entry& entry = list.entries[i];
        if (entry.directory) {
            if (!entry.link) EmptyDirectory(entry.path);
            RemoveDirectoryA(entry.path);
        } else {
            DeleteFileA(entry.path);
        }
        FreeBlock(entry.path);
    }
    FreeBlock(list.entries);
}
}  // namespace

bool IsRefusedTree(const char* path) {
    path = SkipBlanks(path);
    if (IsRefusedRoot(path) || !IsFullyQualified(path)) return true;
    // Windows acts on the full form: "C:/", "C:\\", "C:\." and "C:\Windows\.." are all the
    // root of C:. A path without a full form is one that Windows cannot use either.
    DWORD size = GetFullPathNameA(path, 0, nullptr, nullptr);
    if (!size) return true;
    char* full = static_cast<char*>(AllocBlock(size));
    DWORD n = GetFullPathNameA(path, size, full, nullptr);
    bool refused = !n || n >= size || IsRefusedRoot(full);
    FreeBlock(full);
    return refused;
}

bool DeleteDirectoryTree(const char* path) {
    path = SkipBlanks(path);
    if (IsRefusedTree(path)) return false;
    EmptyDirectory(path);
    return RemoveDirectoryA(path) != 0;
}
