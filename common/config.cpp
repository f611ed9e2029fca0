#include "config.h"
#include "config_text.h"
#include <windows.h>

OwnedText ReadConfigItem(const char* file, const char* section, const char* item, const char* fallback) {
    file = SkipControlBytes(file);
    section = SkipControlBytes(section);
    item = SkipControlBytes(item);
    // An empty section or item would make the system list names instead of reading a value.
    if (!*file || !*section || !*item) return CopyText("");
    const DWORD size = 10240;
    char* buffer = static_cast<char*>(AllocBlock(size));
    buffer[0] = 0;
    GetPrivateProfileStringA(section, item, fallback ? fallback : "", buffer, size, file);
    OwnedText value = CopyBytes(buffer, size);
    FreeBlock(buffer);
    return value;
}
