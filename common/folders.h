// Folders and removal: the special folders of the user and the system, and the recursive delete
// of an installed directory.
#pragma once
#include "folders_path.h"
#include "text.h"
#include <stdint.h>

// 1 documents, 2 favourites, 3 desktop, 4 fonts, 5 start menu, 6 start-menu programs, 7 startup,
// 8 application data, 9 Windows, 10 system, 11 temporary folder; anything else: none.
typedef int32_t SpecialFolderCode;

// The folder's path ending in one backslash, or the empty text when it cannot be determined. It is
// taken as SystemPathText gives it: when neither the path nor its short form converts exactly, the
// text holds "?", and nothing is removed through it.
OwnedText GetSpecialFolder(SpecialFolderCode code);
// The folder's path followed by the name (plain concatenation); the bare name, which resolves
// against the current directory, when the folder cannot be determined.
OwnedText SpecialFolderPath(SpecialFolderCode code, const char* name);

// Deletes the directory and everything under it as far as Windows allows, ignoring every failure.
// True only when the directory itself was removed. Leading blanks are skipped; a path that
// IsRefusedTree refuses is not touched at all, and any other is worked on in the full form that
// was judged. A directory link inside the tree is removed as a link: its target is never entered.
// The listing is read in Unicode: an entry is reached by its listed name when that converts exactly
// and stays one name, or else by its short name on the same terms (UsableEntryName); an entry with
// neither is left, and so is the tree. A listed directory is entered only when the path joined for
// it is seen to be a directory that is no link.
bool DeleteDirectoryTree(const char* path);

// True for a path (after its leading blanks) that DeleteDirectoryTree never takes: one that
// IsRemovablePath does not take, or whose full form, as Windows resolves ".", "..", "/" and doubled
// separators, is the root of a drive or share.
bool IsRefusedTree(const char* path);

// True for a path that the removals may take at all: fully qualified, read in a code page that can
// be read, and with no "?" or other wildcard.
bool IsRemovablePath(const char* path);

// True only when the system says that nothing exists at the path (file or path not found). Any
// other failure, and a path that is not fully qualified, counts as something still there.
bool PathIsGone(const char* path);
