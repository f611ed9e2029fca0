// The runtime's registry, file, folder, configuration and window operations, one per run, for
// the tests to call under Wine. Every text argument is written "x" followed by its bytes in hex
// (so "x" alone is the empty text, and no quoting or code-page conversion can change a byte);
// an argument left off is an omitted one. Results are printed as "key=value" lines, texts in hex.
// A first argument "nocodepage" makes every GetCPInfo of the run fail, as on a system whose code
// page cannot be read, and prints unreadable=1 once that is so; the operation follows it.
//   regread ROOT PATH [DEFAULT]          ReadRegistryText                       text=
//   regdelete ROOT PATH                  DeleteRegistryItem                     result=
//   regset ROOT KEY NAME TYPE DATA       writes a value as an installer would (DATA's exact bytes)
//   regquery ROOT KEY NAME               whether the key and the value exist    key= value=
//   folder CODE                          GetSpecialFolder                       text=
//   open NAME [MODE [SHARE]]             OpenDataFile                           number=
//   share NAME HMODE HSHARE (PMODE PSHARE)...   one holder open, then each probe opened and closed
//                                        (HMODE "-" omits mode and share)       holder= probe=
//   closes FIRST SECOND                  two exclusive opens; closes the first twice and 0 and an
//                                        unknown number; then tries both names again
//   hold NAME                            OpenDataFile(NAME, 5, 4), then reads standard input: a
//                                        line "close" calls CloseDataFile; its end ends the run
//   spawn NAME MARKER INHERIT            holds NAME (5, 4), starts this program, which waits for
//                                        MARKER to exist, with or without handle inheritance, ends
//   remove PATH                          RemoveFile                             result=
//   delay MS                             Delay                                  done=1
//   tree PATH                            DeleteDirectoryTree                    result=
//   refused PATH                         IsRefusedTree                          refused=
//   gone PATH                            PathIsGone                             gone=
//   list PATH                            the names FindFirstFileA lists in PATH name= attributes= short=
//   text UNITS                           a text of UTF-16 units (UNITS: their UTF-16LE bytes):
//                                        ExactAnsiText (or "none"), ShownAnsiText, SystemPathText
//                                                                               exact= shown= path=
//   config FILE SECTION ITEM [DEFAULT]   ReadConfigItem                         text=
//   title HANDLE                         ReadWindowTitle, then the heap checked text= heap=
//   close DIR                            RequestProductClose                    sent=
#include "code_page.h"
#include "config.h"
#include "files.h"
#include "folders.h"
#include "product.h"
#include "registry.h"
#include "runtime.h"
#include "text.h"
#include "window.h"
#include <windows.h>

namespace {
const int MaxArguments = 128;
const char* arguments[MaxArguments];
int argumentCount;

// The command line split at blanks, after the program's own name. Arguments never hold blanks.
void SplitCommandLine() {
    static char line[32768];
    const char* p = GetCommandLineA();
    bool quoted = false;
    while (*p && (quoted || *p != ' ')) { if (*p == '"') quoted = !quoted; ++p; }
    lstrcpynA(line, p, sizeof line);
    for (char* q = line; *q && argumentCount < MaxArguments;) {
        while (*q == ' ') *q++ = 0;
        if (!*q) break;
        arguments[argumentCount++] = q;
        while (*q && *q != ' ') ++q;
    }
}

bool Has(int index) { return index < argumentCount; }

// Leaves the first argument out of the rest of the run.
void DropFirstArgument() {
    for (int i = 1; i < argumentCount; ++i) arguments[i - 1] = arguments[i];
    --argumentCount;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The bytes of an "x..." argument in a new block, with their count; nullptr when left off.
OwnedText Bytes(int index, DWORD* count = nullptr) {
    if (!Has(index)) return nullptr;
    const char* hex = arguments[index] + 1;
    DWORD n = static_cast<DWORD>(TextLength(hex) / 2);
    char* block = static_cast<char*>(AllocBlock(n + 2));
    for (DWORD i = 0; i < n; ++i) block[i] = static_cast<char>(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
    // A byte that is no NUL after the data, so that the registry never counts a NUL of its own.
    block[n] = 'X';
    block[n + 1] = 0;
    if (count) *count = n;
    else block[n] = 0;
    return block;
}

int Number(int index) {
    const char* p = Has(index) ? arguments[index] : "0";
    bool negative = *p == '-';
    if (negative) ++p;
    int value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

// The UTF-16 units of an "x..." argument that holds their UTF-16LE bytes, in a new block; `length`
// is their count. A unit that is no NUL follows them, so that a text read past its length shows.
wchar_t* WideUnits(int index, size_t& length) {
    DWORD count = 0;
    OwnedText bytes = Bytes(index, &count);
    length = count / 2;
    wchar_t* units = static_cast<wchar_t*>(AllocBlock((length + 2) * sizeof(wchar_t)));
    for (size_t i = 0; i < length; ++i)
        units[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    units[length] = L'X';
    units[length + 1] = 0;
    FreeBlock(bytes);
    return units;
}

void Print(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(TextLength(text)), &written, nullptr);
}

void PrintNumber(const char* key, long long value) {
    char digits[24];
    Print(key);
    Print("=");
    if (value < 0) Print("-");
    Print(FormatDecimal(digits, static_cast<unsigned long long>(value < 0 ? -value : value)));
    Print("\n");
}

void PrintText(const char* key, const char* text) {
    static const char hex[] = "0123456789abcdef";
    Print(key);
    Print("=x");
    for (const char* p = text ? text : ""; *p; ++p) {
        char pair[3] = {hex[static_cast<unsigned char>(*p) >> 4], hex[*p & 15], 0};
        Print(pair);
    }
    Print("\n");
}

HKEY RootKey(int root) { return static_cast<HKEY>(RegistryRootKey(root)); }

void RegistrySet() {
    OwnedText key = Bytes(2), name = Bytes(3);
    DWORD size = 0;
    OwnedText data = Bytes(5, &size);
    HKEY opened;
    LONG status = RegCreateKeyExA(RootKey(Number(1)), key, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExA(opened, name, 0, static_cast<DWORD>(Number(4)), reinterpret_cast<BYTE*>(data), size);
        RegCloseKey(opened);
    }
    PrintNumber("status", status);
    FreeBlock(key);
    FreeBlock(name);
    FreeBlock(data);
}

void RegistryQuery() {
    OwnedText key = Bytes(2), name = Bytes(3);
    HKEY opened;
    bool keyFound = RegOpenKeyExA(RootKey(Number(1)), key, 0, KEY_READ, &opened) == ERROR_SUCCESS;
    bool valueFound = false;
    if (keyFound) {
        valueFound = RegQueryValueExA(opened, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(opened);
    }
    PrintNumber("key", keyFound);
    PrintNumber("value", valueFound);
    FreeBlock(key);
    FreeBlock(name);
}

void ShareProbes() {
    OwnedText name = Bytes(1);
    bool omitted = !lstrcmpA(arguments[2], "-");
    FileNumber holder = omitted ? OpenDataFile(name) : OpenDataFile(name, Number(2), Number(3));
    PrintNumber("holder", holder);
    for (int i = omitted ? 3 : 4; Has(i + 1); i += 2) {
        FileNumber probe = OpenDataFile(name, Number(i), Number(i + 1));
        Print("probe=");
        Print(arguments[i]);
        Print(",");
        Print(arguments[i + 1]);
        Print(probe ? ",1\n" : ",0\n");
        CloseDataFile(probe);
    }
    FreeBlock(name);
}

void CloseTwice() {
    OwnedText first = Bytes(1), second = Bytes(2);
    FileNumber a = OpenDataFile(first, 5, 4), b = OpenDataFile(second, 5, 4);
    PrintNumber("first", a);
    PrintNumber("second", b);
    PrintNumber("first_again", OpenDataFile(first, 5, 4));
    CloseDataFile(a);
    CloseDataFile(a);
    CloseDataFile(0);
    CloseDataFile(a + b + 1000);
    FileNumber c = OpenDataFile(first, 5, 4);
    FileNumber d = OpenDataFile(second, 5, 4);
    PrintNumber("first_after_close", c);
    PrintNumber("second_after_close", d);
    PrintNumber("distinct", a != b && c != b);
    FreeBlock(first);
    FreeBlock(second);
}

void Hold() {
    OwnedText name = Bytes(1);
    FileNumber number = OpenDataFile(name, 5, 4);
    FreeBlock(name);
    PrintNumber("number", number);
    char line[64];
    int n = 0;
    char c;
    DWORD got;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1) {
        if (c != '\n') {
            if (n < 63) line[n++] = c;
            continue;
        }
        line[n] = 0;
        n = 0;
        if (!lstrcmpA(line, "close")) {
            CloseDataFile(number);
            PrintNumber("closed", 1);
        }
    }
}

const char* const ChildMarker = "OPSDRIVER_WAIT_FOR";

// The child of "spawn": started without arguments, it learns from its environment what to wait for.
bool RunAsChild() {
    char marker[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(ChildMarker, marker, sizeof marker);
    if (!n || n >= sizeof marker) return false;
    SetEnvironmentVariableA(ChildMarker, nullptr);
    for (int waited = 0; waited < 120000 && GetFileAttributesA(marker) == INVALID_FILE_ATTRIBUTES; waited += 100)
        Sleep(100);
    return true;
}

void Spawn() {
    OwnedText name = Bytes(1), marker = Bytes(2);
    bool inherit = Number(3) != 0;
    PrintNumber("number", OpenDataFile(name, 5, 4));
    SetEnvironmentVariableA(ChildMarker, marker);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    bool started;
    if (inherit) {
        // The way the launcher must never start the worker: every inheritable handle goes along.
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        started = CreateProcessA(self, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
        if (started) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    } else {
        started = RunProgram(self, false);
    }
    PrintNumber("started", started);
    FreeBlock(name);
    FreeBlock(marker);
}

void List() {
    OwnedText folder = Bytes(1);
    OwnedText pattern = JoinText(folder, "\\*.*");
    WIN32_FIND_DATAA found;
    HANDLE listing = FindFirstFileA(pattern, &found);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            PrintText("name", found.cFileName);
            PrintNumber("attributes", found.dwFileAttributes);
            PrintText("short", found.cAlternateFileName);
        } while (FindNextFileA(listing, &found));
        FindClose(listing);
    }
    FreeBlock(pattern);
    FreeBlock(folder);
}

// The stand-in for kernel32's GetCPInfo: the code page cannot be read.
BOOL WINAPI UnreadableCodePage(UINT, LPCPINFO) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Points every entry of this program's own import address table that holds kernel32's GetCPInfo
// at the stand-in, so that the runtime linked into it can no longer read the code page. True when
// one was found.
bool MakeCodePageUnreadable() {
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    ULONG_PTR real = reinterpret_cast<ULONG_PTR>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetCPInfo"));
    const IMAGE_NT_HEADERS* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    bool patched = false;
    auto* module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports);
    for (; real && module->Name; ++module) {
        for (auto* slot = reinterpret_cast<ULONG_PTR*>(base + module->FirstThunk); *slot; ++slot) {
            if (*slot != real) continue;
            DWORD protection;
            VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
            *slot = reinterpret_cast<ULONG_PTR>(UnreadableCodePage);
            VirtualProtect(slot, sizeof *slot, protection, &protection);
            patched = true;
        }
    }
    return patched;
}

// An operation on the path in the first argument, and its result.
void PrintPathResult(const char* key, bool (*operation)(const char*)) {
    OwnedText path = Bytes(1);
    PrintNumber(key, operation(path));
    FreeBlock(path);
}

void PrintOwned(const char* key, OwnedText text) {
    PrintText(key, text);
    FreeBlock(text);
}

// The three forms of one text that Windows keeps in Unicode.
void Texts() {
    size_t length;
    wchar_t* units = WideUnits(1, length);
    OwnedText exact = ExactAnsiText(units, length);
    if (exact) PrintText("exact", exact);
    else Print("exact=none\n");
    FreeBlock(exact);
    PrintOwned("shown", ShownAnsiText(units, length));
    PrintOwned("path", SystemPathText(units, length));
    FreeBlock(units);
}

void Run() {
    const char* op = Has(0) ? arguments[0] : "";
    if (!lstrcmpA(op, "regread")) {
        OwnedText path = Bytes(2), fallback = Bytes(3);
        PrintOwned("text", Has(3) ? ReadRegistryText(Number(1), path, fallback) : ReadRegistryText(Number(1), path));
        FreeBlock(path);
        FreeBlock(fallback);
    } else if (!lstrcmpA(op, "regdelete")) {
        OwnedText path = Bytes(2);
        PrintNumber("result", DeleteRegistryItem(Number(1), path));
        FreeBlock(path);
    } else if (!lstrcmpA(op, "regset")) {
        RegistrySet();
    } else if (!lstrcmpA(op, "regquery")) {
        RegistryQuery();
    } else if (!lstrcmpA(op, "folder")) {
        PrintOwned("text", GetSpecialFolder(Number(1)));
    } else if (!lstrcmpA(op, "open")) {
        OwnedText name = Bytes(1);
        FileNumber number = !Has(2) ? OpenDataFile(name) : !Has(3) ? OpenDataFile(name, Number(2))
                                                                   : OpenDataFile(name, Number(2), Number(3));
        PrintNumber("number", number);
        FreeBlock(name);
    } else if (!lstrcmpA(op, "share")) {
        ShareProbes();
    } else if (!lstrcmpA(op, "closes")) {
        CloseTwice();
    } else if (!lstrcmpA(op, "hold")) {
        Hold();
    } else if (!lstrcmpA(op, "spawn")) {
        Spawn();
    } else if (!lstrcmpA(op, "remove")) {
        PrintPathResult("result", RemoveFile);
    } else if (!lstrcmpA(op, "delay")) {
        Delay(Number(1));
        PrintNumber("done", 1);
    } else if (!lstrcmpA(op, "tree")) {
        PrintPathResult("result", DeleteDirectoryTree);
    } else if (!lstrcmpA(op, "refused")) {
        PrintPathResult("refused", IsRefusedTree);
    } else if (!lstrcmpA(op, "gone")) {
        PrintPathResult("gone", PathIsGone);
    } else if (!lstrcmpA(op, "list")) {
        List();
    } else if (!lstrcmpA(op, "text")) {
        Texts();
    } else if (!lstrcmpA(op, "config")) {
        OwnedText file = Bytes(1), section = Bytes(2), item = Bytes(3), fallback = Bytes(4);
        PrintOwned("text", Has(4) ? ReadConfigItem(file, section, item, fallback) : ReadConfigItem(file, section, item));
        FreeBlock(file);
        FreeBlock(section);
        FreeBlock(item);
        FreeBlock(fallback);
    } else if (!lstrcmpA(op, "title")) {
        PrintOwned("text", ReadWindowTitle(Number(1)));
        // A write outside the title's block shows here, after the block has gone back.
        PrintNumber("heap", HeapValidate(GetProcessHeap(), 0, nullptr) != 0);
    } else if (!lstrcmpA(op, "close")) {
        PrintPathResult("sent", RequestProductClose);
    } else {
        Print("unknown=1\n");
    }
}
}  // namespace

int ProgramEntry() {
    InitRuntime();
    if (RunAsChild()) return 0;
    SplitCommandLine();
    if (Has(0) && !lstrcmpA(arguments[0], "nocodepage")) {
        DropFirstArgument();
        if (MakeCodePageUnreadable()) PrintNumber("unreadable", 1);
    }
    Run();
    return 0;
}
