// Reading the product's window handle out of "win.lock": full-width forms fold to ASCII, then a
// decimal number is read in 32-bit arithmetic that wraps.
#include "config_text.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// One row of the ToInteger table: a label that names the row in gtest output and failure messages,
// the text handed over, and the 32-bit value expected back.
struct NumberCase {
    const char* what;
    std::string text;
    // The expected value is an int32_t, so a text above 2^31 is expected wrapped: "4294967295"
    // comes back as -1 and "2147483648" as INT32_MIN.
    int32_t value;
};
// gtest prints a parameter through a PrintTo it finds by argument-dependent lookup in this
// namespace; printing only the label keeps raw text bytes out of the output.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.what; }

// Worked number for the long row: 99999999999 - 23 × 4294967296 = 99999999999 - 98784247808 =
// 1215752191, the value expected after wrapping modulo 2^32.
const NumberCase NumberCases[] = {
    {"letters only", "handle", 0},
    {"empty", "", 0},
    {"two blanks, digits, letters", "  123abc", 123},
    {"white space 0x09 to 0x0D", "\t\n\v\f\r 9", 9},
    {"a control byte is not white space", "\x01" "5", 0},
    {"full-width digits", "\xA3\xB1\xA3\xB2\xA3\xB3", 123},
    {"full-width minus and five", "\xA3\xAD\xA3\xB5", -5},
    {"full-width plus", "\xA3\xAB" "7", 7},
    {"ASCII sign, full-width digit", "-\xA3\xB1", -1},
    {"ASCII and full-width digits mixed", "1\xA3\xB2" "3", 123},
    {"ideographic blank 0xA1A1 is white space", "\xA1\xA1" "42", 42},
    {"ideographic blank ends the digits", "\xA3\xB1\xA1\xA1\xA3\xB2", 1},
    {"0xA1AB folds to a tilde, not a digit", "\xA1\xAB" "5", 0},
    {"0xA1EE folds to an asterisk", "4\xA1\xEE" "5", 4},
    {"two signs", "+-5", 0},
    {"a blank after the sign", "- 5", 0},
    {"hexadecimal is not read", "0x1F", 0},
    {"2^32 + 1 wraps to 1", "4294967297", 1},
    {"-1", "-1", -1},
    {"2^32 - 1 is the same handle as -1", "4294967295", -1},
    {"2^31 wraps to the lowest value", "2147483648", INT32_MIN},
    {"the lowest value", "-2147483648", INT32_MIN},
    {"a long number wraps modulo 2^32", "99999999999", 1215752191},
    {"a lead byte right before the end", "12\xA3", 12},
    {"a lone lead byte", "\xA3", 0},
    {"the second byte of a pair is never a digit", "\x81" "5", 0},
    {"a pair after digits ends them", "7\x81" "5", 7},
    {"a Chinese character ends the digits", "12\xD6\xD0" "3", 12},
    {"0xA3 with a second byte below 0xA1 stays two bytes", "\xA3\xA0" "5", 0},
};

class ToIntegerTable : public testing::TestWithParam<NumberCase> {};

TEST_P(ToIntegerTable, ReadsTheHandle) {
    // The streamed label adds the row's description to a failure, beside gtest's own index-based
    // test name.
    EXPECT_EQ(ToInteger(GetParam().text.c_str()), GetParam().value) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ToIntegerTable, testing::ValuesIn(NumberCases));

// A null text is expected to read as 0, the same result as the empty text.
TEST(ToInteger, MissingTextIsZero) { EXPECT_EQ(ToInteger(nullptr), 0); }

// Checks all ten digits, including those no table row covers; each uses lead byte 0xA3, as the
// table's rows for 1, 2, 3 and 5 do.
TEST(ToInteger, EveryFullWidthDigitFoldsToItsDigit) {
    for (int digit = 0; digit <= 9; ++digit) {
        // The second byte is 0xB0 plus the digit, and the closing 0 ends the text right after the
        // pair.
        const char text[] = {'\xA3', static_cast<char>(0xB0 + digit), 0};
        EXPECT_EQ(ToInteger(text), digit);
    }
}

// One SkipControlBytes row: the label, the text, and how many leading bytes the function is
// expected to pass over.
struct SkipCase {
    const char* what;
    const char* text;
    size_t skipped;
};
void PrintTo(const SkipCase& c, std::ostream* out) { *out << c.what; }

// The rows fix both ends of the skipped range: 0x01, 0x1F, tab, CR, LF and blank are skipped,
// while 0x21, 0x7F, 0x80 and the two-byte blank are not, so a two-byte name after the blanks stays
// whole.
const SkipCase SkipCases[] = {
    {"blanks, tabs and control bytes", "\x01\x1F \t\r\nabc", 6},
    {"nothing to skip", "abc", 0},
    {"0x21 is not skipped", "!x", 0},
    {"0x7F is not skipped", "\x7Fx", 0},
    {"a byte of 0x80 or above is never skipped", "\x80x", 0},
    {"the ideographic blank is not skipped", "\xA1\xA1x", 0},
    {"blanks before a Chinese name", "  \xB4\xAB\xB5\xDD", 2},
    {"only blanks", "   ", 3},
    {"empty", "", 0},
};

class SkipControlBytesTable : public testing::TestWithParam<SkipCase> {};

TEST_P(SkipControlBytesTable, SkipsTheLeadingBytes) {
    // Pointers are compared, so the function must return a position inside the text it was given,
    // offset by exactly the skipped count.
    EXPECT_EQ(SkipControlBytes(GetParam().text), GetParam().text + GetParam().skipped) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipControlBytesTable, testing::ValuesIn(SkipCases));

// A null text yields an empty text rather than a null pointer; EXPECT_STREQ reads it as such.
TEST(SkipControlBytes, MissingTextIsEmpty) { EXPECT_STREQ(SkipControlBytes(nullptr), ""); }
}  // namespace
