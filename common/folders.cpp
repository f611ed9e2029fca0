#include "folders.h"
#include "code_page.h"
#include <windows.h>
#include <shlobj.h>

namespace {
// SHGetSpecialFolderPathW writes at most MAX_PATH units and says nothing of a path it had to cut;
// a text that fills the buffer is taken as cut, and not used.
wchar_t* ShellFolder(int csidl, size_t& length) {
    wchar_t* folder = static_cast<wchar_t*>(AllocBlock((MAX_PATH + 1) * sizeof(wchar_t)));
    folder[MAX_PATH] = 0;
    length = SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE) ? WideLength(folder, MAX_PATH) : 0;
    if (length == MAX_PATH) length = 0;
    return folder;
}
}  // namespace

OwnedText GetSpecialFolder(SpecialFolderCode code) {
    static const int csidl[] = {CSIDL_PERSONAL, CSIDL_FAVORITES, CSIDL_DESKTOPDIRECTORY, CSIDL_FONTS,
                                CSIDL_STARTMENU, CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_APPDATA};
    size_t length = 0;
    wchar_t* folder = nullptr;
    if (code >= 1 && code <= 8) folder = ShellFolder(csidl[code - 1], length);
    else if (code == 9) folder = WholeWideText([](wchar_t* b, DWORD n) -> DWORD { return GetWindowsDirectoryW(b, n); }, length);
    else if (code == 10) folder = WholeWideText([](wchar_t* b, DWORD n) -> DWORD { return GetSystemDirectoryW(b, n); }, length);
    else if (code == 11) folder = WholeWideText([](wchar_t* b, DWORD n) -> DWORD { return GetTempPathW(n, b); }, length);
    OwnedText path = nullptr;
    if (length) {
        // The one backslash at the end is decided on the Unicode text, where a backslash is never
        // the second half of another character.
        wchar_t* ended = static_cast<wchar_t*>(AllocBlock((length + 2) * sizeof(wchar_t)));
        for (size_t i = 0; i < length; ++i) ended[i] = folder[i];
        if (folder[length - 1] != L'\\') ended[length++] = L'\\';
        ended[length] = 0;
        path = SystemPathText(ended, length);
        FreeBlock(ended);
    }
    FreeBlock(folder);
    return path ? path : CopyText("");
}

OwnedText SpecialFolderPath(SpecialFolderCode code, const char* name) {
    OwnedText folder = GetSpecialFolder(code);
    OwnedText path = JoinText(folder, name);
    FreeBlock(folder);
    return path;
}

bool IsRemovablePath(const char* path) {
    LeadBytes lead;
    return ReadSystemLeadBytes(lead) && IsFullyQualified(path, lead) && !HoldsWildcard(path, lead);
}

bool PathIsGone(const char* path) {
    if (!IsRemovablePath(path)) return false;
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

bool IsDotOrDotDot(const wchar_t* name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

// The path by which a listed entry is reached: the folder joined with the listed name or else the
// short name, each only when it converts exactly and stays one name; nullptr when neither does.
OwnedText EntryPath(const char* folder, const WIN32_FIND_DATAW& found, const LeadBytes& lead) {
    const size_t listedUnits = sizeof found.cFileName / sizeof found.cFileName[0];
    const size_t shortUnits = sizeof found.cAlternateFileName / sizeof found.cAlternateFileName[0];
    char listed[listedUnits * BytesPerUnit + 1], shortName[shortUnits * BytesPerUnit + 1] = "";
    ExactAnsiInto(found.cFileName, WideLength(found.cFileName, listedUnits), listed, sizeof listed);
    if (!IsPlainName(listed, lead))
        ExactAnsiInto(found.cAlternateFileName, WideLength(found.cAlternateFileName, shortUnits), shortName,
                      sizeof shortName);
    const char* name = UsableEntryName(listed, shortName, lead);
    return name ? JoinText(folder, name) : nullptr;
}

// True when what the joined path reaches is what the listing said: a directory, and a link exactly
// when the listing said so. Otherwise the name reached another place, and nothing is done there.
bool ReachesListedDirectory(const Entry& entry) {
    DWORD seen = GetFileAttributesA(entry.path);
    return seen != INVALID_FILE_ATTRIBUTES && (seen & FILE_ATTRIBUTE_DIRECTORY) &&
           ((seen & FILE_ATTRIBUTE_REPARSE_POINT) != 0) == entry.link;
}

void EmptyDirectory(const char* directory, const LeadBytes& lead) {
    // The listing is read whole and closed before anything in it is deleted, so deleting never
    // disturbs an open listing. It is read in Unicode: the ANSI listing hands out look-alikes for
    // the characters the code page lacks, which, joined, would name other places.
    OwnedText folder = JoinText(directory, "\\");
    OwnedText pattern = JoinText(folder, "*.*");
    wchar_t* widePattern = ExactWideText(pattern);
    FreeBlock(pattern);
    EntryList list = {};
    WIN32_FIND_DATAW found;
    HANDLE listing = widePattern ? FindFirstFileW(widePattern, &found) : INVALID_HANDLE_VALUE;
    FreeBlock(widePattern);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotOrDotDot(found.cFileName)) continue;
            // A name with no exact spelling that stays one name would reach somewhere else, perhaps
            // outside the tree; such an entry is left, and the tree with it.
            OwnedText path = EntryPath(folder, found, lead);
            if (!path) continue;
            Add(list, {path, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
        } while (FindNextFileW(listing, &found));
        FindClose(listing);
    }
    FreeBlock(folder);

    for (int i = 0; i < list.count; ++i) {
        const Entry& entry = list.entries[i];
        if (entry.directory) {
            if (ReachesListedDirectory(entry)) {
                if (!entry.link) EmptyDirectory(entry.path, lead);
                RemoveDirectoryA(entry.path);
            }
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
    if (IsRefusedRoot(path, lead) || !IsFullyQualified(path, lead) || HoldsWildcard(path, lead)) return nullptr;
    DWORD size = GetFullPathNameA(path, 0, nullptr, nullptr);
    if (!size) return nullptr;
    OwnedText full = static_cast<OwnedText>(AllocBlock(size));
    DWORD n = GetFullPathNameA(path, size, full, nullptr);
    if (!n || n >= size || IsRefusedRoot(full, lead) || !IsFullyQualified(full, lead) || HoldsWildcard(full, lead)) {
        FreeBlock(full);
        return nullptr;
    }
    return full;
}
}  // namespace

// An unreadable code page refuses every path: lead bytes guessed could read a share's root as a
// folder below it.
bool IsRefusedTree(const char* path) {
    LeadBytes lead;
    OwnedText full = ReadSystemLeadBytes(lead) ? FullFormToRemove(path, lead) : nullptr;
    bool refused = !full;
    FreeBlock(full);
    return refused;
}

bool DeleteDirectoryTree(const char* path) {
    LeadBytes lead;
    OwnedText full = ReadSystemLeadBytes(lead) ? FullFormToRemove(path, lead) : nullptr;
    if (!full) return false;
    EmptyDirectory(full, lead);
    bool removed = RemoveDirectoryA(full) != 0;
    FreeBlock(full);
    return removed;
}
