// The code page 437 and UTF-8 mapping, over all 256 byte values both ways.
#include "textlib/cp437_utf8.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437Utf8, EveryByteHasItsOwnCodePointAndComesBack) {
  std::set<char32_t> seen;
  std::string all;
  for (int b = 0; b < 256; ++b) {
    char32_t cp = cp437_utf8::CodePoint(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares U+" << std::hex << uint32_t(cp);
    EXPECT_EQ(cp437_utf8::ByteOf(cp), b);
    all += static_cast<char>(b);
  }
  std::string back;
  size_t bad = 0;
  ASSERT_TRUE(cp437_utf8::FromUtf8(cp437_utf8::ToUtf8(all), back, bad));
  EXPECT_EQ(back, all);
}

TEST(Cp437Utf8, TheTablesAnchors) {
  struct Case {
    uint8_t byte;
    char32_t cp;
  } const cases[] = {{0x00, 0x0000}, {0x01, 0x263A}, {0x1B, 0x2190}, {0x1F, 0x25BC},
                     {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302},
                     {0x80, 0x00C7}, {0xA5, 0x00D1}, {0xB0, 0x2591}, {0xDB, 0x2588},
                     {0xE1, 0x00DF}, {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
  for (const Case& c : cases)
    EXPECT_EQ(uint32_t(cp437_utf8::CodePoint(c.byte)), uint32_t(c.cp)) << int(c.byte);
  EXPECT_EQ(cp437_utf8::ToUtf8("\x01\xA5"), "\u263A\u00D1");
}

TEST(Cp437Utf8, TextThatIsNotUtf8OrNotInTheCodePageIsRefused) {
  struct Case {
    std::string text;
    size_t bad_at;
  } const cases[] = {
      {"ab\u20AC", 2},          // the euro sign has no byte
      {"\xC3", 0},              // cut off
      {"a\x80", 1},             // a lone continuation byte
      {"\xC1\x81", 0},          // overlong
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF0\x9F\x98\x80", 0},  // outside the table
      {"x\xE2\x98", 1},         // cut off inside a three-byte sequence
  };
  for (const Case& c : cases) {
    std::string out = "kept";
    size_t bad = 99;
    EXPECT_FALSE(cp437_utf8::FromUtf8(c.text, out, bad)) << c.text;
    EXPECT_EQ(bad, c.bad_at) << c.text;
    EXPECT_EQ(out, "kept");
  }
}

}  // namespace
