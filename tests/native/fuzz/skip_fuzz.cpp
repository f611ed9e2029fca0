// SkipControlBytes and SkipBlanks on any bytes: the result lies within the text (its NUL at the
// latest), everything before it is of the skipped kind, and the byte it points at is not.
#include "config_text.h"
#include "folders_path.h"
#include "fuzz_input.h"

namespace {
bool IsControl(char c) { return c >= 0x01 && c <= 0x20; }
bool IsBlank(char c) { return c == ' '; }

void CheckSkip(const FuzzText& input, const char* rest, bool (*skipped)(char)) {
    FUZZ_CHECK(rest >= input.text && rest <= input.text + input.length);
    for (const char* p = input.text; p < rest; ++p) FUZZ_CHECK(skipped(*p));
    FUZZ_CHECK(!skipped(*rest));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzText input(data, size);
    CheckSkip(input, SkipControlBytes(input.text), IsControl);
    CheckSkip(input, SkipBlanks(input.text), IsBlank);
    return 0;
}
