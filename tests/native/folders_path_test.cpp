// The refusals of the recursive delete: a path that names a whole drive or share is never emptied.
#include "folders_path.h"
#include <gtest/gtest.h>
#include <string>

namespace {
struct RootCase {
    const char* what;
    std::string path;   // as the delete receives it, leading blanks included
    bool refused;
};
void PrintTo(const RootCase& c, std::ostream* out) { *out << c.what; }

const RootCase RootCases[] = {
    {"drive", "C:", true},
    {"drive root", "C:\\", true},
    {"lower-case drive", "c:\\", true},
    {"a digit before the colon", "1:", true},
    {"punctuation before the colon", "?:\\", true},
    {"a tab before the colon", "\t:", true},
    {"a high byte before the colon", "\x81:\\", true},
    {"drive after leading blanks", "   C:", true},
    {"drive root after leading blanks", "  D:\\", true},
    {"the root of the current drive", "\\", true},
    {"the root of the current drive after blanks", " \\", true},
    {"share", "\\\\server\\share", true},
    {"share with a trailing backslash", "\\\\server\\share\\", true},
    {"share after blanks", "  \\\\server\\share", true},
    {"a share of GBK names", "\\\\\xB7\xFE\xCE\xF1\xC6\xF7\\\xB9\xB2\xCF\xED", true},
    {"a share whose name ends in a second byte 0x5C", "\\\\server\\\x95\x5C", true},
    {"a share whose name holds a second byte 0x5C", "\\\\server\\\x95\x5Cx", true},
    {"device path of a drive root", "\\\\?\\C:\\", true},
    {"device namespace of a drive root", "\\\\.\\C:\\", true},

    {"empty", "", false},
    {"blanks only", "   ", false},
    {"a folder on a drive", "C:\\Program Files\\OrvellePC\\Tandril", false},
    {"a folder at the top of a drive", "C:\\x", false},
    {"drive-relative folder", "C:x", false},
    {"a tab before the drive stays part of the path", "\tC:", false},
    {"a drive letter alone", "C", false},
    {"relative folder", "Tandril", false},
    {"a folder below the current drive's root", "\\x", false},
    {"server without share", "\\\\server", false},
    {"server with a backslash but no share", "\\\\server\\", false},
    {"a folder in a share", "\\\\server\\share\\Tandril", false},
    {"a folder on a device path", "\\\\?\\C:\\Tandril", false},
    {"a GBK folder ending in a second byte 0x5C", "C:\\\x95\x5C", false},
};

class RootTable : public testing::TestWithParam<RootCase> {};

TEST_P(RootTable, RefusesOnlyWholeDrivesAndShares) {
    EXPECT_EQ(IsRefusedRoot(SkipBlanks(GetParam().path.c_str())), GetParam().refused) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, RootTable, testing::ValuesIn(RootCases));

TEST(IsRefusedRoot, AnyOneByteCharacterBeforeTheColon) {
    for (int c = 1; c < 0x80; ++c) {
        const char drive[] = {static_cast<char>(c), ':', 0};
        const char root[] = {static_cast<char>(c), ':', '\\', 0};
        EXPECT_TRUE(IsRefusedRoot(drive)) << "byte " << c;
        EXPECT_TRUE(IsRefusedRoot(root)) << "byte " << c;
    }
}

struct BlankCase {
    const char* what;
    const char* path;
    size_t skipped;
};
void PrintTo(const BlankCase& c, std::ostream* out) { *out << c.what; }

const BlankCase BlankCases[] = {
    {"leading blanks", "   C:\\x", 3},
    {"no blanks", "C:\\x", 0},
    {"a tab stays", "\tC:\\x", 0},
    {"blanks then a tab", "  \t x", 2},
    {"the ideographic blank stays", "\xA1\xA1x", 0},
    {"only blanks", "  ", 2},
    {"trailing blanks stay", "x  ", 0},
};

class BlankTable : public testing::TestWithParam<BlankCase> {};

TEST_P(BlankTable, SkipsBlanksOnly) {
    EXPECT_EQ(SkipBlanks(GetParam().path), GetParam().path + GetParam().skipped) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankTable, testing::ValuesIn(BlankCases));

TEST(SkipBlanks, MissingPathIsEmpty) { EXPECT_STREQ(SkipBlanks(nullptr), ""); }
}  // namespace
