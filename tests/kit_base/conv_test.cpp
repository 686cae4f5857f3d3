// Text operations and number conversions of the kit, with their error numbers.
#include "kit/base/conv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Calls the text helpers and number conversions of conv with literal input and compares the
// returned text, value and recorded error number with fixed expectations. The settings and the
// last error number are shared by the whole module, so SetUp runs conv::Start before each test,
// and a test may then change the separator, the ellipsis or the letter tables freely. The larger
// groups run from tables, and StrToLong and StrToInt share one table so that their differences
// stand side by side. A failed conversion stores a number that a later success leaves standing,
// which is why the loops over conversion tables reset it before each row.
class ConvTest : public ::testing::Test {
 protected:
  void SetUp() override { conv::Start(); }
};

// Used where a result or an argument is meant to be 255 characters long, the length at which
// RealToStr is also seen to cut its text.
const std::string k255(255, 'x');

// SetUp has already called Start, so the separator, the ellipsis, the error number and the error
// text function are spoiled first. Without that the checks on them would pass even if the second
// Start did nothing.
TEST_F(ConvTest, StartSetsTheDefaultsAndTheErrorText) {
  conv::state.Ellipsis = "...";
  conv::state.LineSeparator = '/';
  conv::SetLastError(1002);
  conv::state.ErrorTextProc = nullptr;
  conv::Start();
  EXPECT_EQ(conv::state.LowerLetters.str(), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(conv::state.UpperLetters.str(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(conv::state.LineSeparator, '|');
  EXPECT_EQ(conv::state.Ellipsis.str(), "..");
  EXPECT_EQ(conv::GetLastError(), 0);
  ASSERT_TRUE(conv::state.ErrorTextProc);
}

// Besides the four known codes the rows try the neighbours 1000 and 1005, zero and a negated code,
// which get the general text instead of an empty one.
TEST_F(ConvTest, ErrorTextTable) {
  const struct {
    int16_t code;
    const char* text;
  } cases[] = {
      {1001, "Number to string conversion error"},
      {1002, "String to long conversion error"},
      {1003, "String to real conversion error"},
      {1004, "String to integer conversion error"},
      {0, "Internal String error"},
      {1000, "Internal String error"},
      {1005, "Internal String error"},
      {-1002, "Internal String error"},
  };
  for (const auto& c : cases) EXPECT_EQ(conv::state.ErrorTextProc(c.code).str(), c.text) << c.code;
}

TEST_F(ConvTest, ReplicatePadAndRightPart) {
  EXPECT_EQ(conv::Replicate(0, 'x').str(), "");
  EXPECT_EQ(conv::Replicate(3, '#').str(), "###");
  EXPECT_EQ(conv::Replicate(255, 'x').str(), k255);
  EXPECT_EQ(conv::PadLeft("42", 5, '0').str(), "00042");
  // Text longer than the width loses its right end even when padding on the left: "abcdef" at
  // width 4 gives "abcd", not "cdef".
  EXPECT_EQ(conv::PadLeft("abcdef", 4, '0').str(), "abcd");
  EXPECT_EQ(conv::PadLeft("", 0, '0').str(), "");
  EXPECT_EQ(conv::PadRight("abcdef", 4, ' ').str(), "abcd");
  EXPECT_EQ(conv::PadRight("ab", 4, '.').str(), "ab..");
  EXPECT_EQ(conv::PadRight("", 255, 'x').str(), k255);
  EXPECT_EQ(conv::RightPart(3, "abcdef").str(), "def");
  // A count beyond the length returns the text as it is, without padding.
  EXPECT_EQ(conv::RightPart(9, "abc").str(), "abc");
  EXPECT_EQ(conv::RightPart(0, "abc").str(), "");
}

TEST_F(ConvTest, ScrollViewIsAlwaysWidthCharacters) {
  const char dot = '\xFA';  // the middle dot of the console code page
  // From position 3 four characters remain, so two dots fill up the width of 6.
  EXPECT_EQ(conv::ScrollView("abcdef", 3, 6, dot).str(), "cdef\xFA\xFA");
  EXPECT_EQ(conv::ScrollView("abcdef", 1, 4, dot).str(), "abcd");
  // A start behind the end of the text is allowed and leaves nothing but filler.
  EXPECT_EQ(conv::ScrollView("ab", 5, 3, dot).str(), "\xFA\xFA\xFA");
  EXPECT_EQ(conv::ScrollView("abc", 0, 3, dot).str(), "abc");  // 0 counts as the first position
  EXPECT_EQ(conv::ScrollView("abc", 2, 0, dot).str(), "");
}

TEST_F(ConvTest, FitText) {
  // The cut text and the two-character ellipsis share the width: 8 less 2 leaves the first six
  // characters.
  EXPECT_EQ(conv::FitText('L', "abcdefgh", 8).str(), "abcdef..");  // exactly the width is cut too
  EXPECT_EQ(conv::FitText('l', "abcdefgh", 8).str(), "abcdef..");
  // With 'R' the end of the text is kept and the ellipsis goes in front, here 6 less 2, so "efgh".
  // The 'x' row below is cut the same way.
  EXPECT_EQ(conv::FitText('R', "abcdefgh", 6).str(), "..efgh");
  EXPECT_EQ(conv::FitText('x', "abcdefgh", 3).str(), "..h");
  EXPECT_EQ(conv::FitText('L', "abc", 6).str(), "abc   ");
  EXPECT_EQ(conv::FitText('L', "abc", 0).str(), "");
  EXPECT_EQ(conv::FitText('L', "", 2).str(), "  ");
  // No room for any text beside the ellipsis: the ellipsis, cut to the width.
  EXPECT_EQ(conv::FitText('L', "abc", 2).str(), "..");
  EXPECT_EQ(conv::FitText('R', "abc", 1).str(), ".");
  // A text of 255 characters at width 255 counts as too long as well, so the ellipsis takes the
  // place of its first two characters and the third is the first 'x'.
  EXPECT_EQ(conv::FitText('R', ShortString(k255), 255).view().substr(0, 3), "..x");
}

TEST_F(ConvTest, StripLastPosAndCountChar) {
  // The letter picks where to strip, in either case: B both ends, L left, R right, A everywhere.
  // An unknown letter changes nothing, and the blank between a and b survives stripping of both
  // ends.
  EXPECT_EQ(conv::StripChar('b', ' ', "  a b  ").str(), "a b");
  EXPECT_EQ(conv::StripChar('L', ' ', "  a b  ").str(), "a b  ");
  EXPECT_EQ(conv::StripChar('r', ' ', "  a b  ").str(), "  a b");
  EXPECT_EQ(conv::StripChar('A', '~', "~O~K").str(), "OK");
  EXPECT_EQ(conv::StripChar('x', ' ', " a ").str(), " a ");
  EXPECT_EQ(conv::StripChar('B', ' ', "   ").str(), "");
  // Positions count from 1, which leaves 0 free to mean that the character was not found.
  EXPECT_EQ(conv::LastPos('#', "(###) ###"), 9);
  EXPECT_EQ(conv::LastPos('#', "abc"), 0);
  EXPECT_EQ(conv::LastPos('x', ShortString(k255)), 255);
  EXPECT_EQ(conv::CountChar('#', "(###) ###"), 6);
  EXPECT_EQ(conv::CountChar('x', ShortString(k255)), 255);
}

TEST_F(ConvTest, LinesAndTheirWidth) {
  // The count is the number of separators plus one, so an empty text is one line and a trailing
  // separator opens another, empty line.
  EXPECT_EQ(conv::LineCount(""), 1);
  EXPECT_EQ(conv::LineCount("abc"), 1);
  EXPECT_EQ(conv::LineCount("a|b|"), 3);
  // 255 separators give 256 lines, one more than a byte can hold, so the result must not be
  // narrowed to uint8_t.
  EXPECT_EQ(conv::LineCount(ShortString(std::string(255, '|'))), 256);
  // The tildes are marks and take no width, so "~O~pen" counts as 4.
  EXPECT_EQ(conv::WidestLine("~O~pen|Ab"), 4);
  EXPECT_EQ(conv::WidestLine("abc|"), 3);
  EXPECT_EQ(conv::WidestLine("a|abcde|ab"), 5);
  EXPECT_EQ(conv::WidestLine(""), 0);
  EXPECT_EQ(conv::WidestLine("|"), 0);
  conv::state.LineSeparator = '/';  // the setting, not a fixed bar, splits the lines
  EXPECT_EQ(conv::LineCount("a|b/c"), 2);
  // With '/' as the separator the bar is ordinary text, and "a|b" is the widest line at 3.
  EXPECT_EQ(conv::WidestLine("a|b/c"), 3);
}

// Picture characters such as # take one character of the text, others are copied, and places left
// over show the '_' passed in. Left to right, "12345" fills the first five places of the phone
// picture; right to left, it fills the last five, giving "1-2345" at the end. Surplus text is
// dropped at the far end, so "abcdef" in "##" gives "ab" or "ef". An empty picture returns the
// text unchanged.
TEST_F(ConvTest, MergePicture) {
  const struct {
    const char* text;
    const char* picture;
    bool rtl;
    const char* shown;
  } cases[] = {
      {"12345", "(###) ###-####", false, "(123) 45_-____"},
      {"12345", "(###) ###-####", true, "(___) __1-2345"},
      {"12", "###", false, "12_"},
      {"12", "###", true, "_12"},
      {"abcdef", "##", false, "ab"},
      {"abcdef", "##", true, "ef"},
      {"abcd", "!x*y@z#", false, "axbyczd"},
      {"", "--", false, "--"},
      {"abc", "", false, "abc"},
      {"abc", "", true, "abc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(conv::MergePicture(c.text, c.picture, '_', c.rtl).str(), c.shown)
        << c.text << " in " << c.picture << (c.rtl ? " right-to-left" : "");
}

TEST_F(ConvTest, CaseGoesThroughTheLetterTablesOnly) {
  // The literal is split because a hex escape takes in all hex digits that follow it, and b and c
  // are hex digits.
  EXPECT_EQ(conv::ToUpperText("\x84"
                              "bc")
                .str(),
            "\x84"
            "BC");  // a national letter stays
  EXPECT_EQ(conv::ToLowerText("ABC\x8E").str(), "abc\x8E");
  EXPECT_EQ(conv::ConvertCase(0, "MiXeD").str(), "mixed");
  EXPECT_EQ(conv::ConvertCase(1, "MiXeD").str(), "MIXED");
  EXPECT_EQ(conv::ConvertCase(2, "hello WORLD").str(), "Hello World");
  EXPECT_EQ(conv::ConvertCase(7, "MiXeD").str(), "MiXeD");
  // The first letter after a blank is raised even when a digit stands before it, hence "1St". An
  // apostrophe or a hyphen does not begin a new word, so the letters after them are lowered.
  EXPECT_EQ(conv::ToTitleText("1st place").str(), "1St Place");
  EXPECT_EQ(conv::ToTitleText("  two  blanks").str(), "  Two  Blanks");
  EXPECT_EQ(conv::ToTitleText("o'NEIL-SMITH").str(), "O'neil-smith");
  EXPECT_TRUE(conv::IsLowerChar('q'));
  EXPECT_FALSE(conv::IsLowerChar('Q'));
  EXPECT_FALSE(conv::IsLowerChar(256 + 'q'));  // an extended key is no letter
  EXPECT_TRUE(conv::IsLetterChar('Q'));
  EXPECT_FALSE(conv::IsLetterChar(0x84));
  EXPECT_FALSE(conv::IsLetterChar(0));
  EXPECT_TRUE(conv::IsDigitChar('0'));
  EXPECT_TRUE(conv::IsDigitChar('9'));
  EXPECT_FALSE(conv::IsDigitChar('a'));
  // Extending both tables extends every case operation.
  conv::state.LowerLetters.push_back('\x84');
  // The tables are paired by position. Both hold 26 letters after Start, so the two characters
  // added here land on the same index and become each other's counterpart; adding to one table
  // alone would shift later pairs.
  conv::state.UpperLetters.push_back('\x8E');
  EXPECT_EQ(conv::UpCaseChar('\x84'), '\x8E');
  EXPECT_EQ(conv::LoCaseChar('\x8E'), '\x84');
  EXPECT_TRUE(conv::IsLetterChar(0x84));
}

// Characters that are not digits are skipped while counting: the digits of "12/31/99" are 1, 2, 3,
// 1, 9, 9, so the third is '3'. Counting starts at 1, and a number outside the digits present
// gives the null character.
TEST_F(ConvTest, NthDigit) {
  EXPECT_EQ(conv::NthDigit("12/31/99", 3), '3');
  EXPECT_EQ(conv::NthDigit("12/31/99", 6), '9');
  EXPECT_EQ(conv::NthDigit("12", 3), '\0');
  EXPECT_EQ(conv::NthDigit("12", 0), '\0');
}

TEST_F(ConvTest, LongToStr) {
  // The lowest value has no positive counterpart in 32 bits, so a conversion that first negates
  // its argument would overflow here.
  EXPECT_EQ(conv::LongToStr(-2147483648).str(), "-2147483648");
  EXPECT_EQ(conv::LongToStr(2147483647).str(), "2147483647");
  EXPECT_EQ(conv::LongToStr(0).str(), "0");
  EXPECT_EQ(conv::LongToStr(-7).str(), "-7");
}

// One row per text: what StrToLong and StrToInt give, and whether they record an error.
struct WholeCase {
  const char* text;
  int32_t long_value;
  bool long_error;
  // StrToInt keeps the low 16 bits as a signed number instead of reporting an overflow: 32768
  // becomes -32768, and 65536 becomes 0 without an error.
  int16_t int_value;
  // Differs from long_error in the rows with a lone sign, which StrToInt reads as 0 without
  // complaint.
  bool int_error;
};

// Leading blanks and one sign are accepted, but not a tab, a trailing blank or a blank after the
// sign. Decimal text must fit 32 signed bits. After $ the digits are a 32-bit pattern to which the
// sign is applied afterwards, so $FFFFFFFF is -1 and -$FFFFFFFF is 1. Leading zeros do not count
// against the limit, while $100000000 needs a 33rd bit and fails.
const WholeCase kWholeCases[] = {
    {"", 0, false, 0, false},
    {"-", 0, true, 0, false},
    {"+", 0, true, 0, false},
    {" 12", 12, false, 12, false},
    {"   -12", -12, false, -12, false},
    {"+5", 5, false, 5, false},
    {"12 ", 0, true, 0, true},
    {"12a", 0, true, 0, true},
    {" ", 0, true, 0, true},
    {"\t5", 0, true, 0, true},
    {"1 2", 0, true, 0, true},
    {"--1", 0, true, 0, true},
    {"- 1", 0, true, 0, true},
    {"0x10", 0, true, 0, true},
    {"00000000000000000012", 12, false, 12, false},
    {"2147483647", 2147483647, false, -1, false},
    {"2147483648", 0, true, 0, true},
    {"+2147483648", 0, true, 0, true},
    {"-2147483648", INT32_MIN, false, 0, false},
    {"-2147483649", 0, true, 0, true},
    {"99999999999999999999", 0, true, 0, true},
    {"32767", 32767, false, 32767, false},
    {"32768", 32768, false, -32768, false},
    {"65535", 65535, false, -1, false},
    {"65536", 65536, false, 0, false},
    {"-32769", -32769, false, 32767, false},
    {"$FF", 255, false, 255, false},
    {"$ff", 255, false, 255, false},
    {"$aBc", 0xABC, false, 0xABC, false},
    {"-$FF", -255, false, -255, false},
    {" +$10", 16, false, 16, false},
    {"$FFFF", 65535, false, -1, false},
    {"$7FFFFFFF", INT32_MAX, false, -1, false},
    {"$80000000", INT32_MIN, false, 0, false},
    {"$FFFFFFFF", -1, false, -1, false},
    {"-$FFFFFFFF", 1, false, 1, false},
    {"-$80000000", INT32_MIN, false, 0, false},
    {"$000000000FF", 255, false, 255, false},
    {"$100000000", 0, true, 0, true},
    {"$", 0, true, 0, true},
    {"-$", 0, true, 0, true},
    {"$G", 0, true, 0, true},
    {"$ 1", 0, true, 0, true},
    {"1$", 0, true, 0, true},
};

TEST_F(ConvTest, StrToLongTable) {
  for (const auto& c : kWholeCases) {
    conv::SetLastError(0);
    EXPECT_EQ(conv::StrToLong(c.text), c.long_value) << '"' << c.text << '"';
    EXPECT_EQ(conv::GetLastError(), c.long_error ? 1002 : 0) << '"' << c.text << '"';
  }
}

TEST_F(ConvTest, StrToIntTable) {
  for (const auto& c : kWholeCases) {
    conv::SetLastError(0);
    EXPECT_EQ(conv::StrToInt(c.text), c.int_value) << '"' << c.text << '"';
    // The number must be 1004, so StrToInt may not simply pass on the 1002 that StrToLong records
    // for the same text.
    EXPECT_EQ(conv::GetLastError(), c.int_error ? 1004 : 0) << '"' << c.text << '"';
  }
}

TEST_F(ConvTest, ReadWholeNumberLeavesTheValueAndTheErrorAlone) {
  // A value none of the texts would produce, so a failed call that wrote to v would be noticed.
  int32_t v = 77;
  // Empty text is a failure here, although StrToLong turns it into 0 without an error.
  EXPECT_FALSE(conv::ReadWholeNumber("", v));
  EXPECT_FALSE(conv::ReadWholeNumber("12x", v));
  EXPECT_EQ(v, 77);
  EXPECT_EQ(conv::GetLastError(), 0);
  EXPECT_TRUE(conv::ReadWholeNumber(" -$10", v));
  EXPECT_EQ(v, -16);
}

TEST_F(ConvTest, ASuccessDoesNotClearTheLastError) {
  conv::StrToLong("x");
  EXPECT_EQ(conv::StrToLong("5"), 5);
  EXPECT_EQ(conv::StrToReal("1.5"), 1.5);
  // The number still comes from the first call; two good conversions have run since.
  EXPECT_EQ(conv::GetLastError(), 1002);
  conv::StrToInt("x");  // another failure replaces the number
  EXPECT_EQ(conv::GetLastError(), 1004);
  conv::StrToReal("x");
  EXPECT_EQ(conv::GetLastError(), 1003);
}

// A missing digit beside the point is mended in a few places only: ".5", "-.5" and "3." are read,
// but "+.5", " .5" and "1.e5" fail because a plus, a blank or an exponent gets in the way.
// Trailing blanks, a comma, hex and the words inf and nan are errors, and a failure gives 0.
TEST_F(ConvTest, StrToRealTable) {
  const struct {
    const char* text;
    double value;
    bool error;
  } cases[] = {
      {"", 0, false},           {".5", 0.5, false},
      {"-.5", -0.5, false},     {"3.", 3, false},
      {".", 0, false},  // mended to "0"
      {"  2.25", 2.25, false},  {"+2.25", 2.25, false},
      {"-12", -12, false},      {"1e3", 1000, false},
      {"1.5E-2", 0.015, false}, {"2e+2", 200, false},
      {"1e-400", 0, false},  // too small for a real: 0
      {"abc", 0, true},         {"2.5 ", 0, true},
      {"-", 0, true},           {"+.5", 0, true},
      {" .5", 0, true},         {"1.e5", 0, true},
      {"1e", 0, true},          {"1e+", 0, true},
      {"1..2", 0, true},        {"$10", 0, true},
      {"1,5", 0, true},         {"1e400", 0, true},  // too large for a real
      {"inf", 0, true},         {"nan", 0, true},
  };
  for (const auto& c : cases) {
    conv::SetLastError(0);
    EXPECT_DOUBLE_EQ(conv::StrToReal(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(conv::GetLastError(), c.error ? 1003 : 0) << '"' << c.text << '"';
  }
}

TEST_F(ConvTest, RealToStrTable) {
  const struct {
    double value;
    // 255 asks for as many decimals as the value needs, at most 11, without trailing zeros. Other
    // counts are kept exactly, zeros included, and are limited to 11. Halves round away from zero,
    // so 0.5 with no decimals is "1" and -0.5 is "-1".
    uint8_t decimals;
    const char* text;
  } cases[] = {
      {3.14159, 2, "3.14"},
      {2.71828, 0, "3"},
      {1.25, 255, "1.25"},
      {1.5, 255, "1.5"},
      {2, 255, "2"},
      {100, 255, "100"},
      {0, 255, "0"},
      {0, 0, "0"},
      {0, 2, "0.00"},
      {0.5, 0, "1"},
      {-0.5, 0, "-1"},
      {2.675, 2, "2.68"},  // the typed digits round, not the binary form just below
      {-1.005, 2, "-1.01"},
      {9.995, 2, "10.00"},
      {999.96, 1, "1000.0"},
      {-2.5, 1, "-2.5"},
      {-0.001, 2, "-0.00"},  // a negative value keeps its sign, even rounded to zeros
      {-0.0, 2, "0.00"},     // negative zero is no negative value
      {-0.0, 0, "0"},
      {123.456, 20, "123.45600000000"},  // at most 11 decimals
      {1.0 / 3, 255, "0.33333333333"},
      {2.0 / 3, 255, "0.66666666667"},
      {1e-12, 255, "0"},
      {0.000000000005, 11, "0.00000000001"},
      {1e15, 0, "1000000000000000"},
      {-1234567.125, 3, "-1234567.125"},
      {INFINITY, 2, "INF"},
      {-INFINITY, 2, "-INF"},
      {NAN, 2, "NAN"},
  };
  // The plus in the message promotes the uint8_t to int; it would otherwise be printed as a
  // character.
  for (const auto& c : cases)
    EXPECT_EQ(conv::RealToStr(c.value, c.decimals).str(), c.text)
        << c.value << " with " << +c.decimals;
}

TEST_F(ConvTest, RealToStrCutsAt255AndReadsBack) {
  // Written out, 1e300 has 301 digits, and the point and 11 decimals make 313 characters, so the
  // end is cut and the leading digits stay.
  ShortString huge = conv::RealToStr(1e300, 11);
  EXPECT_EQ(huge.size(), 255u);
  EXPECT_EQ(huge.view().substr(0, 3), "100");
  // These values need no more than 11 decimals, so nothing is lost on the way through text.
  for (double v : {0.1, -42.125, 16000.0, 1e-5}) {
    EXPECT_DOUBLE_EQ(conv::StrToReal(conv::RealToStr(v, 255)), v);
  }
  EXPECT_EQ(conv::GetLastError(), 0);
}

}  // namespace
