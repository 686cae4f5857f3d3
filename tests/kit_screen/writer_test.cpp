// Tests of the screen layer's writers: line breaks, scrolling, cutting, alignment, hot keys,
// clipping.
#include <string>

#include "tests/kit_screen/fixture.h"

namespace {

using screen::FastWrite;

class WriterTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    FillVideo('.', 0x07);
    // A view of 20 columns and 3 rows: screen columns 11-30, rows 6-8.
    screen::SetView(11, 6, 30, 8);
  }
  static std::string ViewRow(uint8_t r) { return Text(11, 5 + r, 20); }
  static std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
};

TEST_F(WriterTest, LineBreakBlanksRestOfRowAndContinuesBelow) {
  FastWrite(1, 1, 0x1E, "AB\r\nC");
  EXPECT_EQ(ViewRow(1), "AB" + Blanks(18));
  EXPECT_EQ(AttrsOf(11, 6, 20), std::string(20, '\x1E'));
  EXPECT_EQ(ViewRow(2), "C" + std::string(19, '.'));
  EXPECT_EQ(headless::Attr(11, 7), 0x1E);
  EXPECT_EQ(headless::Attr(12, 7), 0x07);
  // Nothing outside the view.
  EXPECT_EQ(Text(10, 6, 1), ".");
  EXPECT_EQ(Text(31, 6, 1), ".");
  EXPECT_EQ(ViewRow(3), std::string(20, '.'));
}

TEST_F(WriterTest, BreakOnLastRowScrollsTheViewOnce) {
  FastWrite(1, 1, 0x1E, "X");
  FastWrite(1, 2, 0x2F, "Y");
  FastWrite(1, 3, 0x1E, "AB\r\nC");
  EXPECT_EQ(ViewRow(1), "Y" + std::string(19, '.'));
  EXPECT_EQ(headless::Attr(11, 6), 0x2F);
  EXPECT_EQ(ViewRow(2), "AB" + Blanks(18));
  // The last row's characters became blanks but kept their attributes (the break's blanks).
  EXPECT_EQ(ViewRow(3), "C" + Blanks(19));
  EXPECT_EQ(AttrsOf(11, 8, 20), std::string(20, '\x1E'));
  // The rows around the view did not move.
  EXPECT_EQ(Text(11, 5, 20), std::string(20, '.'));
  EXPECT_EQ(Text(11, 9, 20), std::string(20, '.'));
  EXPECT_EQ(Text(10, 8, 1), ".");
}

TEST_F(WriterTest, ScrollKeepsAttributesOfTheLastRowWhenWritingCharactersOnly) {
  FastWrite(1, 3, 0x4F, "ZZZ");
  FastWrite(1, 3, attr::KeepAttr, "\nQ");
  // The break blanked row 3 in characters only; the scroll carried those cells up.
  EXPECT_EQ(ViewRow(2), Blanks(20));
  EXPECT_EQ(AttrsOf(11, 7, 4), "\x4F\x4F\x4F\x07");
  EXPECT_EQ(ViewRow(3), "Q" + Blanks(19));
  EXPECT_EQ(headless::Attr(11, 8), 0x4F);
  EXPECT_EQ(headless::Attr(20, 8), 0x07);  // attributes moved up with the cells
}

TEST_F(WriterTest, BreakEndingTheTextDoesNotScroll) {
  FastWrite(1, 1, 0x1E, "X");
  FastWrite(1, 3, 0x1E, "AB\r\n");
  EXPECT_EQ(ViewRow(1), "X" + std::string(19, '.'));
  EXPECT_EQ(ViewRow(3), "AB" + Blanks(18));
}

TEST_F(WriterTest, LineBreakPairs) {
  struct Case {
    const char* text;
    int row_of_b;
  } cases[] = {{"A\r\nB", 2}, {"A\n\rB", 2}, {"A\nB", 2},
               {"A\rB", 2},   {"A\r\rB", 3}, {"A\n\nB", 3}};
  for (const Case& c : cases) {
    FillVideo('.', 0x07);
    FastWrite(1, 1, 0x1E, c.text);
    EXPECT_EQ(ViewRow(static_cast<uint8_t>(c.row_of_b)).substr(0, 1), "B") << c.text;
  }
}

TEST_F(WriterTest, TextWiderThanTheViewIsCutAndLaterBreaksDropped) {
  FastWrite(15, 1, 0x1E, "0123456789\r\nZ");
  EXPECT_EQ(Text(25, 6, 7), "012345.");
  EXPECT_EQ(ViewRow(2), std::string(20, '.'));
  // A text that ends exactly at the right edge: the break after it is dropped too.
  FastWrite(19, 2, 0x1E, "01\r\nZ");
  EXPECT_EQ(Text(29, 7, 3), "01.");
  EXPECT_EQ(ViewRow(3), std::string(20, '.'));
}

TEST_F(WriterTest, KeepAttrWritesCharactersOnly) {
  FastWrite(1, 1, 0x4E, "abc");
  FastWrite(1, 1, attr::KeepAttr, "XY\r\n");
  EXPECT_EQ(Text(11, 6, 4), "XY  ");
  EXPECT_EQ(AttrsOf(11, 6, 4), "\x4E\x4E\x4E\x07");
  FastWrite(1, 2, 0x1E, "`4a~b");  // no colour codes or markers in the plain writer
  EXPECT_EQ(Text(11, 7, 6), "`4a~b.");
  screen::FastWriteChars(2, 1, "Q");
  EXPECT_EQ(Text(12, 6, 1), "Q");
  EXPECT_EQ(headless::Attr(12, 6), 0x4E);
}

TEST_F(WriterTest, AbsoluteCoordinatesUseTheWholeBuffer) {
  screen::SetAbsolute(true);
  FastWrite(1, 1, 0x1E, "A");
  FastWrite(80, 25, 0x1E, "BC");
  EXPECT_EQ(Text(1, 1, 2), "A.");
  EXPECT_EQ(Text(79, 25, 2), ".B");
  EXPECT_TRUE(screen::SwapAbsolute(false));
  EXPECT_FALSE(screen::state.Target->Absolute);
  EXPECT_FALSE(screen::PageRecord(0)->Absolute);
}

TEST_F(WriterTest, TextIsCutAt255Characters) {
  screen::SetAbsolute(true);
  // One row holds 80, so the cut is made visible by spreading the text over rows.
  std::string text;
  for (int i = 0; i < 4; ++i) text += std::string(60, static_cast<char>('a' + i)) + "\r\n";
  text += "tail";  // characters 249-252
  text += std::string(20, 'z');
  FastWrite(1, 1, 0x1E, text);
  EXPECT_EQ(Text(1, 5, 4), "tail");
  EXPECT_EQ(Text(5, 5, 4), "zzz.");  // 252 + 3 = 255
}

TEST_F(WriterTest, CentringAndAlignment) {
  screen::SetView(1, 1, 80, 25);
  screen::FastCentre(1, 0x1E, "0123456789");
  EXPECT_EQ(Text(35, 1, 12), ".0123456789.");
  screen::FastCentre(2, 0x1E, std::string(90, 'w'));
  EXPECT_EQ(Text(1, 2, 80), std::string(80, 'w'));
  screen::FastMiddle(3, 0x1E, "M");
  EXPECT_EQ(Text(3, 12, 1), "M");
  FastWrite(0, 0, 0x1E, "CM");  // both ways
  EXPECT_EQ(Text(40, 12, 2), "CM");
  screen::FastRight(5, 4, 0x1E, "ABCDEFG");
  EXPECT_EQ(Text(1, 4, 6), "CDEFG.");
  screen::FastRight(10, 5, 0x1E, "ABC");
  EXPECT_EQ(Text(7, 5, 5), ".ABC.");
  screen::FastRight(0, 6, 0x1E, "ABC");
  EXPECT_EQ(Text(1, 6, 80), std::string(80, '.'));
}

TEST_F(WriterTest, CentringInsideAView) {
  // In the 20-column view a 4-character text starts at view column 9 = screen column 19.
  screen::FastCentre(2, 0x1E, "abcd");
  EXPECT_EQ(Text(18, 7, 6), ".abcd.");
  screen::FastMiddle(1, 0x1E, "m");  // 3 rows: row 1
  EXPECT_EQ(Text(11, 6, 1), "m");
}

TEST_F(WriterTest, Hotkey) {
  screen::SetView(1, 1, 80, 25);
  screen::FastHotkey(1, 1, 0x1E, 0x1B, "   ~Y~es   ");
  EXPECT_EQ(Text(1, 1, 10), "   Yes   .");
  EXPECT_EQ(AttrsOf(1, 1, 10), "\x1B\x1B\x1B\x1E\x1B\x1B\x1B\x1B\x1B\x07");
  screen::FastHotkeyCentre(2, 0x1E, 0x1B, "~O~K");
  EXPECT_EQ(Text(39, 2, 4), ".OK.");
  EXPECT_EQ(headless::Attr(40, 2), 0x1E);
  EXPECT_EQ(headless::Attr(41, 2), 0x1B);
  EXPECT_EQ(screen::HotkeyLength("  ~O~K  "), 6);
}

TEST_F(WriterTest, FillClearAndRead) {
  screen::FastFill(2, 1, 4, 2, 0x5A, '#');
  EXPECT_EQ(Text(11, 6, 5), ".###.");
  EXPECT_EQ(Text(11, 7, 5), ".###.");
  EXPECT_EQ(Text(11, 8, 5), ".....");
  screen::FastFill(4, 1, 3, 2, 0x5A, '!');  // X2 < X1: nothing
  screen::FastFill(1, 2, 3, 1, 0x5A, '!');  // Y2 < Y1: nothing
  EXPECT_EQ(Text(11, 6, 5), ".###.");
  screen::FastClear(3, 1, 3, 1, 0x70);
  EXPECT_EQ(Text(13, 6, 1), " ");
  uint8_t a = 0, ch = 0;
  screen::FastRead(2, 1, a, ch);
  EXPECT_EQ(ch, '#');
  EXPECT_EQ(a, 0x5A);
  EXPECT_EQ(screen::FastAttrAt(3, 1), 0x70);
  // A cell outside the buffer reads nothing.
  a = 0x11;
  ch = 'k';
  screen::FastRead(255, 255, a, ch);
  EXPECT_EQ(a, 0x11);
  EXPECT_EQ(ch, 'k');
}

TEST_F(WriterTest, GetRectAndPutRectUseBufferCoordinates) {
  FastWrite(1, 1, 0x1E, "ab");  // screen (11, 6)
  host::Cell cells[4];
  screen::GetRect(11, 6, 12, 7, cells);
  EXPECT_EQ(cells[0].ch, 'a');
  EXPECT_EQ(cells[1].ch, 'b');
  EXPECT_EQ(cells[1].attr, 0x1E);
  EXPECT_EQ(cells[2].ch, '.');
  screen::PutRect(1, 1, 2, 2, cells);
  EXPECT_EQ(Text(1, 1, 3), "ab.");
  EXPECT_EQ(Text(1, 2, 3), "...");
  EXPECT_EQ(headless::Attr(2, 1), 0x1E);
}

// Every writer, with every coordinate at and beyond the edges, on buffers whose views may not
// fit: nothing may change outside the area, and nothing outside the buffer at all.
TEST(WriterClipping, NeverWritesOutsideTheAreaOrTheBuffer) {
  headless::Start();
  StartKit();
  struct View {
    uint8_t l, t, r, b;
  };
  const uint8_t coords[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 127, 128, 254, 255};
  std::string wide(300, 'w');
  std::string breaks;
  for (int i = 0; i < 40; ++i) breaks += "ab\r\ncd\n\r";
  const std::string texts[] = {"", "A", "~H~ot~", wide, breaks, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"};
  const View views[] = {{2, 2, 7, 4}, {1, 1, 8, 5}, {0, 1, 8, 5}, {1, 1, 9, 5},
                        {1, 1, 8, 6}, {5, 2, 4, 4}, {8, 5, 8, 5}, {255, 255, 255, 255}};
  for (const View& v : views) {
    for (bool relative : {true, false}) {
      GuardedWindow g(8, 5);
      g.w.ViewLeft = v.l;
      g.w.ViewTop = v.t;
      g.w.ViewRight = v.r;
      g.w.ViewBottom = v.b;
      g.w.Absolute = !relative;
      screen::SelectWindowTarget(&g.w);
      bool fits =
          !relative || (v.l >= 1 && v.t >= 1 && v.r <= 8 && v.b <= 5 && v.l <= v.r && v.t <= v.b);
      int al = relative ? v.l : 1, at = relative ? v.t : 1;
      int ar = relative ? v.r : 8, ab = relative ? v.b : 5;
      for (uint8_t x : coords) {
        for (uint8_t y : coords) {
          for (const std::string& s : texts) {
            screen::FastWrite(x, y, 0x1E, s);
            screen::FastWriteChars(x, y, s);
            screen::FastRight(x, y, 0x2F, s);
            screen::FastHotkey(x, y, 0x3F, 0x4F, s);
          }
          screen::FastCentre(y, 0x1E, wide);
          screen::FastMiddle(x, 0x1E, wide);
          screen::FastHotkeyCentre(y, 0x3F, 0x4F, "~a~b");
          screen::FastFill(x, y, 255, 255, 0x5E, '#');
          screen::FastFill(0, 0, x, y, 0x5E, '#');
          uint8_t a, ch;
          screen::FastRead(x, y, a, ch);
          host::Cell rect[4] = {{'r', 1}, {'r', 1}, {'r', 1}, {'r', 1}};
          screen::GetRect(x, y, static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1), rect);
          screen::PutRect(x, y, static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1), rect);
        }
      }
      ASSERT_TRUE(g.GuardsIntact()) << "view " << int(v.l) << "," << int(v.t) << "," << int(v.r)
                                    << "," << int(v.b) << " relative " << relative;
      // PutRect writes anywhere in the buffer, so only the writers' area rule is checked in a
      // second pass without it.
      GuardedWindow h(8, 5);
      h.w = g.w;
      h.w.Cells = h.store.data() + GuardedWindow::kGuard;
      screen::SelectWindowTarget(&h.w);
      for (uint8_t x : coords)
        for (uint8_t y : coords)
          for (const std::string& s : texts) {
            screen::FastWrite(x, y, 0x1E, s);
            screen::FastHotkey(x, y, 0x3F, 0x4F, s);
            screen::FastFill(x, y, 255, 255, 0x5E, '#');
          }
      for (int row = 1; row <= 5; ++row)
        for (int col = 1; col <= 8; ++col) {
          bool inside = fits && col >= al && col <= ar && row >= at && row <= ab;
          if (!inside) {
            EXPECT_EQ(h.At(col, row).ch, '.')
                << col << "," << row << " view " << int(v.l) << "," << int(v.t) << "," << int(v.r)
                << "," << int(v.b) << " relative " << relative;
            EXPECT_EQ(h.At(col, row).attr, 0x07) << col << "," << row;
          }
        }
      ASSERT_TRUE(h.GuardsIntact());
      screen::ForgetWindowTarget(&h.w);
    }
  }
}

// The same with a buffer of exactly Width x Height cells, so that the sanitizer build sees
// any read or write past its ends (readers included). A position beyond the buffer changes no
// cell, reads nothing and copies nothing, in every build.
TEST(WriterClipping, ExactBufferUnderTheSanitizer) {
  headless::Start();
  StartKit();
  const uint8_t coords[] = {0, 1, 2, 3, 4, 5, 6, 127, 254, 255};
  std::string breaks;
  for (int i = 0; i < 40; ++i) breaks += "xy\r\n";
  for (bool relative : {true, false}) {
    std::vector<host::Cell> cells(4 * 3, host::Cell{'.', 7});
    screen::WindowTarget w;
    w.Cells = cells.data();
    w.Width = 4;
    w.Height = 3;
    w.ViewLeft = 1;
    w.ViewTop = 1;
    w.ViewRight = 4;
    w.ViewBottom = 3;
    w.Absolute = !relative;
    screen::SelectWindowTarget(&w);
    for (uint8_t x : coords)
      for (uint8_t y : coords) {
        // A read or copy at column 0, row 0 or past the buffer takes nothing. For the writers
        // column 0 and row 0 centre the text, so only larger positions are beyond the buffer;
        // past 250 the shapes' far corners wrap round into it.
        const bool outside = x == 0 || y == 0 || x > 4 || y > 3;
        const bool beyond = (x > 4 || y > 3) && x <= 250 && y <= 250;
        const std::vector<host::Cell> before = cells;
        screen::FastWrite(x, y, 0x1E, breaks);
        screen::FastFill(x, y, 255, 255, 0x1E, '#');
        screen::FastHotkey(x, y, 1, 2, "~a~" + breaks);
        uint8_t a = 0x11, ch = 'k';
        screen::FastRead(x, y, a, ch);
        std::vector<host::Cell> rect(4, host::Cell{'r', 1});
        screen::GetRect(x, y, static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1),
                        rect.data());
        screen::PutRect(x, y, static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1),
                        rect.data());
        scheme::DrawBox(x, y, static_cast<uint8_t>(x + 5), static_cast<uint8_t>(y + 5), 0x1F, 2);
        scheme::DrawButtonPressed(x, static_cast<uint8_t>(x + 3), y, 1, 2, "~O~K");
        SCOPED_TRACE(testing::Message()
                     << "at " << int(x) << "," << int(y) << " relative " << relative);
        if (outside) {
          EXPECT_EQ(a, 0x11);
          EXPECT_EQ(ch, 'k');
          EXPECT_EQ(rect[0].ch, 'r');
          EXPECT_EQ(rect[0].attr, 1);
        }
        if (beyond) {
          for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].ch, before[i].ch) << "cell " << i;
            EXPECT_EQ(cells[i].attr, before[i].attr) << "cell " << i;
          }
        }
      }
    screen::ForgetWindowTarget(&w);
  }
}

TEST(WriterClipping, MousePointerIsShownAgainAfterEveryOperation) {
  headless::Start();
  StartKit();
  input::ShowMouse(true);
  ASSERT_TRUE(input::MouseShown());
  screen::FastWrite(1, 1, 0x1E, "over the pointer at 1,1");
  uint8_t a, ch;
  screen::SetAbsolute(true);
  screen::FastRead(1, 1, a, ch);
  host::Cell rect[4];
  screen::GetRect(1, 1, 2, 2, rect);
  screen::PutRect(1, 1, 2, 2, rect);
  screen::SaveScreen(1);
  screen::CopyPageRect(1, 1, 1, 2, 2);
  screen::RestoreScreen(1);
  EXPECT_TRUE(input::MouseShown());
  EXPECT_TRUE(host::MousePointerShown());
}

TEST(WriterClipping, EmptyBufferAndNullCells) {
  headless::Start();
  StartKit();
  screen::WindowTarget w;  // no cells at all
  w.Width = 10;
  w.Height = 10;
  screen::SelectWindowTarget(&w);
  screen::FastWrite(1, 1, 0x1E, "x");
  screen::FastFill(1, 1, 10, 10, 0x1E, 'x');
  host::Cell c[1] = {{'q', 2}};
  screen::PutRect(1, 1, 1, 1, c);
  screen::GetRect(1, 1, 1, 1, c);
  EXPECT_EQ(c[0].ch, 'q');
  EXPECT_EQ(screen::FastAttrAt(1, 1), 0);
  screen::ForgetWindowTarget(&w);
  EXPECT_EQ(screen::state.Target, screen::PageRecord(0));
}

}  // namespace
