#include "folders_path.h"

const char* SkipBlanks(const char* path) {
    if (!path) return "";
    while (*path == ' ') ++path;
    return path;
}

namespace {
// A trailing byte of code page 936 may be 0x5C but never 0x2F, so "/" is a separator wherever it
// stands and "\" only as a character of its own.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Moves past one path component (up to the next separator or the end); returns how many bytes it
// held. `slash` says whether "/" separates too.
int SkipComponent(const char*& p, bool slash) {
    const char* start = p;
    while (*p && *p != '\\' && !(slash && *p == '/')) {
        if (static_cast<unsigned char>(*p) >= 0x80 && p[1]) ++p;
        ++p;
    }
    return static_cast<int>(p - start);
}
}  // namespace

bool IsRefusedRoot(const char* path) {
    if (!path || !path[0]) return false;
    if (path[1] == ':' && (!path[2] || (path[2] == '\\' && !path[3]))) return true;
    if (path[0] == '\\' && !path[1]) return true;
    if (path[0] == '\\' && path[1] == '\\') {
        const char* p = path + 2;
        if (!SkipComponent(p, false) || *p != '\\') return false;
        ++p;
        if (!SkipComponent(p, false)) return false;
        return !*p || (p[0] == '\\' && !p[1]);
    }
    return false;
}

bool IsFullyQualified(const char* path) {
    if (!path || !path[0]) return false;
    unsigned char first = static_cast<unsigned char>(path[0]);
    if (first < 0x80 && !IsSeparator(path[0]) && path[1] == ':') return IsSeparator(path[2]);
    if (!IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
    if ((path[2] == '?' || path[2] == '.') && (!path[3] || IsSeparator(path[3]))) return false;
    const char* p = path + 2;
    if (!SkipComponent(p, true) || !IsSeparator(*p)) return false;
    ++p;
    return SkipComponent(p, true) > 0;
}

const char* UsableEntryName(const char* listedName, const char* shortName) {
    if (!shortName || !shortName[0]) return listedName;
    for (const char* p = listedName; p && *p; ++p)
        if (*p == '?') return shortName;
    return listedName;
}
