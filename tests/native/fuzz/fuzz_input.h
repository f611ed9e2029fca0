// The fuzzer's bytes as the runtime sees a text: a NUL-terminated copy in a heap block of exactly
// that size, so AddressSanitizer reports any read past the terminating NUL.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct FuzzText {
    char* text;
    size_t length;   // up to the first NUL, as the functions see it

    FuzzText(const uint8_t* data, size_t size) : text(static_cast<char*>(malloc(size + 1))) {
        memcpy(text, data, size);
        text[size] = 0;
        length = strlen(text);
    }
    ~FuzzText() { free(text); }
    FuzzText(const FuzzText&) = delete;
    FuzzText& operator=(const FuzzText&) = delete;
};

// A property that does not hold is a fault like any other: abort so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                       \
    do {                                                                            \
        if (!(condition)) {                                                         \
            __builtin_printf("property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            abort();                                                                \
        }                                                                           \
    } while (0)
