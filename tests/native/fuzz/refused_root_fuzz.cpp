// IsRefusedRoot and IsFullyQualified on any bytes, without reading past the NUL. Beside that, the
// two forms of a bare drive root are refused whatever one-byte character stands before the colon,
// a path made of the text and a further component below it is a path the delete may take, and a
// component added below a fully qualified path leaves it fully qualified.
#include "folders_path.h"
#include "fuzz_input.h"
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzText input(data, size);
    bool refused = IsRefusedRoot(input.text);
    bool qualified = IsFullyQualified(input.text);

    unsigned char first = input.length ? static_cast<unsigned char>(input.text[0]) : 0;
    if (first && first < 0x80) {
        for (const char* tail : {":", ":\\"}) {
            std::string drive = std::string(1, static_cast<char>(first)) + tail;
            FuzzText root(reinterpret_cast<const uint8_t*>(drive.data()), drive.size());
            FUZZ_CHECK(IsRefusedRoot(root.text));
        }
    }

    // Below a refused root whose last character is complete, a named folder is no root.
    bool ends_in_lone_lead = false;
    for (size_t i = 0; i < input.length; ++i) {
        if (static_cast<unsigned char>(input.text[i]) >= 0x80) {
            if (i + 1 == input.length) ends_in_lone_lead = true;
            ++i;
        }
    }
    if (refused && !ends_in_lone_lead) {
        std::string below = std::string(input.text, input.length) + "\\Tandril";
        FuzzText sub(reinterpret_cast<const uint8_t*>(below.data()), below.size());
        FUZZ_CHECK(!IsRefusedRoot(sub.text));
    }
    if (qualified && !ends_in_lone_lead) {
        std::string below = std::string(input.text, input.length) + "\\Tandril";
        FuzzText sub(reinterpret_cast<const uint8_t*>(below.data()), below.size());
        FUZZ_CHECK(IsFullyQualified(sub.text));
    }
    return 0;
}
