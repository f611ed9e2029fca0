// The path rules of the removal on any bytes, under the lead bytes of code pages 936, 932 and 1252
// (the first input byte picks one), without reading past the NUL. Beside that: the two forms of a
// bare drive root are refused whatever byte stands before the colon; a path made of the text and a
// further component below it is a path the delete may take, and stays fully qualified when the text
// was, and holds a wildcard exactly when the text did; a plain name holds none, and joined to a
// folder names no root.
#include "folders_path.h"
#include "fuzz_input.h"
#include <string>

namespace {
const LeadBytes CodePages[] = {{{0x81, 0xFE}}, {{0x81, 0x9F, 0xE0, 0xFC}}, {}};

// True when the text ends inside a character: a lead byte with nothing after it.
bool EndsInLoneLeadByte(const FuzzText& input, const LeadBytes& lead) {
    for (size_t i = 0; i < input.length; ++i) {
        if (IsLeadByte(lead, static_cast<unsigned char>(input.text[i]))) {
            if (i + 1 == input.length) return true;
            ++i;
        }
    }
    return false;
}

void CheckBelow(const FuzzText& input, const LeadBytes& lead, bool refused, bool qualified) {
    std::string below = std::string(input.text, input.length) + "\\Tandril";
    FuzzText sub(reinterpret_cast<const uint8_t*>(below.data()), below.size());
    // Below a refused root whose last character is complete, a named folder is no root.
    if (refused) FUZZ_CHECK(!IsRefusedRoot(sub.text, lead));
    if (qualified) FUZZ_CHECK(IsFullyQualified(sub.text, lead));
    // A component of plain letters below a text changes nothing about its wildcards.
    FUZZ_CHECK(HoldsWildcard(sub.text, lead) == HoldsWildcard(input.text, lead));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    const LeadBytes& lead = CodePages[data[0] % 3];
    FuzzText input(data + 1, size - 1);
    bool refused = IsRefusedRoot(input.text, lead);
    bool qualified = IsFullyQualified(input.text, lead);
    bool plain = IsPlainName(input.text, lead);
    HoldsWildcard(input.text, lead);

    unsigned char first = input.length ? static_cast<unsigned char>(input.text[0]) : 0;
    if (first) {
        for (const char* tail : {":", ":\\"}) {
            std::string drive = std::string(1, static_cast<char>(first)) + tail;
            FuzzText root(reinterpret_cast<const uint8_t*>(drive.data()), drive.size());
            FUZZ_CHECK(IsRefusedRoot(root.text, lead));
        }
    }
    if (!EndsInLoneLeadByte(input, lead)) CheckBelow(input, lead, refused, qualified);
    if (plain) {
        // A plain name holds no separator of its own, so no path it is joined to can climb.
        std::string joined = "C:\\Tandril\\" + std::string(input.text, input.length);
        FuzzText path(reinterpret_cast<const uint8_t*>(joined.data()), joined.size());
        FUZZ_CHECK(!IsRefusedRoot(path.text, lead));
        FUZZ_CHECK(!HoldsWildcard(path.text, lead));
        FUZZ_CHECK(UsableEntryName(input.text, "", lead) == input.text);
    }
    return 0;
}
