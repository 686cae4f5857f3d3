// Tests of the window stack: Ids, frames, composition, shadows, cursor and memory checks.
#include <gtest/gtest.h>

#include "tests/kit_windows/fixture.h"

namespace {

using windows::Window;

// Default colour elements 4-14 on a colour display.
constexpr uint8_t kE4 = 0x9F, kE5 = 0x70, kE6 = 0x7F, kE7 = 0x4F, kE8 = 0x9F, kE9 = 0x9A,
                  kE10 = 0x4F, kE11 = 0x78;

// Takes plain ints so that tests can place a window partly off the screen, such as x1 = -5, and
// narrows them here. Both corners belong to the window: 5 to 40 is 36 columns. The window becomes
// visible but is not selected for output, so a test that writes into it calls SelectWindow first.
uint8_t Open(int x1, int y1, int x2, int y2, uint8_t style = 1) {
  uint8_t id = windows::CreateWindow(static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                                     static_cast<int16_t>(x2), static_cast<int16_t>(y2), style);
  windows::ShowWindow(id);
  windows::RecomposeScreen();
  return id;
}

// A cell of a window's own buffer.
const host::Cell& CellOf(uint8_t id, int col, int row) {
  // The result is used without a null check, so the id must belong to an open window. The
  // reference points into that window's buffer and must not be kept after the window is closed.
  Window* w = windows::FindWindow(id);
  // Cells are stored row after row, and columns and rows count from 1 as on the screen. In a
  // window 31 columns wide, (6, 9) is index 8 * 31 + 5 = 253.
  return w->Cells()[(row - 1) * w->Width() + (col - 1)];
}

// Fills a window's buffer with a pattern that tells every cell apart.
void Pattern(uint8_t id) {
  // Writes straight into the buffer, past any frame or inner area, so the screen shows the pattern
  // only after the next recompose. The letter shifts by one per column and per row, and the
  // attribute carries row and id: in window 2 the cell at r = 3, c = 4 gets 'h' and 0x25.
  Window* w = windows::FindWindow(id);
  for (int r = 0; r < w->Height(); ++r)
    for (int c = 0; c < w->Width(); ++c)
      w->Cells()[r * w->Width() + c] = {static_cast<uint8_t>('a' + (c + r) % 26),
                                        static_cast<uint8_t>(0x20 + r + id)};
}

// Closing 3 leaves 2 as the largest id, so 3 is given out again. Closing 1 leaves 2 and 3, and the
// next id is 4: a gap below the largest id is not filled.
TEST_F(WindowsTest, IdsAreOneMoreThanTheLargestOpenId) {
  EXPECT_EQ(windows::CreateWindow(1, 1, 10, 5, 1), 1);
  EXPECT_EQ(windows::CreateWindow(2, 2, 11, 6, 1), 2);
  EXPECT_EQ(windows::CreateWindow(3, 3, 12, 7, 1), 3);
  windows::CloseWindow(3);
  EXPECT_EQ(windows::CreateWindow(3, 3, 12, 7, 1), 3);
  windows::CloseWindow(1);
  EXPECT_EQ(windows::CreateWindow(3, 3, 12, 7, 1), 4);
  EXPECT_EQ(windows::WindowCount(), 3);
}

// Ids are one byte and 0 is the answer for "not created", which leaves 1 to 255. Windows of one
// cell keep the memory use small, and the ASSERT stops at the first wrong id instead of reporting
// hundreds.
TEST_F(WindowsTest, NoIdBeyond255) {
  for (int i = 1; i <= 255; ++i) ASSERT_EQ(windows::CreateWindow(1, 1, 1, 1, 0), i);
  EXPECT_EQ(windows::CreateWindow(1, 1, 1, 1, 0), 0);
  EXPECT_EQ(windows::WindowCount(), 255);
}

TEST_F(WindowsTest, ClosingTheLastWindowBringsBackEveryCellAndTheCursor) {
  // Closed top first with the cursor hidden (as the editor keeps it), then bottom first with
  // a visible cursor.
  for (bool topFirst : {true, false}) {
    // The fixture runs SetUp once per test, so the second pass has to ask for its own fresh start.
    SetUp();
    WriteRecordScreen();
    // The changed shape goes in before the snapshot, because it is part of what closing the last
    // window has to restore.
    if (!topFirst) screen::SetCursorShape(11, 12);
    const Snapshot before = Snapshot::Take();
    uint8_t a = Open(5, 3, 40, 12, 2);
    uint8_t b = Open(30, 8, 70, 20, 7);
    // Output goes to the upper window from here on. The text, the cursor shape and the cursor
    // position set below are all things that must be gone again at the end.
    windows::SelectWindow(b);
    screen::FastWrite(1, 1, 0x1E, "inside");
    screen::SetCursorShape(6, 7);
    screen::FastGotoXY(2, 2);
    windows::RefreshScreen();
    // Without these two checks the test could pass with windows that never touched the screen or
    // the cursor, since "restored" would then equal "never changed".
    ASSERT_FALSE(Snapshot::Take().SameCells(before));
    ASSERT_FALSE(Snapshot::Take().SameCursor(before));
    // In the second pass the lower window goes first while the upper one is still open, so the
    // background has to survive until the second close.
    windows::CloseWindow(topFirst ? b : a);
    windows::CloseWindow(topFirst ? a : b);
    const Snapshot after = Snapshot::Take();
    EXPECT_TRUE(after.SameCells(before)) << after.Dump();
    EXPECT_TRUE(after.SameCursor(before));
    // With no window left, output goes to a page again and the saved background page is released.
    // The memory test further down relies on the same release to get its bytes back.
    EXPECT_EQ(screen::state.Kind, screen::TargetKind::Page);
    EXPECT_FALSE(screen::PageExists(screen::kBackgroundPage));
    EXPECT_EQ(windows::CurrentWindowId(), 0);
  }
}

TEST_F(WindowsTest, WhatTheScreenGetsWhileNoWindowIsOpenIsKept) {
  // One window has come and gone before the text is written, so a background saved for that window
  // must not be put back over the later output.
  windows::CloseWindow(Open(1, 1, 20, 5));
  console::GotoXY(10, 20);
  console::SetTextAttr(0x4E);
  console::Write("NOTICE");
  // Neither call may paint anything while no window is open, or the text written directly to the
  // screen would be lost.
  windows::RefreshScreen();
  windows::RecomposeScreen();
  EXPECT_EQ(headless::Text(10, 20, 6), "NOTICE");

  // This window covers rows 1 to 5 only. The text in row 20 can survive the refresh and the close
  // only if the background was saved anew when the window opened.
  uint8_t id = Open(1, 1, 20, 5);
  windows::RefreshScreen();
  EXPECT_EQ(headless::Text(10, 20, 6), "NOTICE");
  EXPECT_EQ(headless::Attr(10, 20), 0x4E);
  windows::CloseWindow(id);
  EXPECT_EQ(headless::Text(10, 20, 6), "NOTICE");
}

// Every screen cell against the rule: background, then each window bottom up, each followed by
// its shadow (two columns right, one row down), all clipped to 80 x 25.
TEST_F(WindowsTest, CompositionClipsWindowsAndShadowsToTheScreen) {
  // Screen coordinates from 1, both corners included. Values below 1 or beyond 80 x 25 are
  // deliberate, because clipping is what is tested.
  struct Rect {
    int x1, y1, x2, y2;
  };
  const std::vector<std::vector<Rect>> cases = {
      {{70, 3, 89, 6}},                   // off the right edge
      {{10, 0, 29, 4}},                   // first row above the screen
      {{-5, 22, 10, 27}},                 // off the left and the bottom
      {{1, 1, 80, 25}},                   // the whole screen, shadow nowhere
      {{10, 5, 29, 9}, {20, 8, 60, 15}},  // overlapping, the shadow of the upper one on the lower
      {{79, 24, 90, 30}},                 // one cell on the screen
  };
  for (const auto& rects : cases) {
    // Each set of rectangles starts with no windows, so the ids and the background of the previous
    // set play no part.
    SetUp();
    WriteRecordScreen();
    const Snapshot bg = Snapshot::Take();
    std::vector<uint8_t> ids;
    for (const Rect& r : rects) {
      // The windows are created but never shown, and RecomposeScreen is still expected to put them
      // on the screen. Style 0 has no border, so the whole buffer is free for the pattern.
      ids.push_back(windows::CreateWindow(static_cast<int16_t>(r.x1), static_cast<int16_t>(r.y1),
                                          static_cast<int16_t>(r.x2), static_cast<int16_t>(r.y2),
                                          0));
      Pattern(ids.back());
    }
    windows::RecomposeScreen();
    // The expected screen is built here by a second, simpler method: start from the background and
    // paint window after window in the order of creation, so that later ones cover earlier ones
    // and their shadows.
    std::vector<host::Cell> expect = bg.cells;
    for (size_t i = 0; i < rects.size(); ++i) {
      const Rect& r = rects[i];
      // Returns null for a position off the screen. All clipping of the expected picture happens
      // here, so the loops below can run over the full rectangle and its shadow.
      auto at = [&](int x, int y) -> host::Cell* {
        if (x < 1 || x > 80 || y < 1 || y > 25) return nullptr;
        return &expect[static_cast<size_t>((y - 1) * 80 + (x - 1))];
      };
      // Screen positions are turned back into buffer positions. For the window that starts at x =
      // -5, screen column 1 shows buffer column 1 - (-5) + 1 = 7.
      for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
          if (host::Cell* c = at(x, y)) *c = CellOf(ids[i], x - r.x1 + 1, y - r.y1 + 1);
      // The right part of the shadow starts one row below the window's top and ends one row below
      // its bottom. Only the attribute becomes 7; the character underneath stays readable.
      for (int y = r.y1 + 1; y <= r.y2 + 1; ++y)
        for (int x = r.x2 + 1; x <= r.x2 + 2; ++x)
          if (host::Cell* c = at(x, y)) c->attr = 7;
      // The bottom part starts two columns in from the left edge. For the window 70,3 to 89,6 it
      // runs from 72 to 91 in row 7, and 72 to 80 of that is on the screen. It meets the right
      // part in the corner, which is harmless as both set the same value.
      for (int x = r.x1 + 2; x <= r.x2 + 2; ++x)
        if (host::Cell* c = at(x, r.y2 + 1)) c->attr = 7;
    }
    const Snapshot got = Snapshot::Take();
    // ASSERT ends the test at the first wrong cell, since one misplaced window would otherwise
    // report up to 2000. The message turns the index back into column and row: index 81 is cell
    // 2,2.
    for (int i = 0; i < host::kScreenCells; ++i) {
      ASSERT_EQ(got.cells[i].ch, expect[i].ch) << "cell " << i % 80 + 1 << "," << i / 80 + 1;
      ASSERT_EQ(got.cells[i].attr, expect[i].attr) << "cell " << i % 80 + 1 << "," << i / 80 + 1;
    }
  }
}

TEST_F(WindowsTest, ShadowOfAWindowAt10_5) {
  // Here the shadow is checked against literal positions, independent of the computed picture in
  // the composition test.
  WriteRecordScreen();
  const Snapshot bg = Snapshot::Take();
  Open(10, 5, 29, 9);
  const Snapshot s = Snapshot::Take();
  // The window ends at column 29 and row 9, so the right part covers columns 30 and 31 in rows 6
  // to 10. The characters of the background must still be there.
  for (int row = 6; row <= 10; ++row)
    for (int col = 30; col <= 31; ++col) {
      EXPECT_EQ(s.Attr(col, row), 7) << col << "," << row;
      EXPECT_EQ(s.Ch(col, row), bg.Ch(col, row));
    }
  for (int col = 12; col <= 31; ++col) EXPECT_EQ(s.Attr(col, 10), 7) << col;
  // One cell next to the shadow on each side: left of its bottom row, above its right part, right
  // of it and below it. All keep the background's colour.
  for (auto [col, row] : {std::pair{11, 10}, {30, 5}, {32, 6}, {12, 11}})
    EXPECT_EQ(s.Attr(col, row), bg.Attr(col, row)) << col << "," << row;
}

TEST_F(WindowsTest, ClosingTheBottomWindowRemovesItAtOnce) {
  WriteRecordScreen();
  const Snapshot bg = Snapshot::Take();
  uint8_t a = Open(1, 1, 30, 10);
  uint8_t b = Open(20, 5, 50, 15);
  uint8_t c = Open(40, 12, 70, 22);
  // The patterns replace the frames, so a cell on the screen can be compared with the buffer it
  // should come from.
  Pattern(b);
  Pattern(c);
  windows::RecomposeScreen();
  // No recompose follows in the test: CloseWindow itself has to repaint what the lowest window had
  // covered.
  windows::CloseWindow(a);
  const Snapshot s = Snapshot::Take();
  // Columns 1 to 19 of row 2 belonged to the closed window alone, so the background must show
  // there again.
  EXPECT_EQ(s.Text(1, 2, 19), bg.Text(1, 2, 19));
  EXPECT_EQ(s.Attr(5, 3), bg.Attr(5, 3));
  // Screen cell 20,5 is the first cell of the middle window and had the closed window beneath it.
  // Cell 45,20 is column 45 - 40 + 1 = 6 and row 20 - 12 + 1 = 9 of the top window.
  EXPECT_EQ(s.Ch(20, 5), CellOf(b, 1, 1).ch);
  EXPECT_EQ(s.Ch(45, 20), CellOf(c, 6, 9).ch);
  EXPECT_EQ(windows::CurrentWindowId(), c);
}

TEST_F(WindowsTest, RefreshShowsOnlyTheTopWindowUntilARecompose) {
  uint8_t a = Open(1, 1, 30, 10);
  uint8_t b = Open(40, 1, 70, 10);
  windows::SelectWindow(a);
  // Goes into the buffer of a window that is not on top. The refresh below leaves it off the
  // screen, and it appears only when everything is composed again.
  screen::FastWrite(1, 1, 0x1E, "below");
  windows::SelectWindow(b);
  screen::FastWrite(1, 1, 0x1E, "above");
  windows::RefreshScreen();
  // Style 1 has a border of one cell, so position 1,1 inside the window at column 40 is screen
  // cell 41,2.
  EXPECT_EQ(headless::Text(41, 2, 5), "above");
  EXPECT_NE(headless::Text(2, 2, 5), "below");
  windows::RecomposeScreen();
  EXPECT_EQ(headless::Text(2, 2, 5), "below");
}

// The frame of every style in a 20 x 8 window: some cells and the inner area.
TEST_F(WindowsTest, FrameStyles) {
  // Position in the window's own buffer, counted from 1, with the character and attribute expected
  // there.
  struct CellCheck {
    int col, row;
    uint8_t ch, attr;
  };
  // The last four fields are the inner area as left, top, right and bottom. It is not the same
  // inset on every side: style 7 gives up two columns at left and right, and styles 5 and 9 lose
  // extra rows at the top.
  struct Case {
    uint8_t style;
    std::vector<CellCheck> cells;
    uint8_t l, t, r, b;
  };
  const std::vector<Case> cases = {
      {0, {{1, 1, ' ', kE4}, {20, 8, ' ', kE4}, {2, 2, ' ', kE8}}, 1, 1, 20, 8},
      {1,
       {{1, 1, 218, kE4}, {2, 1, 196, kE4}, {20, 1, 191, kE4}, {1, 2, 179, kE4}, {20, 8, 217, kE4}},
       2,
       2,
       19,
       7},
      {2,
       {{1, 1, 201, kE4}, {2, 1, 205, kE4}, {20, 1, 187, kE4}, {1, 2, 186, kE4}, {20, 8, 188, kE4}},
       2,
       2,
       19,
       7},
      {3,
       {{1, 1, ' ', kE10}, {20, 1, ' ', kE10}, {1, 2, ' ', kE8}, {20, 8, ' ', kE8}},
       2,
       2,
       19,
       7},
      {4, {{1, 1, 218, kE4}, {20, 8, 217, kE4}}, 2, 2, 19, 7},
      {5, {{1, 1, 223, kE4}, {20, 1, 223, kE4}, {1, 3, 196, kE4}, {1, 2, ' ', kE4}}, 2, 4, 19, 8},
      {6, {{1, 1, ' ', kE10}, {1, 2, 179, kE4}, {20, 8, 217, kE4}, {1, 8, 192, kE4}}, 2, 2, 19, 7},
      {7,
       {{1, 1, ' ', kE6},
        {2, 1, 218, kE6},
        {19, 1, 191, kE5},
        {19, 8, 217, kE5},
        {2, 8, 192, kE6},
        {3, 8, 196, kE5},
        {20, 4, ' ', kE6},
        {3, 2, ' ', kE8}},
       3,
       2,
       18,
       7},
      {8, {{2, 1, 218, kE5}, {19, 1, 191, kE6}, {19, 8, 217, kE6}, {3, 2, ' ', kE8}}, 3, 2, 18, 7},
      {9, {{1, 1, ' ', kE4}, {2, 4, 196, attr::MakeAttr(0, kE4)}, {3, 4, '(', 15}}, 2, 5, 19, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int{c.style});
    SetUp();
    // 20 x 8 cells placed away from the screen's corner, so that mixing up window and screen
    // coordinates would show.
    uint8_t id = windows::CreateWindow(11, 6, 30, 13, c.style);
    windows::DrawWindow(id);
    for (const CellCheck& k : c.cells) {
      EXPECT_EQ(CellOf(id, k.col, k.row).ch, k.ch) << k.col << "," << k.row;
      EXPECT_EQ(CellOf(id, k.col, k.row).attr, k.attr) << k.col << "," << k.row;
    }
    // The view fields limit output to the inner area and are relative to the window: style 1 gives
    // 2 to 19 although the window starts at screen column 11.
    const screen::WindowTarget& t = windows::FindWindow(id)->Target;
    EXPECT_EQ(t.ViewLeft, c.l);
    EXPECT_EQ(t.ViewTop, c.t);
    EXPECT_EQ(t.ViewRight, c.r);
    EXPECT_EQ(t.ViewBottom, c.b);
    EXPECT_TRUE(windows::FindWindow(id)->Drawn);
    // Drawing leaves the window selected in its own (relative) coordinates.
    EXPECT_TRUE(screen::IsWindowTarget(&t));
    // A new window starts with Absolute set, as a later test shows, so this checks that drawing
    // has cleared it.
    EXPECT_FALSE(screen::state.Target->Absolute);
  }
}

// N is the limit for the title's length. A title of N or more characters keeps its first N - 2 and
// gets two dots. The start column is (width - length) / 2 + 1, rounded down: ten characters in 20
// columns start at 6, five at 8.
TEST_F(WindowsTest, TitleIsCentredAndCutToTheFrame) {
  struct Case {
    uint8_t style, width;
    bool numbered;
    const char* title;
    int row, col;
    const char* shown;
    uint8_t attr;
  };
  const std::vector<Case> cases = {
      {1, 20, false, "ABCDEFGHIJKLMNO", 1, 6, "ABCDEFGH..", kE7},  // N = 10
      {1, 20, true, "ABCDEFGHIJKLMNO", 1, 8, "ABC..", kE7},        // N = 5
      {2, 20, false, "ABCDEFGHI", 1, 6, "ABCDEFGHI", kE7},         // shorter than N: whole
      {2, 20, false, "ABCDEFGHIJ", 1, 6, "ABCDEFGH..", kE7},       // as long as N: cut
      {7, 30, false, "Short", 1, 13, "Short", kE7},
      {3, 20, false, "ABCDEFGHIJKLMNO", 1, 3, "ABCDEFGHIJKLMNO", kE10},  // bar colour, not cut
      {5, 20, false, "Row two", 2, 7, "Row two", kE7},
      {9, 20, false, "Row two", 2, 7, "Row two", kE7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SetUp();
    uint8_t id = windows::CreateWindow(1, 1, c.width, 8, c.style);
    // Title and number setting must be in place before DrawWindow, which is what turns them into
    // cells of the frame. The number also shortens the space for the title, from 10 to 5 in the
    // first two cases.
    windows::SetWindowTitle(id, c.title);
    windows::SetWindowNumberShown(id, c.numbered);
    windows::DrawWindow(id);
    std::string got;
    // Reads as many cells as the expected text has, from the expected first column. A title
    // shifted by a single cell therefore fails.
    for (size_t i = 0; i < std::string_view(c.shown).size(); ++i)
      got.push_back(static_cast<char>(CellOf(id, c.col + static_cast<int>(i), c.row).ch));
    EXPECT_EQ(got, c.shown);
    EXPECT_EQ(CellOf(id, c.col, c.row).attr, c.attr);
  }
  // Style 0 shows no title; at most 80 characters are kept.
  uint8_t id = windows::CreateWindow(1, 1, 20, 8, 0);
  windows::SetWindowTitle(id, "Title");
  windows::DrawWindow(id);
  // Five characters centred in 20 columns would start at column 8, so this is where the title's
  // first letter would be if style 0 drew one.
  EXPECT_EQ(CellOf(id, 8, 1).ch, ' ');
  windows::SetWindowTitle(id, std::string(100, 'x'));
  EXPECT_EQ(windows::FindWindow(id)->Title.length(), 80);
}

TEST_F(WindowsTest, CloseBox) {
  // The box takes three cells of the top row. Where it is absent, the cells expected are those of
  // the plain border or bar, so the table shows both outcomes.
  struct Case {
    uint8_t style, kind;
    bool noCloseBox;
    std::vector<std::pair<uint8_t, uint8_t>> cells;  // columns from 1 (styles 3, 6) or 3
    int first;
  };
  const std::vector<Case> cases = {
      {7, 1, false, {{'<', kE5}, {254, kE9}, {'>', kE6}}, 3},
      {7, 1, true, {{196, kE6}, {196, kE6}, {196, kE6}}, 3},
      {7, 3, false, {{196, kE6}, {196, kE6}, {196, kE6}}, 3},  // not closable
      {1, 2, false, {{'[', kE4}, {254, kE9}, {']', kE4}}, 3},
      {4, 4, false, {{'[', kE4}, {254, kE9}, {']', kE4}}, 3},
      {3, 1, false, {{' ', kE11}, {'-', kE11}, {' ', kE11}}, 1},
      {6, 1, true, {{' ', kE10}, {' ', kE10}, {' ', kE10}}, 1},
      {5, 1, false, {{223, kE4}, {223, kE4}, {223, kE4}}, 3},  // no box in this style
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int{c.style} << " kind " << int{c.kind});
    SetUp();
    // Assigned for every case, and before the drawing, because the setting takes effect when the
    // frame is drawn.
    windows::state.NoCloseBox = c.noCloseBox;
    uint8_t id = windows::CreateWindow(1, 1, 20, 8, c.style);
    // The kind decides whether a window can be closed at all. Kind 3 can be moved but not closed,
    // so it gets no box even though the global switch allows one.
    windows::SetWindowKind(id, c.kind);
    windows::DrawWindow(id);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CellOf(id, c.first + i, 1).ch, c.cells[i].first) << i;
      EXPECT_EQ(CellOf(id, c.first + i, 1).attr, c.cells[i].second) << i;
    }
  }
}

TEST_F(WindowsTest, ResizeMarkAndZoomBox) {
  // The two switches differ in reach: noZoom removes only the zoom box, while noMarks removes the
  // box and also leaves the bottom right corner in the ordinary frame colour.
  struct Case {
    uint8_t style;
    bool noZoom, noMarks, zoomed;
    uint8_t mark, markAttr;                              // at (W, H)
    std::vector<std::pair<uint8_t, uint8_t>> zoomCells;  // at W-4..W-2 (W-2..W for 3 and 6)
  };
  const std::vector<Case> cases = {
      {1, false, false, false, 217, kE9, {{'[', kE4}, {24, kE9}, {']', kE4}}},
      {1, false, false, true, 217, kE9, {{'[', kE4}, {18, kE9}, {']', kE4}}},
      {2, false, false, false, 188, kE9, {{'[', kE4}, {24, kE9}, {']', kE4}}},
      {1, true, false, false, 217, kE9, {{196, kE4}, {196, kE4}, {196, kE4}}},
      {1, false, true, false, 217, kE4, {{196, kE4}, {196, kE4}, {196, kE4}}},
      {7, false, false, false, 175, kE9, {{'<', kE5}, {24, kE9}, {'>', kE6}}},
      {8, false, false, false, 175, kE9, {{'<', kE5}, {24, kE9}, {'>', kE6}}},
      {3, false, false, false, ' ', kE8, {{' ', kE11}, {18, kE11}, {' ', kE11}}},
      {5, false, false, false, ' ', kE4, {{223, kE4}, {223, kE4}, {223, kE4}}},  // none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "style " << int{c.style} << " noZoom " << c.noZoom << " noMarks " << c.noMarks);
    SetUp();
    windows::state.NoZoomBox = c.noZoom;
    windows::state.NoResizeMarks = c.noMarks;
    uint8_t id = windows::CreateWindow(1, 1, 20, 8, c.style);
    // Of the kinds 0 to 4 this is the only one that can be resized.
    windows::SetWindowKind(id, 4);
    // The bit is set directly, so the window keeps its 20 x 8 cells and only the glyph in the box
    // changes, from 24 to 18 in style 1.
    misc::SetBitTo(windows::FindWindow(id)->Flags, windows::kZoomedBit, c.zoomed);
    windows::DrawWindow(id);
    EXPECT_EQ(CellOf(id, 20, 8).ch, c.mark);
    EXPECT_EQ(CellOf(id, 20, 8).attr, c.markAttr);
    // The table's W - 4 is column 16 for a width of 20, and W - 2 is column 18 for the two styles
    // with the box at the very edge.
    const int first = (c.style == 3 || c.style == 6) ? 18 : 16;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CellOf(id, first + i, 1).ch, c.zoomCells[i].first) << i;
      EXPECT_EQ(CellOf(id, first + i, 1).attr, c.zoomCells[i].second) << i;
    }
  }
}

TEST_F(WindowsTest, WindowNumberPlace) {
  // lastCol is where the number's last digit stands. Kind 4 pushes it left in style 1, from 18 to
  // 14, because the zoom box takes columns 16 to 18.
  struct Case {
    uint8_t style, kind;
    int lastCol;
    uint8_t attr;
  };
  const std::vector<Case> cases = {
      {1, 1, 18, kE4},  {1, 4, 14, kE4},  {7, 4, 14, kE4}, {4, 1, 16, kE4},
      {6, 1, 16, kE10}, {3, 4, 18, kE10}, {9, 1, 18, kE4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int{c.style} << " kind " << int{c.kind});
    SetUp();
    // Eleven small windows use up ids 1 to 11. The tested window gets 12, a number with two
    // different digits, which shows that it is aligned by its last one.
    for (int i = 0; i < 11; ++i) windows::CreateWindow(1, 1, 1, 1, 0);
    uint8_t id = windows::CreateWindow(1, 1, 20, 8, c.style);  // Id 12
    windows::SetWindowKind(id, c.kind);
    windows::SetWindowNumberShown(id, true);
    windows::DrawWindow(id);
    EXPECT_EQ(CellOf(id, c.lastCol - 1, 1).ch, '1');
    EXPECT_EQ(CellOf(id, c.lastCol, 1).ch, '2');
    EXPECT_EQ(CellOf(id, c.lastCol, 1).attr, c.attr);
  }
}

TEST_F(WindowsTest, WindowColumnAndRow) {
  uint8_t a = windows::CreateWindow(10, 5, 29, 12, 1);  // inner area from (2, 2)
  uint8_t b = windows::CreateWindow(40, 5, 59, 14, 9);  // inner area from (2, 5)
  // x and y are screen positions; col and row count from the first inner cell. The window at
  // column 10 has its inner area from screen column 11, so x = 11 gives 1, and its right border at
  // x = 29 still gives 19. Outside the window the answer is 0. Positions above the inner area wrap
  // in the byte: row 5 - 8 = -3 comes back as 253.
  struct Case {
    uint8_t id, x, y, col, row;
  };
  const std::vector<Case> cases = {
      {a, 9, 4, 0, 0},    {a, 10, 5, 0, 0},  {a, 11, 6, 1, 1},
      {a, 29, 12, 19, 7}, {a, 30, 13, 0, 0}, {b, 41, 9, 1, 1},
      {b, 40, 5, 0, 253}, {b, 60, 15, 0, 0}, {0, 41, 9, 1, 1},  // 0: the top window
      {7, 11, 6, 0, 0},                                         // no such window
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows::WindowColumn(c.id, c.x), c.col) << int{c.id} << " x " << int{c.x};
    EXPECT_EQ(windows::WindowRow(c.id, c.y), c.row) << int{c.id} << " y " << int{c.y};
  }
}

TEST_F(WindowsTest, SelectedWindowTakesOutputAndTheTopWindowHasTheCursor) {
  // The window starts at 10,5 and has a border of one cell, so inner position 1,1 is screen cell
  // 11,6. The cursor values below follow from that: 3,2 becomes 13,7.
  uint8_t a = Open(10, 5, 29, 12);
  windows::SelectWindow(a);
  screen::FastWrite(1, 1, 0x1E, "Hi");
  EXPECT_EQ(CellOf(a, 2, 2).ch, 'H');
  screen::SetCursorShape(6, 7);
  screen::FastGotoXY(3, 2);
  EXPECT_EQ(host::CursorCol(), 13);
  EXPECT_EQ(host::CursorRow(), 7);

  uint8_t b = Open(75, 3, 90, 8);
  windows::SelectWindow(a);
  // The move is still remembered for this window: after the other one closes, the hardware cursor
  // appears at 11,6, which is this position 1,1 and not the earlier 3,2.
  screen::FastGotoXY(1, 1);  // not the top window: the hardware cursor stays
  EXPECT_EQ(host::CursorCol(), 13);
  windows::SelectTopWindow();
  EXPECT_TRUE(screen::IsWindowTarget(&windows::FindWindow(b)->Target));
  // The inner area starts at screen column 76, so position 10 is 76 + 9 = 85. The cursor is hidden
  // there instead of being clipped to column 80.
  screen::FastGotoXY(10, 1);  // column 85: off the screen
  EXPECT_FALSE(host::CursorVisible());

  windows::CloseWindow(b);  // b was the target: a takes over, and so does its cursor
  EXPECT_TRUE(screen::IsWindowTarget(&windows::FindWindow(a)->Target));
  EXPECT_EQ(host::CursorCol(), 11);
  EXPECT_EQ(host::CursorRow(), 6);
  EXPECT_TRUE(host::CursorVisible());
  // The cursor shape belongs to the window as well and returns with it.
  EXPECT_EQ(host::CursorStart(), 6);
}

TEST_F(WindowsTest, ANewWindowTakesTheCurrentSettings) {
  // These settings are read when a window is created, so they are changed first.
  windows::state.MinWindowWidth = 20;
  windows::state.DefaultLimits = {2, 3, 70, 20};
  windows::state.DefaultWindowFlags = 0;
  uint8_t id = windows::CreateWindow(5, 5, 30, 10, 1);
  const Window& w = *windows::FindWindow(id);
  EXPECT_EQ(w.MinWidth, 20);
  EXPECT_EQ(w.MinHeight, 7);
  EXPECT_EQ(w.Limit.Left, 2);
  EXPECT_EQ(w.Limit.Bottom, 20);
  // Until it is drawn the window takes absolute coordinates; DrawWindow is what switches it to its
  // inner area.
  EXPECT_TRUE(w.Target.Absolute);
  EXPECT_EQ(w.Target.CursorX, 1);
  EXPECT_EQ(w.Target.CursorStart, screen::CursorHeight() - 3);
  EXPECT_EQ(w.Colour(14), scheme::state.ColourScheme[14]);
  EXPECT_FALSE(w.Drawn);
  EXPECT_EQ(windows::CurrentWindowId(), 0);  // not shown yet
}

TEST_F(WindowsTest, WindowKindsSetTheControlBits) {
  struct Case {
    uint8_t kind;
    bool closable, movable, resizable;
  };
  const std::vector<Case> cases = {{0, false, false, false},
                                   {1, true, false, false},
                                   {2, true, true, false},
                                   {3, false, true, false},
                                   {4, true, true, true}};
  uint8_t id = windows::CreateWindow(1, 1, 20, 8, 1);
  // The same window goes through all kinds in turn, so each kind also has to clear bits left by
  // the one before. Going from 2 to 3 must take away closable.
  Window& w = *windows::FindWindow(id);
  for (const Case& c : cases) {
    windows::SetWindowKind(id, c.kind);
    EXPECT_EQ(windows::IsClosable(w), c.closable) << int{c.kind};
    EXPECT_EQ(windows::IsMovable(w), c.movable) << int{c.kind};
    EXPECT_EQ(windows::IsResizable(w), c.resizable) << int{c.kind};
  }
  windows::SetWindowKind(id, 5);  // other kinds change nothing
  // Kind 4 was the last one set, so a resizable window here means that its bits are still in
  // place.
  EXPECT_TRUE(windows::IsResizable(w));
}

TEST_F(WindowsTest, OperationsOnUnknownIdsDoNothing) {
  uint8_t id = Open(1, 1, 20, 8);
  const Snapshot before = Snapshot::Take();
  windows::SetWindowKind(9, 4);
  windows::SetWindowColour(9, 8, 0x11);
  // The window exists here, but 3 and 15 lie just outside the colour elements 4 to 14.
  windows::SetWindowColour(id, 3, 0x11);
  windows::SetWindowColour(id, 15, 0x11);
  windows::SetWindowTitle(9, "x");
  windows::DrawWindow(9);
  windows::ShowWindow(9);
  windows::CloseWindow(9);
  // For WindowColumn an id of 0 means the top window. CloseWindow must not read it that way, or
  // the count below would be 0.
  windows::CloseWindow(0);
  windows::SelectWindow(9);
  // Puts the top window on the screen again, so that a change made only in its buffer would show
  // in the comparison.
  windows::RefreshScreen();
  EXPECT_EQ(windows::WindowCount(), 1);
  EXPECT_FALSE(windows::IsResizable(*windows::FindWindow(id)));
  EXPECT_TRUE(Snapshot::Take().SameCells(before));
}

TEST_F(WindowsTest, CreateWindowWithoutMemoryChangesNothing) {
  // A 20 x 5 window books 200 cells and its record; the first one also needs the background
  // page (a record of 16 bytes and 2000 cells); 10000 bytes stay in reserve.
  const int32_t window = 20 * 5 * 2 + windows::kWindowRecordBytes;
  // The two amounts are kept apart because only the first window pays for the background page; the
  // last part of the test opens a second window with the window's bytes alone.
  const int32_t page = screen::kPageRecordBytes + 80 * 25 * 2;
  struct Case {
    int32_t free;
    bool opens;
  };
  const std::vector<Case> cases = {
      {10000 + window - 1, false},
      {10000 + window + page - 1, false},  // the page fits, then the window does not
      {10000 + window + page, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    SetUp();
    WriteRecordScreen();
    const Snapshot before = Snapshot::Take();
    // Comes after the snapshot and right before the creation, so that nothing else uses up the
    // exact amount left free.
    LeaveFree(c.free);
    uint8_t id = windows::CreateWindow(1, 1, 20, 5, 1);
    EXPECT_EQ(id != 0, c.opens);
    // In the second case the page fits and the window does not, so a page made on the way has to
    // be given back.
    EXPECT_EQ(screen::PageExists(screen::kBackgroundPage), c.opens);
    if (!c.opens) {
      // A refusal must return every byte, leave no window and not touch the screen.
      EXPECT_EQ(host::HeapMemAvail(), c.free);
      EXPECT_EQ(windows::WindowCount(), 0);
      EXPECT_TRUE(Snapshot::Take().SameCells(before));
    } else {
      windows::CloseWindow(id);
      // Closing gives back the page as well as the window, so the amount is exactly the one before
      // the creation.
      EXPECT_EQ(host::HeapMemAvail(), c.free);
    }
  }
  // Over an open window only the new window's own bytes count.
  SetUp();
  uint8_t first = Open(1, 1, 30, 10);
  // One byte short of the need with the reserve included. The background page exists already, so
  // its bytes are not part of the sum.
  LeaveFree(10000 + window - 1);
  EXPECT_EQ(windows::CreateWindow(1, 1, 20, 5, 1), 0);
  LeaveFree(10000 + window);
  EXPECT_EQ(windows::CreateWindow(1, 1, 20, 5, 1), first + 1);
}

// Zero stands for "no error" and gives an empty text. Positive and negative codes share one
// message.
TEST_F(WindowsTest, ErrorText) {
  EXPECT_EQ(windows::state.ErrorTextProc(1), "Internal Window error");
  EXPECT_EQ(windows::state.ErrorTextProc(-5), "Internal Window error");
  EXPECT_TRUE(windows::state.ErrorTextProc(0).empty());
}

}  // namespace
