#include "config_text.h"

const char* SkipControlBytes(const char* text) {
    if (!text) return "";
    while (*text >= 0x01 && *text <= 0x20) ++text;
    return text;
}

namespace {
// Walks a text as it reads after full-width folding, one folded byte at a time, without a copy.
struct FoldedReader {
    const unsigned char* p;
    unsigned char pending;   // the second byte of a pair that stays two bytes

    int Next() {
        if (pending) {
            unsigned char b = pending;
            pending = 0;
            return b;
        }
        unsigned char first = *p;
        if (!first) return 0;
        if (first < 0x80) {
            ++p;
            return first;
        }
        unsigned char second = p[1];
        if (!second) return 0;   // a lead byte right before the end ends the text
        p += 2;
        if (first == 0xA3 && second >= 0xA1 && second <= 0xFE) return second - 0x80;
        if (first == 0xA1 && second == 0xA1) return ' ';
        if (first == 0xA1 && second == 0xAB) return '~';
        if (first == 0xA1 && (second == 0xEE || second == 0xEF)) return '*';
        pending = second;
        return first;
    }
};
}  // namespace

int32_t ToInteger(const char* text) {
    FoldedReader in = {reinterpret_cast<const unsigned char*>(text ? text : ""), 0};
    int c = in.Next();
    while (c == ' ' || (c >= 0x09 && c <= 0x0D)) c = in.Next();
    bool negative = c == '-';
    if (c == '-' || c == '+') c = in.Next();
    uint32_t value = 0;
    for (; c >= '0' && c <= '9'; c = in.Next()) value = value * 10u + static_cast<uint32_t>(c - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}
