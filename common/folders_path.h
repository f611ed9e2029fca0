// The byte-level rules of the folder operations, free of Windows so they can be tested anywhere.
// Texts are code page 936: a byte of 0x80 or above starts a two-byte character.
#pragma once

// The text after its leading blanks (0x20 only; a tab stays part of the path).
const char* SkipBlanks(const char* path);

// True for a path that names a whole drive or share, which a recursive delete must never take:
// "C:" and "C:\" (any one-byte character before the colon), "\", "\\server\share" with or without
// a trailing backslash, and so the device forms "\\?\C:\" and "\\.\C:\".
bool IsRefusedRoot(const char* path);
