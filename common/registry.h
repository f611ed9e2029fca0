// Registry: reading one text value and deleting one entry, in the process's default registry
// view (a 32-bit program on 64-bit Windows sees the 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE).
// A registry path is a key path and a value name joined by the path's last backslash.
#pragma once
#include "text.h"
#include <stdint.h>

// 1 HKEY_CLASSES_ROOT, 2 HKEY_CURRENT_CONFIG, 4 HKEY_LOCAL_MACHINE, 5 HKEY_USERS,
// anything else HKEY_CURRENT_USER.
typedef int32_t RegistryRootCode;

// The root key (an HKEY) that a root code selects.
void* RegistryRootKey(RegistryRootCode root);

struct RegistryPath {
    void* rootKey;        // an HKEY
    OwnedText keyPath;    // empty names the root key itself
    OwnedText valueName;  // empty names the key's unnamed value
};
RegistryPath SplitRegistryPath(RegistryRootCode root, const char* path);
void FreeRegistryPath(RegistryPath& path);

// The stored text of a REG_SZ or REG_EXPAND_SZ value (expanded); on any failure a copy of the
// default, or the empty text.
OwnedText ReadRegistryText(RegistryRootCode root, const char* path, const char* fallback = nullptr);

// Deletes the value the path names or, when that fails, the key the whole path names (never
// recursively). True when one of the two deletes succeeded.
bool DeleteRegistryItem(RegistryRootCode root, const char* path);

// True only when the registry says that no key exists at the whole path; a key that cannot be
// opened for another reason (access denied, say) counts as still there.
bool RegistryKeyIsGone(RegistryRootCode root, const char* path);
