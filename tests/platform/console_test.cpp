// Console stream over video memory: wrapping, scrolling, clipping of cursor moves.
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/headless.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    console::Start();
  }
};

TEST_F(ConsoleTest, WritesWrapAtColumn80AndScrollAtTheBottom) {
  console::SetTextAttr(0x1E);
  console::GotoXY(79, 25);
  console::Write("abc");
  // 'a' and 'b' filled row 25's last two cells, then the screen scrolled and 'c' opened row 25.
  EXPECT_EQ(headless::Text(79, 24, 2), "ab");
  EXPECT_EQ(headless::Char(1, 25), 'c');
  EXPECT_EQ(headless::Attr(2, 25), 0x1E);  // the new row is blank in the current attribute
  EXPECT_EQ(console::WhereX(), 2);
  EXPECT_EQ(console::WhereY(), 25);
}

TEST_F(ConsoleTest, CursorMovesOffTheScreenAreIgnored) {
  console::GotoXY(10, 5);
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}}) {
    console::GotoXY(c, r);
    EXPECT_EQ(console::WhereX(), 10);
    EXPECT_EQ(console::WhereY(), 5);
  }
}

TEST_F(ConsoleTest, ControlBytesAreGlyphsAndExtendedKeysComeInTwoHalves) {
  console::GotoXY(1, 1);
  console::Write(std::string_view("\x1b\r\n\a", 4));
  EXPECT_EQ(headless::Text(1, 1, 4), std::string("\x1b\r\n\a", 4));
  headless::PushExtended(72);
  headless::PushKey('q');
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_EQ(console::ReadKey(), 72);
  EXPECT_EQ(console::ReadKey(), 'q');
}

}  // namespace
