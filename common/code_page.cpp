#include "code_page.h"
#include <windows.h>

bool ReadSystemLeadBytes(LeadBytes& lead) {
    CPINFO info;
    if (!GetCPInfo(CP_ACP, &info)) return false;
    for (int i = 0; i < 12; ++i) lead.ranges[i] = info.LeadByte[i];
    return true;
}

size_t WideLength(const wchar_t* text, size_t capacity) {
    size_t n = 0;
    if (text) while (n < capacity && text[n]) ++n;
    return n;
}

namespace {
const size_t LongestText = 0x10000000;

// True when the ANSI bytes read back as exactly these UTF-16 units.
bool ReadsBackAs(const char* ansi, int bytes, const wchar_t* text, int length) {
    const int Local = 264;   // a listed name or a path within MAX_PATH needs no block
    wchar_t local[Local];
    wchar_t* back = length < Local ? local
        : static_cast<wchar_t*>(AllocBlock((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, bytes, back, length + 1);
    bool same = n == length;
    for (int i = 0; same && i < length; ++i) same = back[i] == text[i];
    if (back != local) FreeBlock(back);
    return same;
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

int ExactAnsiInto(const wchar_t* text, size_t length, char* ansi, size_t capacity) {
    if (!capacity) return -1;
    ansi[0] = 0;
    if (!length) return 0;
    // A room of no bytes would make the conversion a size query, which writes nothing.
    if (!text || capacity < 2 || length > LongestText || WideLength(text, length) != length) return -1;
    // UTF-8 takes neither the flag against best fit nor the report of a default character; there,
    // and wherever else the flag is refused, the read-back alone judges.
    int units = static_cast<int>(length);
    int room = static_cast<int>(capacity - 1 < length * BytesPerUnit ? capacity - 1 : length * BytesPerUnit);
    BOOL defaulted = FALSE;
    bool utf8 = GetACP() == CP_UTF8;
    int n = 0;
    if (!utf8) n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, units, ansi, room, nullptr, &defaulted);
    if (utf8 || (!n && GetLastError() == ERROR_INVALID_FLAGS))
        n = WideCharToMultiByte(CP_ACP, 0, text, units, ansi, room, nullptr, nullptr);
    if (n <= 0 || defaulted || !ReadsBackAs(ansi, n, text, units)) {
        ansi[0] = 0;
        return -1;
    }
    ansi[n] = 0;
    return n;
}

OwnedText ExactAnsiText(const wchar_t* text, size_t length) {
    if (length > LongestText) return nullptr;
    char* ansi = static_cast<char*>(AllocBlock(length * BytesPerUnit + 1));
    if (ExactAnsiInto(text, length, ansi, length * BytesPerUnit + 1) < 0) {
        FreeBlock(ansi);
        return nullptr;
    }
    return ansi;
}

OwnedText ShownAnsiText(const wchar_t* text, size_t length) {
    if (!text || length > LongestText) return CopyText("");
    // Character by character: a pair of surrogates is one character, a lone one is none.
    char* shown = static_cast<char*>(AllocBlock(length * BytesPerUnit + 1));
    size_t n = 0;
    for (size_t i = 0; i < length;) {
        size_t units = i + 1 < length && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]) ? 2 : 1;
        char character[2 * BytesPerUnit + 1];
        if (!text[i] || ExactAnsiInto(text + i, units, character, sizeof character) <= 0) lstrcpyA(character, "?");
        for (const char* p = character; *p; ++p) shown[n++] = *p;
        i += units;
    }
    shown[n] = 0;
    return shown;
}

namespace {
// What identifies one file or directory: its volume and its index there. Asked of a handle that
// opens the named entry itself (a link is not followed to its target), with no access, so that
// neither rights nor another program's open get in the way.
bool Identify(const wchar_t* path, HANDLE& handle, BY_HANDLE_FILE_INFORMATION& info) {
    handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
}

// True when both paths reach one and the same entry. A short name is not always unique beside the
// long names: where it is made up (from a hash, or by a server that mangles names) a folder may
// bear it literally, and the literal name is found first. Both are held open while compared, since
// a file system may give a closed entry's index to another. An index of 0 tells nothing apart.
bool NameSamePlace(const wchar_t* path, const wchar_t* other) {
    HANDLE first = INVALID_HANDLE_VALUE, second = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION a, b;
    bool same = Identify(path, first, a) && Identify(other, second, b) &&
                (a.nFileIndexHigh || a.nFileIndexLow) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    if (first != INVALID_HANDLE_VALUE) CloseHandle(first);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    return same;
}

// The exact ANSI text of the path's short form, when that names the same place as the path.
// Leading blanks are left out of the lookup and kept in front of the result, as the removal skips
// them: taken with them, the path would resolve against the current directory.
OwnedText ShortFormText(const wchar_t* path, size_t length) {
    size_t blanks = 0;
    while (blanks < length && path[blanks] == L' ') ++blanks;
    wchar_t* whole = static_cast<wchar_t*>(AllocBlock((length - blanks + 1) * sizeof(wchar_t)));
    for (size_t i = blanks; i < length; ++i) whole[i - blanks] = path[i];
    whole[length - blanks] = 0;
    OwnedText result = nullptr;
    DWORD size = GetShortPathNameW(whole, nullptr, 0);
    wchar_t* shortForm = size ? static_cast<wchar_t*>(AllocBlock((blanks + size) * sizeof(wchar_t))) : nullptr;
    DWORD n = shortForm ? GetShortPathNameW(whole, shortForm + blanks, size) : 0;
    if (n && n < size && NameSamePlace(whole, shortForm + blanks)) {
        for (size_t i = 0; i < blanks; ++i) shortForm[i] = L' ';
        result = ExactAnsiText(shortForm, blanks + n);
    }
    FreeBlock(shortForm);
    FreeBlock(whole);
    return result;
}
}  // namespace

OwnedText SystemPathText(const wchar_t* path, size_t length) {
    if (OwnedText exact = ExactAnsiText(path, length)) return exact;
    OwnedText result = nullptr;
    if (path && length <= LongestText && WideLength(path, length) == length) result = ShortFormText(path, length);
    return result ? result : ShownAnsiText(path, length);
}

wchar_t* ExactWideText(const char* text) {
    int bytes = static_cast<int>(TextLength(text));
    wchar_t* wide = static_cast<wchar_t*>(AllocBlock((static_cast<size_t>(bytes) + 1) * sizeof(wchar_t)));
    int n = bytes ? MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, bytes, wide, bytes + 1) : 0;
    wide[n > 0 ? n : 0] = 0;
    OwnedText back = n > 0 || !bytes ? ExactAnsiText(wide, static_cast<size_t>(n > 0 ? n : 0)) : nullptr;
    bool exact = back && TextEquals(back, text);
    FreeBlock(back);
    if (!exact) {
        FreeBlock(wide);
        return nullptr;
    }
    return wide;
}

wchar_t* WholeWideText(WideTextCall call, size_t& length) {
    length = 0;
    DWORD capacity = MAX_PATH + 1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        wchar_t* buffer = static_cast<wchar_t*>(AllocBlock(capacity * sizeof(wchar_t)));
        DWORD n = call(buffer, capacity);
        if (n && n < capacity) {
            length = WideLength(buffer, n);
            buffer[length] = 0;
            return buffer;
        }
        FreeBlock(buffer);
        if (!n) return nullptr;
        capacity = n > capacity ? n : capacity * 2;
    }
    return nullptr;
}
