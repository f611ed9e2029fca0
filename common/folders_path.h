// The byte-level rules of the folder operations, free of Windows so they can be tested anywhere.
// Paths and names are ANSI texts in the system's code page, and Windows reads them character by
// character: a lead byte takes the byte after it, whatever that byte is, so a "\" there is no
// separator.
#pragma once
#include "code_page_bytes.h"

// The text after its leading blanks (0x20 only; a tab stays part of the path).
const char* SkipBlanks(const char* path);

// True for a path that names a whole drive or share, which a recursive delete must never take:
// "C:" (any byte before the colon), "\", "\\server\share", each with or without backslashes after
// it, and so the device forms "\\?\C:\" and "\\.\C:\". It looks at the bytes as written; other
// spellings of a root ("C:/", "C:\.") show as roots only in their full form.
bool IsRefusedRoot(const char* path, const LeadBytes& lead);

// True for a path that names one place whatever the current directory: "X:\..." or
// "\\server\share..." ("/" counts as a separator, as Windows takes it). Relative and
// drive-relative paths are not, and neither are the device forms "\\?\..." and "\\.\...", which
// Windows hands on without resolving "." or "..", so nobody can tell what they reach.
bool IsFullyQualified(const char* path, const LeadBytes& lead);

// True when a character of the path is "?" or "*". Such a path names no one place: a wildcard may
// match anything, and "?" is also how a text is shown whose characters the code page lacks.
bool HoldsWildcard(const char* path, const LeadBytes& lead);

// True for a name that Windows takes as exactly one name when it is joined to a path: not empty,
// no character that Windows forbids in a name (separators, "?" and the other wildcards, ":",
// control characters), not made of dots only, not ending in a dot or a blank (Windows drops those).
// The ANSI listing hands out names that break this when the code page lacks a character:
// best fit turns a fullwidth reverse solidus into "\" and a fullwidth full stop into ".", and a
// character with no look-alike into "?".
bool IsPlainName(const char* name, const LeadBytes& lead);

// The name by which a listed entry is reached: the listed name when it is plain, else its short
// name when that is plain, else none (nullptr): such an entry is left where it is.
const char* UsableEntryName(const char* listedName, const char* shortName, const LeadBytes& lead);
