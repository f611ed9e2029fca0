// The path rules of the recursive delete, read as Windows reads a path in each ANSI code page: a
// path that names a whole drive or share is never emptied, and a listed name is joined to a path
// only when it stays one name.
#include "folders_path.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// The lead-byte ranges that GetCPInfo gives for the code pages the removal is tried under.
const LeadBytes Cp936 = {{0x81, 0xFE}};               // simplified Chinese: 0x80 and 0xFF stand alone
// The ranges are inclusive low/high pairs, two pairs here and one for Cp936; the IsLeadByte test
// checks every bound.
const LeadBytes Cp932 = {{0x81, 0x9F, 0xE0, 0xFC}};   // Japanese: 0xA1-0xDF are half-width kana
// With no ranges, no byte leads, so every byte is one character and a 0x5C after a high byte is
// always a separator.
const LeadBytes Cp1252 = {};                          // western: every byte is a character

// Pairs the page's printable number with its lead ranges, so a failing row can say which page it
// was read in.
struct CodePage {
    const char* name;
    const LeadBytes* lead;
};
const CodePage In936 = {"936", &Cp936}, In932 = {"932", &Cp932}, In1252 = {"1252", &Cp1252};

// Walks all 256 byte values, so a range off by one at any bound (0x80/0x81, 0xFE/0xFF, 0x9F/0xA0,
// 0xDF/0xE0, 0xFC/0xFD) fails here.
TEST(IsLeadByte, TheRangesOfEachCodePage) {
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(IsLeadByte(Cp936, byte), b >= 0x81 && b <= 0xFE) << b;
        EXPECT_EQ(IsLeadByte(Cp932, byte), (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) << b;
        EXPECT_FALSE(IsLeadByte(Cp1252, byte)) << b;
    }
}

// A text, what one rule answers for it, and the code page it is read in.
struct RuleCase {
    const char* what;
    const char* text;
    bool answer;
    // A row that gives no page is read under 936; only rows naming In932 or In1252 change it, and
    // some rows reuse one text to show that the answer changes with the page.
    CodePage page = In936;
};
// The page number is printed with the label, so rows that share a label but differ in page can be
// told apart.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.what << " (" << c.page.name << ")"; }

// The texts are as the delete receives them, leading blanks included.

const RuleCase RootCases[] = {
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
    {"a drive and doubled backslashes", "C:\\\\", true},
    {"a share and doubled backslashes", "\\\\server\\share\\\\", true},
    {"doubled backslashes between server and share", "\\\\server\\\\share", true},
    {"a GBK share with a second byte 0x5C, then doubled backslashes", "\\\\server\\\x95\x5C\\\\", true},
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
    {"a folder after doubled backslashes", "\\\\server\\share\\\\Tandril", false},
    {"a folder after a drive's doubled backslashes", "C:\\\\Tandril", false},
    {"a folder on a device path", "\\\\?\\C:\\Tandril", false},
    {"a GBK folder ending in a second byte 0x5C", "C:\\\x95\x5C", false},

    // A byte that leads in one code page stands alone in another, and takes no "\" with it there.
    {"a server named by the euro sign", "\\\\\x80\\share", true},
    {"a server named by the euro sign, with a trailing backslash", "\\\\\x80\\share\\", true},
    {"a folder in a share of a euro-sign server", "\\\\\x80\\share\\Tandril", false},
    {"a server ending in 0xFF", "\\\\srv\xFF\\share", true},
    {"a server named with e-acute", "\\\\caf\xE9\\share", true, In1252},
    {"a folder in a share of an e-acute server", "\\\\caf\xE9\\share\\Tandril", false, In1252},
    {"a share named with e-acute", "\\\\server\\caf\xE9", true, In1252},
    {"a server named in half-width kana", "\\\\\xB1\\share", true, In932},
    {"the same bytes in 936, where 0xB1 takes the backslash", "\\\\\xB1\\share", false},
    {"a Shift-JIS server with a second byte 0x5C", "\\\\\x95\x5C\\share", true, In932},
    {"the same bytes in 1252: a server, then two backslashes before the share", "\\\\\x95\x5C\\share", true, In1252},
};

class RootTable : public testing::TestWithParam<RuleCase> {};

// The answer depends on the page: "\\\\\xB1\\share" is a share under 932, but under 936 the 0xB1
// takes the backslash, leaving a server with no share, which is not refused.
TEST_P(RootTable, RefusesOnlyWholeDrivesAndShares) {
    // The text first passes through SkipBlanks, as the delete receives it, so only blanks are
    // dropped; a leading tab stays, which is why "\tC:" is not refused.
    EXPECT_EQ(IsRefusedRoot(SkipBlanks(GetParam().text), *GetParam().page.lead), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Cases, RootTable, testing::ValuesIn(RootCases));

// Every nonzero byte before a colon counts as a drive, even a byte that leads in the page.
// IsFullyQualified differs here: it rejects "\x81:\\x" under 936 and 932.
TEST(IsRefusedRoot, AnyByteBeforeTheColon) {
    for (const LeadBytes* lead : {&Cp936, &Cp932, &Cp1252}) {
        // The loop starts at 1 because a zero byte would end the text before the colon.
        for (int c = 1; c < 0x100; ++c) {
            // Both the bare drive and the drive root are built for each byte, and both must be
            // refused under each of the three pages.
            const char drive[] = {static_cast<char>(c), ':', 0};
            const char root[] = {static_cast<char>(c), ':', '\\', 0};
            EXPECT_TRUE(IsRefusedRoot(drive, *lead)) << "byte " << c;
            EXPECT_TRUE(IsRefusedRoot(root, *lead)) << "byte " << c;
        }
    }
}

// One SkipBlanks row; the skipped count is compared as an offset into the same path.
struct BlankCase {
    const char* what;
    const char* path;
    size_t skipped;
};
void PrintTo(const BlankCase& c, std::ostream* out) { *out << c.what; }

// Only the blank 0x20 is skipped: a tab and the two-byte blank stop the skip, and blanks after
// other characters are left alone.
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

// A null path gives an empty text rather than a null pointer.
TEST(SkipBlanks, MissingPathIsEmpty) { EXPECT_STREQ(SkipBlanks(nullptr), ""); }

// Only a path that names one place whatever the current directory may be an installation
// directory; the full form of anything else depends on where the program happens to stand.
const RuleCase QualifiedCases[] = {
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

    {"a high byte that stands alone is a drive letter", "\xE9:\\x", true, In1252},
    {"a lead byte takes the colon with it", "\x81:\\x", false, In932},
    {"a euro-sign server and its share", "\\\\\x80\\share", true},
    {"a half-width kana server and its share", "\\\\\xB1\\share", true, In932},
    {"0xB1 takes the separator in 936: a server without share", "\\\\\xB1\\share", false},
    {"an e-acute server and its share", "\\\\\xE9\\share", true, In1252},
};

class QualifiedTable : public testing::TestWithParam<RuleCase> {};

// Unlike RootTable, no SkipBlanks runs here: the text is checked as given, so " C:\\x" is
// unqualified and the nullptr row reaches the function itself.
TEST_P(QualifiedTable, OnlyDrivesAndSharesQualify) {
    // Only a drive letter with a separator, or a server and share, qualify; device forms and the
    // object manager prefix are all rejected, even when they name a drive.
    EXPECT_EQ(IsFullyQualified(GetParam().text, *GetParam().page.lead), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Cases, QualifiedTable, testing::ValuesIn(QualifiedCases));

// A text the code page cannot spell is shown with "?", and such a path is never removed; neither is
// one with "*". A second byte never counts, and no code page has one of either.
const RuleCase WildcardCases[] = {
    {"a plain path", "C:\\Program Files\\OrvellePC\\Tandril", false},
    {"a GBK path", "C:\\\xB3\xCC\xD0\xF2\\\x95\x5C", false},
    {"empty", "", false},
    {"missing", nullptr, false},
    {"a character the code page lacks, shown", "C:\\Games\\C?che", true},
    {"a profile shown with a question mark", "C:\\users\\?ukasz\\Desktop\\Tandril.lnk", true},
    {"a star", "C:\\Tandril\\*", true},
    {"a question mark after a two-byte character", "C:\\\xB1\xED?", true},
    {"a question mark after a byte that leads nowhere in 1252", "C:\\\x95?", true, In1252},
    {"a lead byte at the end", "C:\\\x81", false},
    {"the device form", "\\\\?\\C:\\Tandril", true},
};

class WildcardTable : public testing::TestWithParam<RuleCase> {};

// The device form "\\\\?\\C:\\..." counts as holding a wildcard, so this rule alone keeps such a
// path from removal, whatever the root and qualification rules say.
TEST_P(WildcardTable, AnyQuestionMarkOrStar) {
    // A lead byte at the very end has no second byte to skip, and the rows expect nothing
    // wildcard-like to be read there.
    EXPECT_EQ(HoldsWildcard(GetParam().text, *GetParam().page.lead), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Cases, WildcardTable, testing::ValuesIn(WildcardCases));

// What the ANSI listing may hand out, and whether joining it to a path names that entry alone.
const RuleCase NameCases[] = {
    {"a plain name", "readme.txt", true},
    {"a GBK name", "\xCB\xB5\xC3\xF7.txt", true},
    {"a GBK name whose second byte is 0x5C", "\x81\x5C", true},
    {"a Shift-JIS name whose second byte is 0x5C", "\x95\x5C.txt", true, In932},
    {"a name beginning with a dot", ".hidden", true},
    {"a name beginning with two dots", "..more", true},
    {"a name beginning with a blank", " x", true},
    {"dots inside", "a.b.c", true},
    {"the euro sign", "\x80.txt", true},
    {"western letters", "caf\xE9", true, In1252},
    {"a byte that leads nowhere in 1252", "ab\x81", true, In1252},

    {"empty", "", false},
    {"missing", nullptr, false},
    {"best fit of U+FF3C and U+FF0E in 1252", "x\\..\\..", false, In1252},
    {"best fit of the yen sign in 932", "y\\..\\..", false, In932},
    {"a backslash after a half-width kana", "\xB1\\..", false, In932},
    {"a backslash after a byte that leads only in 936", "\x81\\..", false, In1252},
    {"a Unix name holding backslashes", "x\\..\\..\\..\\keep", false},
    {"a forward slash", "a/b", false},
    {"a lost character", "??.txt", false},
    {"a colon, which names a stream", "a:b", false},
    {"a wildcard", "a*", false},
    {"the other wildcards", "a<b>\"", false},
    {"a bar", "a|b", false},
    {"a control character", "a\tb", false},
    {"one dot", ".", false},
    {"two dots", "..", false},
    {"dots only", "...", false},
    {"a trailing dot, which Windows drops", "plug.", false},
    {"a trailing blank, which Windows drops", "plug ", false},
    {"a lead byte at the end, which would take the separator", "ab\x81", false},
};

class NameTable : public testing::TestWithParam<RuleCase> {};

// A listed name passes only if joining it with one separator names that entry alone: no separator,
// colon, wildcard, control character or dot-only name, and no trailing dot or blank that Windows
// would drop.
TEST_P(NameTable, OneNameUnchanged) {
    // A lead byte at the end fails because it would pair with the separator added at the join; the
    // same bytes "ab\x81" pass under 1252, where 0x81 leads nowhere.
    EXPECT_EQ(IsPlainName(GetParam().text, *GetParam().page.lead), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Cases, NameTable, testing::ValuesIn(NameCases));

// The listed name is kept when IsPlainName accepts it; otherwise the short name is used if it
// passes too; otherwise null, and the entry is left.
TEST(UsableEntryName, TheShortNameWhenTheListedOneIsNoPlainName) {
    EXPECT_STREQ(UsableEntryName("??.txt", "___~1.TXT", Cp936), "___~1.TXT");
    EXPECT_STREQ(UsableEntryName("x\\..\\..", "X___~I5J", Cp1252), "X___~I5J");
    EXPECT_STREQ(UsableEntryName("plug.", "PLUG~1", Cp936), "PLUG~1");
    // "readme.txt" is plain, so it wins over its short name even though both would work.
    EXPECT_STREQ(UsableEntryName("readme.txt", "README.TXT", Cp936), "readme.txt");
    EXPECT_STREQ(UsableEntryName("\xCB\xB5\xC3\xF7.txt", "A~1.TXT", Cp936), "\xCB\xB5\xC3\xF7.txt");
    EXPECT_EQ(UsableEntryName("??.txt", "", Cp936), nullptr) << "no name reaches it: it is left";
    // The short name "Y\\~1" holds a backslash, so under 1252 it fails the same rule as the listed
    // name.
    EXPECT_EQ(UsableEntryName("x\\..", "Y\\~1", Cp1252), nullptr) << "a short name must be plain too";
    // EXPECT_EQ compares the pointer itself; EXPECT_STREQ would be wrong for a null result.
    EXPECT_EQ(UsableEntryName("x\\..", nullptr, Cp1252), nullptr);
}
}  // namespace
