#include "folders_path.h"

const char* SkipBlanks(const char* path) {
    if (!path) return "";
    while (*path == ' ') ++path;
    return path;
}

namespace {
// No trailing byte of a code page Windows runs with is 0x2F, so "/" separates wherever it stands;
// "\" does only as a character of its own.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The next character: past a lead byte and the byte it takes with it (a lead byte at the end of the
// text stands alone).
const char* NextCharacter(const char* p, const LeadBytes& lead) {
    return IsLeadByte(lead, static_cast<unsigned char>(*p)) && p[1] ? p + 2 : p + 1;
}

// Moves past one path component (up to the next separator or the end); returns how many bytes it
// held. `slash` says whether "/" separates too.
int SkipComponent(const char*& p, bool slash, const LeadBytes& lead) {
    const char* start = p;
    while (*p && *p != '\\' && !(slash && *p == '/')) p = NextCharacter(p, lead);
    return static_cast<int>(p - start);
}

const char* SkipBackslashes(const char* p) {
    while (*p == '\\') ++p;
    return p;
}
}  // namespace

bool IsRefusedRoot(const char* path, const LeadBytes& lead) {
    if (!path || !path[0]) return false;
    // Windows takes a run of separators as one, and Wine keeps a doubled one in the full form of
    // a share's path: "C:\\" and "\\server\share\\" are roots all the same.
    if (path[1] == ':' && !*SkipBackslashes(path + 2)) return true;
    if (path[0] == '\\' && !path[1]) return true;
    if (path[0] == '\\' && path[1] == '\\') {
        const char* p = path + 2;
        if (!SkipComponent(p, false, lead) || *p != '\\') return false;
        p = SkipBackslashes(p);
        return SkipComponent(p, false, lead) && !*SkipBackslashes(p);
    }
    return false;
}

bool IsFullyQualified(const char* path, const LeadBytes& lead) {
    if (!path || !path[0]) return false;
    if (!IsLeadByte(lead, static_cast<unsigned char>(path[0])) && !IsSeparator(path[0]) && path[1] == ':')
        return IsSeparator(path[2]);
    if (!IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
    if ((path[2] == '?' || path[2] == '.') && (!path[3] || IsSeparator(path[3]))) return false;
    const char* p = path + 2;
    if (!SkipComponent(p, true, lead) || !IsSeparator(*p)) return false;
    ++p;
    return SkipComponent(p, true, lead) > 0;
}

bool HoldsWildcard(const char* path, const LeadBytes& lead) {
    for (const char* p = path ? path : ""; *p; p = NextCharacter(p, lead))
        if (*p == '?' || *p == '*') return true;
    return false;
}

bool IsPlainName(const char* name, const LeadBytes& lead) {
    if (!name || !name[0]) return false;
    bool dotsOnly = true;
    const char* last = name;
    for (const char* p = name; *p; p = NextCharacter(p, lead)) {
        unsigned char c = static_cast<unsigned char>(*p);
        last = p;
        if (IsLeadByte(lead, c)) {
            // A lead byte at the end would take the separator joined after the name.
            if (!p[1]) return false;
            dotsOnly = false;
            continue;
        }
        if (c < 0x20) return false;
        for (const char* forbidden = "\\/:*?\"<>|"; *forbidden; ++forbidden)
            if (*p == *forbidden) return false;
        if (*p != '.') dotsOnly = false;
    }
    return !dotsOnly && *last != '.' && *last != ' ';
}

const char* UsableEntryName(const char* listedName, const char* shortName, const LeadBytes& lead) {
    if (IsPlainName(listedName, lead)) return listedName;
    if (IsPlainName(shortName, lead)) return shortName;
    return nullptr;
}
