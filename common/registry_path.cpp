/*
 * Scans once, keeping the last backslash's index; a byte of 0x80 or above also swallows its
 * successor.
 */
#include "registry_path.h"

int FindValueSeparator(const char* path) {
    int last = -1;
    if (!path) return last;
    for (int i = 0; path[i]; ++i) {
        if (static_cast<unsigned char>(path[i]) >= 0x80) {
            if (!path[i + 1]) break;
            ++i;
        } else if (path[i] == '\\') {
            last = i;
        }
    }
    return last;
}
