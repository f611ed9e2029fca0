// Text blocks: every text an operation hands out is a heap block that the caller owns and gives
// back with FreeBlock after its last use. A missing text (nullptr) and an empty text are the same.
#pragma once
#include <stddef.h>

typedef char* OwnedText;   // a block from AllocBlock that the holder must FreeBlock

// A new block from the process heap; raises the runtime fault when the heap has no room.
void* AllocBlock(size_t size);
// Gives a block back. A missing block and a text among the program's constants are ignored.
void FreeBlock(void* block);

// Plain concatenation: nothing is added or removed at the seam.
OwnedText JoinText(const char* first, const char* second);
OwnedText CopyText(const char* text);
// A copy of the first `length` bytes, stopping early at a NUL.
OwnedText CopyBytes(const char* bytes, size_t length);

bool TextIsEmpty(const char* text);
bool TextEquals(const char* a, const char* b);   // byte for byte; missing equals empty
size_t TextLength(const char* text);

// A fixed buffer that text is appended to without any allocation (for the runtime fault, whose
// cause may be a heap with no room). Text that does not fit is cut off; the buffer stays terminated.
struct BoundedText { char* buffer; size_t capacity; size_t length; };
void AppendText(BoundedText& into, const char* text);
// Writes the decimal form of a value into `digits` (24 bytes) and returns it.
const char* FormatDecimal(char* digits, unsigned long long value);
