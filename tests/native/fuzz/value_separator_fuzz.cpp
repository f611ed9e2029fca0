// FindValueSeparator on any bytes. Beside memory safety: the key path, a backslash and the value
// name give the path back; the separator is a backslash that starts a character (never the second
// byte of a pair, whatever byte comes before it); no backslash that starts a character follows it.
#include "fuzz_input.h"
#include "registry_path.h"
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzText input(data, size);
    int separator = FindValueSeparator(input.text);
    FUZZ_CHECK(separator >= -1 && separator < static_cast<long>(input.length));

    std::string path(input.text, input.length);
    std::string key = separator < 0 ? "" : path.substr(0, separator);
    std::string value = path.substr(separator + 1);
    FUZZ_CHECK((separator < 0 ? value : key + "\\" + value) == path);

    // Where each character starts: a byte of 0x80 or above takes the next byte with it.
    std::vector<bool> starts(input.length, false);
    for (size_t i = 0; i < input.length; ++i) {
        starts[i] = true;
        if (static_cast<unsigned char>(path[i]) >= 0x80) ++i;
    }
    if (separator >= 0) FUZZ_CHECK(path[separator] == '\\' && starts[separator]);
    for (size_t i = separator + 1; i < input.length; ++i) FUZZ_CHECK(!(starts[i] && path[i] == '\\'));
    return 0;
}
