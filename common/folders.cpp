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

bool PathExists(const char* path) { return GetFileAttributesA(path ? path : "") != INVALID_FILE_ATTRIBUTES; }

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
            Add(list, {JoinText(folder, found.cFileName), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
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

bool DeleteDirectoryTree(const char* path) {
    path = SkipBlanks(path);
    if (!*path || IsRefusedRoot(path)) return false;
    EmptyDirectory(path);
    return RemoveDirectoryA(path) != 0;
}
