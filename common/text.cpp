/*
 * Hands out heap blocks for texts and takes them back, skipping any block inside the executable's
 * image so constant texts may reach FreeBlock. Copy and join treat nullptr as empty and always
 * terminate their result. AppendText and FormatDecimal write only into caller buffers, so
 * AllocBlock can build its failure message without the heap.
 */
#include "text.h"
#include "runtime.h"
#include <windows.h>

// The image's own bounds, so that FreeBlock can tell a constant text from a heap block.
static bool InsideImage(const void* p) {
    const char* base = reinterpret_cast<const char*>(GetModuleHandleA(nullptr));
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const char* q = static_cast<const char*>(p);
    return q >= base && q < base + nt->OptionalHeader.SizeOfImage;
}

void* AllocBlock(size_t size) {
    void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
    if (!block) {
        // Built on the stack: the heap that just refused cannot be asked for the message.
        char number[24], message[64];
        BoundedText text = {message, sizeof message, 0};
        AppendText(text, "分配 ");
        AppendText(text, FormatDecimal(number, size));
        AppendText(text, " 字节内存失败!");
        // ReportRuntimeError does not return, so the return below only ever hands out a block.
        ReportRuntimeError(message, 0);
    }
    return block;
}

void FreeBlock(void* block) {
    if (!block || InsideImage(block)) return;
    HeapFree(GetProcessHeap(), 0, block);
}

size_t TextLength(const char* text) {
    size_t n = 0;
    if (text) while (text[n]) ++n;
    return n;
}

bool TextIsEmpty(const char* text) { return !text || !*text; }

bool TextEquals(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    while (*a && *a == *b) { ++a; ++b; }
    return *a == *b;
}

OwnedText CopyBytes(const char* bytes, size_t length) {
    size_t n = 0;
    // Stops at the first NUL: CopyBytes("ab", 5) copies two bytes and a terminator.
    if (bytes) while (n < length && bytes[n]) ++n;
    char* block = static_cast<char*>(AllocBlock(n + 1));
    for (size_t i = 0; i < n; ++i) block[i] = bytes[i];
    block[n] = 0;
    return block;
}

OwnedText CopyText(const char* text) { return CopyBytes(text, TextLength(text)); }

OwnedText JoinText(const char* first, const char* second) {
    size_t a = TextLength(first), b = TextLength(second);
    char* block = static_cast<char*>(AllocBlock(a + b + 1));
    for (size_t i = 0; i < a; ++i) block[i] = first[i];
    for (size_t i = 0; i < b; ++i) block[a + i] = second[i];
    block[a + b] = 0;
    return block;
}

void AppendText(BoundedText& into, const char* text) {
    if (!into.capacity) return;
    // The loop keeps one byte free for the terminator: a 64-byte buffer takes at most 63 bytes.
    for (; text && *text && into.length + 1 < into.capacity; ++text) into.buffer[into.length++] = *text;
    into.buffer[into.length] = 0;
}

const char* FormatDecimal(char* digits, unsigned long long value) {
    char* p = digits + 23;
    *p = 0;
    // Fills backward from the terminator at byte 23; the do-while writes "0" for zero, and the
    // largest value's 20 digits fit.
    do { *--p = char('0' + value % 10); value /= 10; } while (value);
    return p;
}
