#include "registry.h"
#include "registry_path.h"
#include <windows.h>

void* RegistryRootKey(RegistryRootCode root) {
    switch (root) {
        case 1: return HKEY_CLASSES_ROOT;
        case 2: return HKEY_CURRENT_CONFIG;
        case 4: return HKEY_LOCAL_MACHINE;
        case 5: return HKEY_USERS;
        default: return HKEY_CURRENT_USER;
    }
}

namespace {
HKEY RootKey(RegistryRootCode root) { return static_cast<HKEY>(RegistryRootKey(root)); }

OwnedText Fallback(const char* fallback) { return CopyText(fallback); }

// A stored value has no upper size limit, so a buffer for it may be refused; that is a failed
// read, answered with the default, not a runtime fault.
char* TryBlock(DWORD size) { return static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1)); }
}  // namespace

RegistryPath SplitRegistryPath(RegistryRootCode root, const char* path) {
    int separator = FindValueSeparator(path);
    RegistryPath split;
    split.rootKey = RootKey(root);
    if (separator < 0) {
        split.keyPath = CopyText("");
        split.valueName = CopyText(path);
    } else {
        split.keyPath = CopyBytes(path, static_cast<size_t>(separator));
        split.valueName = CopyText(path + separator + 1);
    }
    return split;
}

void FreeRegistryPath(RegistryPath& path) {
    FreeBlock(path.keyPath);
    FreeBlock(path.valueName);
    path.keyPath = path.valueName = nullptr;
}

OwnedText ReadRegistryText(RegistryRootCode root, const char* path, const char* fallback) {
    RegistryPath split = SplitRegistryPath(root, path);
    HKEY key;
    LONG opened = RegOpenKeyExA(static_cast<HKEY>(split.rootKey), split.keyPath, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) {
        FreeRegistryPath(split);
        return Fallback(fallback);
    }
    DWORD type = 0, size = 0;
    OwnedText result = nullptr;
    if (RegQueryValueExA(key, split.valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size != 0) {
        char* stored = TryBlock(size);
        DWORD got = size;
        if (stored && RegQueryValueExA(key, split.valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &got) == ERROR_SUCCESS) {
            // The bytes up to the first NUL, never past the stored size: a value stored without its
            // terminating NUL still gives exactly its bytes.
            OwnedText text = CopyBytes(stored, got);
            if (type == REG_SZ) {
                result = text;
            } else {
                DWORD n = ExpandEnvironmentStringsA(text, nullptr, 0);
                char* expanded = n ? TryBlock(n) : nullptr;
                if (expanded) {
                    DWORD m = ExpandEnvironmentStringsA(text, expanded, n);
                    if (m && m <= n) result = CopyBytes(expanded, n);
                    FreeBlock(expanded);
                }
                FreeBlock(text);
            }
        }
        FreeBlock(stored);
    }
    RegCloseKey(key);
    FreeRegistryPath(split);
    return result ? result : Fallback(fallback);
}

bool DeleteRegistryItem(RegistryRootCode root, const char* path) {
    RegistryPath split = SplitRegistryPath(root, path);
    bool deleted = false;
    HKEY key;
    if (RegOpenKeyExA(static_cast<HKEY>(split.rootKey), split.keyPath, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        deleted = RegDeleteValueA(key, split.valueName) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    if (!deleted) deleted = RegDeleteKeyA(static_cast<HKEY>(split.rootKey), path ? path : "") == ERROR_SUCCESS;
    FreeRegistryPath(split);
    return deleted;
}

bool RegistryKeyIsGone(RegistryRootCode root, const char* path) {
    HKEY key;
    LONG status = RegOpenKeyExA(RootKey(root), path ? path : "", 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status == ERROR_FILE_NOT_FOUND;
}
