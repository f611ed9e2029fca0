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

OwnedText SystemPathText(const wchar_t* path, size_t length) {
    if (OwnedText exact = ExactAnsiText(path, length)) return exact;
    OwnedText result = nullptr;
    if (path && length <= LongestText && WideLength(path, length) == length) {
        wchar_t* whole = static_cast<wchar_t*>(AllocBlock((length + 1) * sizeof(wchar_t)));
        for (size_t i = 0; i < length; ++i) whole[i] = path[i];
        whole[length] = 0;
        DWORD size = GetShortPathNameW(whole, nullptr, 0);
        wchar_t* shortForm = size ? static_cast<wchar_t*>(AllocBlock(size * sizeof(wchar_t))) : nullptr;
        DWORD n = shortForm ? GetShortPathNameW(whole, shortForm, size) : 0;
        if (n && n < size) result = ExactAnsiText(shortForm, n);
        FreeBlock(shortForm);
        FreeBlock(whole);
    }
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
