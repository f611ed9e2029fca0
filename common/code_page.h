// The system's ANSI code page: its lead bytes, and the one rule by which a text that Windows keeps in
// Unicode (a registry value, a special folder, a listed name, a path) becomes a text of the programs.
// The ANSI calls hand such a text over converted by best fit (a look-alike for a character the code
// page lacks: "â" becomes "a", "₩" becomes "\") and cut at their buffer, without saying so; acting on
// that text would act on another place than the one meant. So such a text is taken from the Unicode
// call, whole, and used only when it converts exactly.
#pragma once
#include "code_page_bytes.h"
#include "text.h"
#include <stddef.h>

// The lead bytes of the system's ANSI code page. False when the code page cannot be read: a path
// must then not be judged at all, rather than by lead bytes guessed.
bool ReadSystemLeadBytes(LeadBytes& lead);

// The ANSI text of `length` UTF-16 units when every character converts exactly (no best fit, no
// default character, and the bytes read back as the same units); nullptr otherwise, and for a
// text with a NUL inside.
OwnedText ExactAnsiText(const wchar_t* text, size_t length);

// Every code page of the ANSI calls takes at most three bytes for one UTF-16 unit (UTF-8 takes
// three for a unit of its own, four for a pair): a buffer of this many bytes a unit, and one for the
// NUL, never cuts a conversion.
const size_t BytesPerUnit = 3;

// ExactAnsiText into a buffer of the caller's, of `capacity` bytes: the number of bytes written
// before their NUL, or -1 (and the empty text) when the text does not convert exactly or does not fit.
int ExactAnsiInto(const wchar_t* text, size_t length, char* ansi, size_t capacity);

// The text as the user may be shown it: each character the code page cannot spell exactly is "?".
OwnedText ShownAnsiText(const wchar_t* text, size_t length);

// A path (or any text) that Windows handed over in Unicode, as the programs may use it: its exact
// ANSI text; else the exact ANSI text of its short form (which only an existing path has), when that
// is seen to reach the same file or directory as the path; else its shown text, whose "?" no removal
// ever takes. Leading blanks, which the removal skips, stay in front of the short form.
OwnedText SystemPathText(const wchar_t* path, size_t length);

// The UTF-16 form of an ANSI text, for a Unicode call, when the two convert into each other
// exactly; nullptr otherwise. A block the caller frees.
wchar_t* ExactWideText(const char* text);

// The number of UTF-16 units before the first NUL, never more than `capacity`.
size_t WideLength(const wchar_t* text, size_t capacity);

// A text that a Windows call writes into a buffer it is given, taken whole: `call(buffer, capacity)`
// returns the units written without the NUL, 0 on failure, or, when the text does not fit, the
// capacity it needs (or the whole capacity, cut). The call is repeated with a larger buffer until
// the text fits. nullptr on failure; `length` is then 0.
typedef unsigned long (*WideTextCall)(wchar_t* buffer, unsigned long capacity);
wchar_t* WholeWideText(WideTextCall call, size_t& length);
