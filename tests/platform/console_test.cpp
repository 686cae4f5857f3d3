// Console stream over video memory: wrapping, scrolling, clipping of cursor moves.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/headless.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // Runs before each test, so every script of keys and clicks starts on a freshly started host and
  // console.
  void SetUp() override {
    headless::Start();
    console::Start();
  }
};

// The start at column 79 leaves two cells in the last row for three letters, so one write has to
// wrap and scroll.
TEST_F(ConsoleTest, WritesWrapAtColumn80AndScrollAtTheBottom) {
  console::SetTextAttr(0x1E);
  console::GotoXY(79, 25);
  console::Write("abc");
  // 'a' and 'b' filled row 25's last two cells, then the screen scrolled and 'c' opened row 25.
  EXPECT_EQ(headless::Text(79, 24, 2), "ab");
  EXPECT_EQ(headless::Char(1, 25), 'c');
  EXPECT_EQ(headless::Attr(2, 25), 0x1E);  // the new row is blank in the current attribute
  // The cursor stands right after the 'c' in the new last row, not below the screen.
  EXPECT_EQ(console::WhereX(), 2);
  EXPECT_EQ(console::WhereY(), 25);
}

// Each move has one coordinate that is one step outside 1 to 80 or 1 to 25. The whole move is
// dropped, not clamped: 81,5 leaves column 10.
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
  // Each control byte fills one cell and the cursor just moves on, so four bytes take four columns
  // and CR and LF start no new row.
  console::Write(std::string_view("\x1b\r\n\a", 4));
  EXPECT_EQ(headless::Text(1, 1, 4), std::string("\x1b\r\n\a", 4));
  headless::PushExtended(72);
  headless::PushKey('q');
  // An extended key arrives as a 0 and then its code, so two keys need three reads here.
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_EQ(console::ReadKey(), 72);
  EXPECT_EQ(console::ReadKey(), 'q');
}

TEST_F(ConsoleTest, ClicksInRegionsBecomeTheirKeys) {
  // Columns 10 to 20 of row 5 give 'A' on a single click, and the same columns of row 7 give 'F'
  // on a double click. Both end columns count, as the click at 20 shows.
  console::SetClickRegions({{10, 5, 20, 5, 'A', false}, {10, 7, 20, 7, 'F', true}});
  struct Case {
    const char* what;
    std::function<void()> script;
    uint8_t key;
  } const cases[] = {
      {"a click on a single-click region", [] { headless::PushClick(20, 5); }, 'A'},
      {"a click outside every region",
       [] {
         headless::PushClick(21, 5);
         headless::PushKey('z');
       },
       'z'},
      {"one click on a double-click region",
       [] {
         headless::PushClick(10, 7);
         headless::PushWait(1000);
         headless::PushKey('z');
       },
       'z'},
      {"a double click",
       [] {
         headless::PushClick(10, 7);
         headless::PushWait(200);
         headless::PushClick(12, 7);
       },
       'F'},
      {"two clicks too far apart",
       [] {
         headless::PushClick(10, 7);
         headless::PushWait(400);
         headless::PushClick(10, 7);
         headless::PushKey('z');
       },
       'z'},
      {"a click elsewhere between the two",
       [] {
         // The two clicks on the region are only 100 ms apart, so it is the click elsewhere that
         // breaks the pair.
         headless::PushClick(10, 7);
         headless::PushWait(50);
         headless::PushClick(30, 7);
         headless::PushWait(50);
         headless::PushClick(10, 7);
         headless::PushKey('z');
       },
       'z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.script();
    EXPECT_EQ(console::ReadKey(), c.key);
    while (headless::PendingSteps()) console::ReadKey();  // the rest of the script
  }
}

TEST_F(ConsoleTest, ClickRegionsNeedAMouseAndIgnoreEarlierClicks) {
  // The click falls inside the region set afterwards. It must not turn into 'A' once that region
  // exists.
  headless::PushClick(15, 5);
  while (headless::PendingSteps()) host::KeyWaiting();  // the click is over before the read
  console::SetClickRegions({{10, 5, 20, 5, 'A', false}});
  headless::PushKey('z');
  EXPECT_EQ(console::ReadKey(), 'z');

  // Starts the host without a mouse, so the click has no effect and the first key read is 'y'.
  headless::Start(false);
  headless::PushClick(15, 5);
  headless::PushKey('y');
  EXPECT_EQ(console::ReadKey(), 'y');
}

TEST_F(ConsoleTest, WaitingForAKeyOrClickSleepsUntilInput) {
  console::SetClickRegions({{10, 5, 20, 5, 'A', false}});
  // A minute passes on the virtual clock only. The clock must end at exactly 60000 while the
  // screen is flushed at most twice.
  headless::PushWait(60000);
  headless::PushKey('x');
  uint64_t before = headless::Flushes();
  EXPECT_EQ(console::ReadKey(), 'x');
  EXPECT_EQ(headless::Now(), 60000u);
  EXPECT_LE(headless::Flushes() - before, 2u) << "no wake-up per tick while idle";
}

}  // namespace
