// Folders and removal: the special folders of the user and the system, and the recursive delete
// of an installed directory.
#pragma once
#include "text.h"
#include <stdint.h>

// 1 documents, 2 favourites, 3 desktop, 4 fonts, 5 start menu, 6 start-menu programs, 7 startup,
// 8 application data, 9 Windows, 10 system, 11 temporary folder; anything else: none.
typedef int32_t SpecialFolderCode;

// The folder's path ending in one backslash, or the empty text when it cannot be determined.
OwnedText GetSpecialFolder(SpecialFolderCode code);

// Deletes the directory and everything under it as far as Windows allows, ignoring every failure.
// True only when the directory itself was removed. Refuses drive and share roots. A directory
// link inside the tree is removed as a link: its target is never entered.
bool DeleteDirectoryTree(const char* path);

bool PathExists(const char* path);
