#include "registry.h"
#include "registry_path.h"
#include "code_page.h"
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

namespace {
// The UTF-16 units of a stored text up to its first NUL, never past the stored size: a value
// stored without its terminating NUL still gives exactly its characters.
size_t StoredUnits(const wchar_t* stored, DWORD size) { return WideLength(stored, size / sizeof(wchar_t)); }

// The value's text, expanded for REG_EXPAND_SZ, as SystemPathText takes it; nullptr on failure.
// Read in Unicode and expanded in Unicode: the ANSI calls convert by best fit, and
// ExpandEnvironmentStringsA answers its size query in UTF-16 units, not bytes, so two-byte
// characters would not fit the buffer it asks for and the text would come back cut.
OwnedText ValueText(HKEY key, const wchar_t* valueName) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
        return nullptr;
    // Room for a NUL of our own after the stored bytes, which may have none: the expansion takes a
    // terminated text.
    DWORD room = size + sizeof(wchar_t);
    wchar_t* stored = room > size ? reinterpret_cast<wchar_t*>(TryBlock(room)) : nullptr;
    DWORD got = size;
    OwnedText text = nullptr;
    if (stored && RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &got) == ERROR_SUCCESS) {
        size_t units = StoredUnits(stored, got);
        stored[units] = 0;
        if (type == REG_SZ) {
            text = SystemPathText(stored, units);
        } else {
            DWORD n = ExpandEnvironmentStringsW(stored, nullptr, 0);
            wchar_t* expanded = n ? reinterpret_cast<wchar_t*>(TryBlock(n * sizeof(wchar_t))) : nullptr;
            // The answer counts the terminating NUL; one that asks for more than the buffer held
            // says the text did not fit, and a cut text is no text.
            DWORD m = expanded ? ExpandEnvironmentStringsW(stored, expanded, n) : 0;
            if (m && m <= n) text = SystemPathText(expanded, WideLength(expanded, m));
            FreeBlock(expanded);
        }
    }
    FreeBlock(stored);
    return text;
}
}  // namespace

OwnedText ReadRegistryText(RegistryRootCode root, const char* path, const char* fallback) {
    RegistryPath split = SplitRegistryPath(root, path);
    wchar_t* valueName = ExactWideText(split.valueName);
    HKEY key;
    OwnedText result = nullptr;
    if (valueName && RegOpenKeyExA(static_cast<HKEY>(split.rootKey), split.keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        result = ValueText(key, valueName);
        RegCloseKey(key);
    }
    FreeBlock(valueName);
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
