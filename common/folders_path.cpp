#include "folders_path.h"

const char* SkipBlanks(const char* path) {
    if (!path) return "";
    while (*path == ' ') ++path;
    return path;
}

namespace {
// Moves past one path component (up to the next single-byte backslash or the end); returns how
// many bytes it held.
int SkipComponent(const char*& p) {
    const char* start = p;
    while (*p && *p != '\\') {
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
        if (!SkipComponent(p) || *p != '\\') return false;
        ++p;
        if (!SkipComponent(p)) return false;
        return !*p || (p[0] == '\\' && !p[1]);
    }
    return false;
}
