// Where a registry path splits into key path and value name: at its last single-byte backslash,
// with every byte of 0x80 or above taken as the first byte of a two-byte character.
#include "registry_path.h"
#include <gtest/gtest.h>
#include <string>

namespace {
struct SplitCase {
    const char* what;
    std::string path;
    int separator;
};
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.what; }

const SplitCase SplitCases[] = {
    {"the uninstall entry's value", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\morvek_vun\\RunPath", 62},
    {"no backslash: a value of the root key", "RunPath", -1},
    {"empty", "", -1},
    {"a trailing backslash: the key's unnamed value", "Software\\Key\\", 12},
    {"a leading backslash only", "\\Value", 0},
    {"two backslashes in a row", "a\\\\", 2},
    {"a second byte 0x5C in the last component", "Software\\\x95\x5C", 8},
    {"a second byte 0x5C at the end after a key", "Key\\\xB1\x5C\xD6\xD0", 3},
    {"0x80 as a first byte", "Key\\\x80\x5C", 3},
    {"0xFF as a first byte", "Key\\\xFF\x5C", 3},
    {"a lead byte swallows a backslash, the next one counts", "x\x81\\\\", 3},
    {"a lead byte right before the end", "Key\\a\x81", 3},
    {"a lead byte right before the end, nothing before", "a\x81", -1},
};

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, FindsTheLastSingleByteBackslash) {
    EXPECT_EQ(FindValueSeparator(GetParam().path.c_str()), GetParam().separator) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTable, testing::ValuesIn(SplitCases));

TEST(FindValueSeparator, MissingPathHasNone) { EXPECT_EQ(FindValueSeparator(nullptr), -1); }

// Not only the lead bytes of code page 936: every byte from 0x80 to 0xFF takes the byte after it.
TEST(FindValueSeparator, EveryHighByteStartsAPair) {
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const char path[] = {'K', '\\', static_cast<char>(lead), '\\', 0};
        EXPECT_EQ(FindValueSeparator(path), 1) << "lead byte " << lead;
    }
}

// The scan ends at a lead byte whose pair would be the terminating NUL; it never reads past it.
TEST(FindValueSeparator, StopsAtTheEndAfterALeadByte) {
    const char buffer[] = {'a', '\x81', 0, '\\', 'x', 0};
    EXPECT_EQ(FindValueSeparator(buffer), -1);
}
}  // namespace
