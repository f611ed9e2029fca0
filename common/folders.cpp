#include "folders.h"
#include <windows.h>
#include <shlobj.h>

LeadBytes SystemLeadBytes() {
    // Should the code page be unreadable, the programs' own, 936, is the best guess.
    LeadBytes lead = {{0x81, 0xFE}};
    CPINFO info;
    if (GetCPInfo(CP_ACP, &info))
        for (int i = 0; i < 12; ++i) lead.ranges[i] = info.LeadByte[i];
    return lead;
}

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
    if (n && n < MAX_PATH + 1 && !EndsInBackslash(path, SystemLeadBytes())) {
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
    if (!IsFullyQualified(path, SystemLeadBytes())) return false;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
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

void EmptyDirectory(const char* directory, const LeadBytes& lead) {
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
            // The directory itself and its parent have no short name; a name that only lists as
            // "." or ".." (fullwidth full stops in 1252) has one, and is an entry like any other.
            if (IsDotOrDotDot(found.cFileName) && !found.cAlternateFileName[0]) continue;
            // A name that does not stay one name once joined would reach somewhere else, perhaps
            // outside the tree; such an entry is left, and the tree with it.
            const char* name = UsableEntryName(found.cFileName, found.cAlternateFileName, lead);
            if (!name) continue;
            Add(list, {JoinText(folder, name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
        } while (FindNextFileA(listing, &found));
        FindClose(listing);
    }
    FreeBlock(folder);

    for (int i = 0; i < list.count; ++i) {
        const Entry& entry = list.entries[i];
        if (entry.directory) {
            if (!entry.link) EmptyDirectory(entry.path, lead);
            RemoveDirectoryA(entry.path);
        } else {
            DeleteFileA(entry.path);
        }
        FreeBlock(entry.path);
    }
    FreeBlock(list.entries);
}

// The full form of a path that the removal may take, as Windows resolves ".", "..", "/", doubled
// separators and trailing dots; nullptr for a path it refuses. The removal then works on this text
// alone, so what is deleted is exactly what was judged.
OwnedText FullFormToRemove(const char* path, const LeadBytes& lead) {
    path = SkipBlanks(path);
    if (IsRefusedRoot(path, lead) || !IsFullyQualified(path, lead)) return nullptr;
    DWORD size = GetFullPathNameA(path, 0, nullptr, nullptr);
    if (!size) return nullptr;
    OwnedText full = static_cast<OwnedText>(AllocBlock(size));
    DWORD n = GetFullPathNameA(path, size, full, nullptr);
    if (!n || n >= size || IsRefusedRoot(full, lead) || !IsFullyQualified(full, lead)) {
        FreeBlock(full);
        return nullptr;
    }
    return full;
}
}  // namespace

bool IsRefusedTree(const char* path) {
    OwnedText full = FullFormToRemove(path, SystemLeadBytes());
    bool refused = !full;
    FreeBlock(full);
    return refused;
}

bool DeleteDirectoryTree(const char* path) {
    LeadBytes lead = SystemLeadBytes();
    OwnedText full = FullFormToRemove(path, lead);
    if (!full) return false;
    EmptyDirectory(full, lead);
    bool removed = RemoveDirectoryA(full) != 0;
    FreeBlock(full);
    return removed;
}
