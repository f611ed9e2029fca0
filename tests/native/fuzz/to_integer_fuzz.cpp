// ToInteger on any bytes. Two properties beside memory safety:
// - on a text of ASCII bytes only, it reads like the plain description of the reading (white
//   space, one sign, digits, wrapping modulo 2^32);
// - writing that ASCII text in its full-width forms (a printable byte b as 0xA3, b + 0x80; the blank
//   as the ideographic blank 0xA1 0xA1) does not change the number.
#include "config_text.h"
#include "fuzz_input.h"
#include <string>

namespace {
int32_t PlainReading(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= 0x09 && *p <= 0x0D)) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10u + (*p++ - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::string FullWidth(const char* ascii) {
    std::string wide;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(ascii); *p; ++p) {
        if (*p == ' ') {
            wide += "\xA1\xA1";
        } else if (*p >= 0x21 && *p <= 0x7E) {
            wide += '\xA3';
            wide += static_cast<char>(*p + 0x80);
        } else {
            wide += static_cast<char>(*p);   // control bytes have no full-width form
        }
    }
    return wide;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzText input(data, size);
    int32_t value = ToInteger(input.text);

    bool ascii = true;
    for (size_t i = 0; i < input.length; ++i) ascii = ascii && static_cast<unsigned char>(input.text[i]) < 0x80;
    if (ascii) {
        FUZZ_CHECK(value == PlainReading(input.text));
        std::string wide = FullWidth(input.text);
        FuzzText folded(reinterpret_cast<const uint8_t*>(wide.data()), wide.size());
        FUZZ_CHECK(ToInteger(folded.text) == value);
    }
    return 0;
}
