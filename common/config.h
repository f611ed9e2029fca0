// Configuration: one item of an INI file, read through the system's INI reader.
#pragma once
#include "text.h"

// The item's value, or the default (the empty text when none) when the file, section or item is
// missing. Leading blanks and control bytes of file, section and item are skipped; when one of
// them is then empty nothing is read and the result is the empty text.
OwnedText ReadConfigItem(const char* file, const char* section, const char* item, const char* fallback = nullptr);
