// The byte-level rules of the folder operations, free of Windows so they can be tested anywhere.
// Texts are code page 936: a byte of 0x80 or above starts a two-byte character.
#pragma once

// The text after its leading blanks (0x20 only; a tab stays part of the path).
const char* SkipBlanks(const char* path);

// True for a path that names a whole drive or share, which a recursive delete must never take:
// "C:" and "C:\" (any one-byte character before the colon), "\", "\\server\share" with or without
// a trailing backslash, and so the device forms "\\?\C:\" and "\\.\C:\". It looks at the bytes as
// written; other spellings of a root ("C:/", "C:\.") show as roots only in their full form.
bool IsRefusedRoot(const char* path);

// True for a path that names one place whatever the current directory: "X:\..." or
// "\\server\share..." ("/" counts as a separator, as Windows takes it). Relative and
// drive-relative paths are not, and neither are the device forms "\\?\..." and "\\.\...", which
// Windows hands on without resolving "." or "..", so nobody can tell what they reach.
bool IsFullyQualified(const char* path);

// The name by which a listed entry can be deleted. The ANSI listing writes "?" for every character
// that code page 936 cannot hold, and "?" is never part of a real name, so such an entry is reached
// by its short name when it has one.
const char* UsableEntryName(const char* listedName, const char* shortName);
