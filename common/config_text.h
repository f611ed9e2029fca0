// The byte-level rules of configuration texts (the bytes skipped before a name, the number a text
// holds), free of Windows so they can be tested anywhere. Texts are code page 936: a byte of 0x80 or above starts a two-byte character.
#pragma once
#include <stdint.h>

// The text after its leading bytes 0x01 to 0x20 (blanks and control characters).
const char* SkipControlBytes(const char* text);

// Reads a decimal number after folding full-width forms (digits, signs, the ideographic blank)
// to ASCII: white space, one optional sign, digits, in 32-bit arithmetic that wraps. 0 when no
// digit follows.
int32_t ToInteger(const char* text);
