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

// Only a path that names one place whatever the current directory may be an installation
// directory; the full form of anything else depends on where the program happens to stand.
struct QualifiedCase {
    const char* what;
    const char* path;
    bool qualified;
};
void PrintTo(const QualifiedCase& c, std::ostream* out) { *out << c.what; }

const QualifiedCase QualifiedCases[] = {
    {"a folder on a drive", "C:\\Program Files\\OrvellePC\\Tandril", true},
    {"a drive root", "C:\\", true},
    {"a doubled separator", "C:\\\\", true},
    {"forward slashes", "C:/Program Files/Tandril", true},
    {"a lower-case drive", "d:\\x", true},
    {"a folder in a share", "\\\\server\\share\\Tandril", true},
    {"a share", "\\\\server\\share", true},
    {"a share in forward slashes", "//server/share/x", true},
    {"a share in mixed separators", "\\/server/share", true},
    {"a server whose name begins with a dot", "\\\\.x\\share", true},
    {"a GBK share whose name holds a second byte 0x5C", "\\\\\xB7\xFE\\\x95\x5C", true},

    {"empty", "", false},
    {"missing", nullptr, false},
    {"a name", "Tandril", false},
    {"the current directory", ".", false},
    {"the parent directory", "..", false},
    {"up three times", "..\\..\\..", false},
    {"drive-relative", "C:Tandril", false},
    {"a drive alone", "C:", false},
    {"the current drive's root", "\\", false},
    {"the current drive's root, then a dot", "\\.", false},
    {"a folder on the current drive", "\\Program Files\\Tandril", false},
    {"a separator before the colon", "\\:\\x", false},
    {"a high byte before the colon", "\x81:\\x", false},
    {"a server without share", "\\\\server", false},
    {"a server and a separator", "\\\\server\\", false},
    {"no server", "\\\\\\share", false},
    {"the device path of a drive", "\\\\?\\C:\\Tandril", false},
    {"the device namespace of a drive", "\\\\.\\C:\\Tandril", false},
    {"the device path in forward slashes", "//?/C:/Tandril", false},
    {"the device root alone", "\\\\?", false},
    {"Wine's device path into the machine's own files", "\\\\?\\unix\\etc", false},
    {"the object manager's path", "\\??\\C:\\Tandril", false},
    {"a leading blank is not skipped here", " C:\\x", false},
};

class QualifiedTable : public testing::TestWithParam<QualifiedCase> {};

TEST_P(QualifiedTable, OnlyDrivesAndSharesQualify) {
    EXPECT_EQ(IsFullyQualified(GetParam().path), GetParam().qualified) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, QualifiedTable, testing::ValuesIn(QualifiedCases));

TEST(UsableEntryName, ShortNameOnlyForNamesTheCodePageLost) {
    EXPECT_STREQ(UsableEntryName("??.txt", "___~1.TXT"), "___~1.TXT");
    EXPECT_STREQ(UsableEntryName("\xB1\xED?", "X~1"), "X~1");
    EXPECT_STREQ(UsableEntryName("??.txt", ""), "??.txt") << "without a short name the listed name is all there is";
    EXPECT_STREQ(UsableEntryName("readme.txt", "README.TXT"), "readme.txt");
    EXPECT_STREQ(UsableEntryName("\xCB\xB5\xC3\xF7.txt", "A~1.TXT"), "\xCB\xB5\xC3\xF7.txt");
}
}  // namespace
