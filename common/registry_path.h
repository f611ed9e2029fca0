// The byte-level rule of registry paths, free of Windows so it can be tested anywhere.
#pragma once

// The position of the path's last backslash, or -1 when it has none. Every byte of 0x80 or
// above starts a two-byte character whose second byte is never taken for a backslash.
int FindValueSeparator(const char* path);
