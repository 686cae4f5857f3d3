// The colour-code writer: backtick translation, tilde commands, stripping and centring.
#include "textlib/colorcode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"

namespace {

struct Seg {
  uint8_t col;
  std::string text;
  uint8_t attr;
};

void ExpectSegs(uint8_t row, const std::vector<Seg>& segs, const std::string& what) {
  for (const Seg& s : segs) {
    EXPECT_EQ(headless::Text(s.col, row, static_cast<uint8_t>(s.text.size())), s.text)
        << what << " at column " << int(s.col);
    for (size_t i = 0; i < s.text.size(); ++i)
      EXPECT_EQ(headless::Attr(static_cast<uint8_t>(s.col + i), row), s.attr)
          << what << " attribute at column " << s.col + i;
  }
}

class ColorCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    console::Start();
    textlib::Start();
  }
  void Render(const std::string& text, bool translate) {
    textlib::state.TranslateBackticks = translate;
    console::GotoXY(1, 1);
    textlib::WriteText(text);
  }
};

TEST_F(ColorCodeTest, TranslationStartsOff) {
  EXPECT_FALSE(textlib::state.TranslateBackticks);
}

struct WriteCase {
  const char* name;
  bool translate;
  std::string text;
  std::vector<Seg> segs;
  uint8_t cursor_col;  // where the cursor is left on row 1
};

TEST_F(ColorCodeTest, WritesCodedTexts) {
  const std::string input = "`$    Input key to change, or `%Q `$to Quit and Save.";
  const WriteCase cases[] = {
      {"input line",
       true,
       input,
       {{1, "    Input key to change, or ", 0x0E},
        {29, "Q ", 0x0F},
        {31, "to Quit and Save.", 0x0E}},
       48},
      {"translation off", false, input, {{1, input, 0x07}}, 54},
      {"backtick B", true, "a`Bb", {{1, "ab", 0x07}}, 3},
      {"backtick lower b", true, "a`bb", {{1, "ab", 0x07}}, 3},
      {"backtick other", true, "a`xb", {{1, "axb", 0x07}}, 4},
      {"two backticks before 1", true, "``1X", {{1, "X", 0x01}}, 2},
      {"trailing backtick", true, "ab`", {{1, "ab ", 0x07}}, 3},
      {"lower-case command", true, "~c0eY", {{1, "Y", 0x0E}}, 2},
      {"unknown command", true, "a~Qb", {{1, "aQb", 0x07}}, 4},
      {"lone last tilde", true, "ab~", {{1, "ab ", 0x07}}, 3},
      {"blinking pair", true, "~C9EX", {{1, "X", 0x9E}}, 2},
      {"steady pair", true, "~C1EX", {{1, "X", 0x1E}}, 2},
      {"background keeps fore and blink", true, "~C9E~B4X", {{1, "X", 0xCE}}, 2},
      {"background low three bits", true, "~BcX", {{1, "X", 0x47}}, 2},
      {"foreground ends blink", true, "~C9E~F2X", {{1, "X", 0x12}}, 2},
      {"column 05", true, "ab~X05c", {{1, "ab  c", 0x07}}, 6},
      {"column 5a", true, "ab~X5ac", {{1, "ab  c", 0x07}}, 6},
      {"column ab is ignored", true, "ab~Xabc", {{1, "abc", 0x07}}, 4},
      {"column 99 is ignored", true, "ab~X99c", {{1, "abc", 0x07}}, 4},
      // A command cut short by the end of the text does nothing and takes the rest.
      {"cut pair", true, "ab~C0", {{1, "ab  ", 0x07}}, 3},
      {"cut pair after code", true, "ab`$~C", {{1, "ab", 0x07}}, 3},
      {"cut column", true, "ab~X5", {{1, "ab  ", 0x07}}, 3},
      {"cut background", true, "ab~B", {{1, "ab ", 0x07}}, 3},
  };
  for (const WriteCase& c : cases) {
    SetUp();
    Render(c.text, c.translate);
    ExpectSegs(1, c.segs, c.name);
    EXPECT_EQ(console::WhereX(), c.cursor_col) << c.name;
    EXPECT_EQ(console::WhereY(), 1) << c.name;
  }
  // A code in force stays in force after the write; a cut-short pair changed nothing.
  SetUp();
  Render("ab`$", true);
  EXPECT_EQ(console::TextAttr(), 0x0E);
  Render("x~C1", true);
  EXPECT_EQ(console::TextAttr(), 0x0E);
}

TEST_F(ColorCodeTest, ClearCommandsAndRowMove) {
  console::GotoXY(1, 5);
  console::Write("old text");
  Render("abc~Wd", true);
  EXPECT_EQ(headless::Text(1, 5, 8), std::string(8, ' '));
  EXPECT_EQ(headless::Text(1, 1, 3), "d  ");

  console::GotoXY(1, 2);
  console::Write("xxxxxxxx");
  console::GotoXY(1, 2);
  textlib::WriteText("ab~C01~Z");
  EXPECT_EQ(headless::Row(2), "ab" + std::string(78, ' '));
  EXPECT_EQ(headless::Attr(3, 2), 0x01);
  EXPECT_EQ(headless::Attr(80, 2), 0x01);
  EXPECT_EQ(console::WhereX(), 3);

  console::GotoXY(7, 2);
  textlib::WriteText("~Y09z");
  EXPECT_EQ(headless::Char(7, 9), 'z');
}

TEST_F(ColorCodeTest, WriteLineEndsTheLineAndScrollsAtTheBottom) {
  textlib::state.TranslateBackticks = true;
  console::GotoXY(1, 25);
  textlib::WriteLine("`@bottom");
  EXPECT_EQ(headless::Text(1, 24, 6), "bottom");
  EXPECT_EQ(headless::Attr(1, 24), 0x0C);
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 25);

  textlib::WriteAt(10, 3, "`!at");
  EXPECT_EQ(headless::Text(10, 3, 2), "at");
  EXPECT_EQ(headless::Attr(10, 3), 0x0B);
  EXPECT_EQ(console::WhereX(), 12);
}

TEST_F(ColorCodeTest, ExpandBacktickCodes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"`$x", "~C0Ex"},     {"`0", "~C0A"},  {"`!`@`#`%", "~C0B~C0C~C0D~C0F"},
      {"`1`9", "~C01~C09"}, {"``1", "~C01"}, {"a`", "a"},
      {"`b`B", ""},         {"`x", "x"},     {"no codes", "no codes"},
  };
  for (const Case& c : cases) EXPECT_EQ(textlib::ExpandBacktickCodes(c.in).str(), c.out) << c.in;

  // Growing past 255 characters loses the excess at the end.
  ShortString grown = textlib::ExpandBacktickCodes("`$" + std::string(253, 'x'));
  EXPECT_EQ(grown.str(), "~C0E" + std::string(251, 'x'));
  // What was lost stays lost even when a later code then shrinks the text again.
  ShortString shrunk = textlib::ExpandBacktickCodes("`1" + std::string(249, 'x') + "`Bab");
  EXPECT_EQ(shrunk.str(), "~C01" + std::string(249, 'x'));
}

TEST_F(ColorCodeTest, A255CharacterTextLosesItsEndWhenExpanded) {
  // The code at the end expands into a command that is cut to "~C0": it acts not at all.
  std::string text = std::string(75, 'x') + "`@" + std::string(178, 'y');
  ASSERT_EQ(text.size(), 255u);
  textlib::state.TranslateBackticks = true;
  EXPECT_EQ(textlib::StripCodes(text).size(), 75u + 176u);
  std::string tail = std::string(252, 'x') + "`$y";
  EXPECT_EQ(textlib::StripCodes(tail).str(), std::string(252, 'x'));
  Render(tail, true);
  EXPECT_EQ(console::TextAttr(), 0x07);
}

TEST_F(ColorCodeTest, StripCodes) {
  struct Case {
    bool translate;
    std::string in, out;
  } cases[] = {
      {true, "`#(`%1`#) `!Real Name    `%: ", "(1) Real Name    : "},
      {true, "a~Qb", "aQb"},
      {true, "x~C0", "x"},
      {true, "x~", "x"},
      {true, "~W~zy", "y"},
      {true, "~B1~f2~X10~y05z", "z"},
      {true, "a`Bb", "ab"},
      {false, "`$Q", "`$Q"},
      {false, "`$Q~C0E!", "`$Q!"},
  };
  for (const Case& c : cases) {
    textlib::state.TranslateBackticks = c.translate;
    EXPECT_EQ(textlib::StripCodes(c.in).str(), c.out) << c.in;
  }
  textlib::state.TranslateBackticks = true;
  EXPECT_EQ(textlib::StripCodes("`#(`%1`#) `!Real Name    `%: ").size(), 19u);
}

TEST_F(ColorCodeTest, WriteCenteredUsesTheVisibleLength) {
  struct Case {
    std::string text;
    uint8_t col;
  } cases[] = {
      {std::string(46, 'a'), 17},
      {std::string(47, 'a'), 17},
      {std::string(45, 'a'), 18},
      {"`$" + std::string(46, 'a') + "`%", 17},
      {"", 40},
  };
  for (const Case& c : cases) {
    SetUp();
    textlib::state.TranslateBackticks = true;
    console::GotoXY(1, 3);
    textlib::WriteCentered(c.text);
    if (!c.text.empty()) {
      EXPECT_EQ(headless::Char(c.col, 3), 'a') << c.text;
      EXPECT_EQ(headless::Char(c.col - 1, 3), ' ') << c.text;
    }
    EXPECT_EQ(console::WhereY(), 4) << c.text;
  }
  // 80 or more visible characters: written from the current column.
  SetUp();
  console::GotoXY(5, 3);
  textlib::WriteCentered(std::string(80, 'b'));
  EXPECT_EQ(headless::Char(4, 3), ' ');
  EXPECT_EQ(headless::Char(5, 3), 'b');
  EXPECT_EQ(headless::Char(4, 4), 'b');
}

// Background digits 0-7 are steady colours; 8-F are the same colours blinking.
TEST_F(ColorCodeTest, SetColorPairBlinksFromBackgroundDigitEight) {
  const std::pair<char, uint8_t> cases[] = {{'0', 0x0E}, {'1', 0x1E}, {'7', 0x7E},
                                            {'8', 0x8E}, {'9', 0x9E}, {'f', 0xFE}};
  for (auto [background, attr] : cases) {
    textlib::SetColorPair(background, 'E');
    EXPECT_EQ(console::TextAttr(), attr) << "background digit " << background;
  }
}

TEST_F(ColorCodeTest, HexDigitValue) {
  const std::pair<char, uint8_t> cases[] = {{'0', 0},  {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10},
                                            {'f', 15}, {'G', 0}, {'g', 0},  {' ', 0},  {'~', 0}};
  for (auto [c, v] : cases) EXPECT_EQ(textlib::HexDigitValue(c), v) << c;
}

}  // namespace

// The writer's direct path for texts without tildes must leave what the expanded copy would:
// the same cells, colours, cursor and pen, also for texts whose expansion reaches 255.
TEST_F(ColorCodeTest, DirectWriteMatchesTheExpandedCopy) {
  const char* const pieces[] = {"a", "b ", "`1", "`%", "`0", "`B", "`b", "`x", "``", "`", "~C0E"};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  auto screen = [] {
    std::string s;
    for (uint8_t r = 1; r <= 25; ++r) {
      s += headless::Row(r);
      for (uint8_t c = 1; c <= 80; ++c) s += static_cast<char>(headless::Attr(c, r));
    }
    return s + char(console::WhereX()) + char(console::WhereY()) + char(console::TextAttr());
  };
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    size_t len = n % 4 == 0 ? 200 + next() % 56 : next() % 40;
    while (text.size() < len) text += pieces[next() % std::size(pieces)];
    text.resize(len);
    if (n % 3 != 0) std::erase(text, '~');
    SetUp();
    textlib::state.TranslateBackticks = true;
    console::GotoXY(1, 3);
    textlib::WriteText(text);
    std::string direct = screen();
    SetUp();
    textlib::state.TranslateBackticks = true;
    console::GotoXY(1, 3);
    console::Write(textlib::RenderCodedText(text).view());
    ASSERT_EQ(direct, screen()) << '"' << text << '"';
  }
}
