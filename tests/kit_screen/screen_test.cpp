// Tests of the screen layer's targets, pages, cursor, memory failures, start-up and shutdown.
#include <string>

#include "platform/console.h"
#include "tests/kit_screen/fixture.h"

namespace {

// Page 0 is no copy of the screen: its Cells pointer is the host's video memory itself, so a write
// to this target shows at once.
TEST_F(ScreenTest, StartSelectsTheVisibleScreen) {
  const screen::Page* p0 = screen::PageRecord(0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(p0->Cells, host::VideoCells());
  EXPECT_EQ(p0->Width, 80);
  EXPECT_EQ(p0->Height, 25);
  EXPECT_EQ(screen::state.Target->Cells, host::VideoCells());
  EXPECT_EQ(screen::TargetArea().Right, 80);
  EXPECT_EQ(screen::TargetArea().Bottom, 25);
  EXPECT_FALSE(screen::state.Target->Absolute);
  EXPECT_TRUE(screen::TargetLive());
  EXPECT_EQ(screen::state.CurrentPage, 0);
  // Pages above 0 hold nothing after start; in these tests SaveScreen is what brings one into
  // being.
  for (uint8_t n = 1; n < screen::kPageCount; ++n) EXPECT_FALSE(screen::PageExists(n));
  EXPECT_EQ(screen::state.LastError, 0);
  // The kit's direct writes and the console land in the same cells.
  screen::FastWrite(3, 2, 0x1E, "kit");
  EXPECT_EQ(headless::Text(3, 2, 3), "kit");
}

TEST_F(ScreenTest, ErrorTexts) {
  // An ASSERT, because the lines below call through this hook.
  ASSERT_TRUE(screen::state.ErrorTextProc);
  EXPECT_EQ(screen::state.ErrorTextProc(1001), "Insufficient memory to initialize program");
  EXPECT_EQ(screen::state.ErrorTextProc(1002), "Virtual page allocation error");
  // Codes on either side of the known pair, here 0 and 1003, fall back to the general text.
  EXPECT_EQ(screen::state.ErrorTextProc(0), "Internal Fast error");
  EXPECT_EQ(screen::state.ErrorTextProc(1003), "Internal Fast error");
}

TEST_F(ScreenTest, SelectingAnAbsentPageChangesNothing) {
  // A view that starts at column 11 instead of 1, so that a failed selection which reset the view
  // would show in the last check.
  screen::SetView(11, 6, 70, 20);
  screen::SelectPage(5);
  screen::SelectPage(9);
  EXPECT_EQ(screen::state.Target, screen::PageRecord(0));
  EXPECT_EQ(screen::state.CurrentPage, 0);
  EXPECT_EQ(screen::TargetArea().Left, 11);
}

TEST_F(ScreenTest, SetViewIgnoresViewsThatDoNotFit) {
  screen::SetView(11, 6, 70, 20);
  // Left, top, right, bottom. Each entry breaks one rule on the 80 x 25 page: column 0, row 0,
  // right edge 81, bottom edge 26, left 10 beyond right 9, top 10 below bottom 9.
  const uint8_t bad[][4] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                            {1, 1, 80, 26}, {10, 1, 9, 25}, {1, 10, 80, 9}};
  for (const auto& v : bad) screen::SetView(v[0], v[1], v[2], v[3]);
  // A rejected view must leave all its edges alone. If {1, 1, 81, 25} stored its left edge before
  // the right one was refused, Left would read 1 here.
  EXPECT_EQ(screen::TargetArea().Left, 11);
  EXPECT_EQ(screen::TargetArea().Bottom, 20);
  EXPECT_EQ(screen::PageRecord(0)->ViewTop, 6);
  screen::SetView(80, 25, 80, 25);  // one cell is a view
  EXPECT_EQ(screen::PageRecord(0)->ViewLeft, 80);
}

TEST_F(ScreenTest, SaveAndRestoreScreen) {
  FillVideo('.', 0x07);
  screen::SetView(2, 2, 79, 24);
  screen::FastWrite(1, 1, 0x1E, "HELLO");
  // The view begins at (2, 2), so the column is 6 + 2 - 1 = 7 and the row 8 + 2 - 1 = 9. The page
  // record keeps these screen coordinates, not the view's.
  screen::FastGotoXY(6, 8);  // hardware (7, 9)
  screen::SetCursorShape(1, 12);
  screen::SaveScreen(3);
  ASSERT_TRUE(screen::PageExists(3));
  EXPECT_EQ(screen::PageRecord(3)->CursorX, 7);
  EXPECT_EQ(screen::PageRecord(3)->CursorY, 9);

  // Cells, view, cursor position and cursor shape all get other values now, so each check after
  // the restore can pass only if that part was really brought back.
  FillVideo('x', 0x40);
  screen::SetView(1, 1, 80, 25);
  screen::FastGotoXY(1, 1);
  screen::HideCursor();
  screen::SaveScreen(2);
  screen::SelectPage(2);  // restoring makes the screen the target again
  screen::RestoreScreen(3);
  EXPECT_EQ(headless::Text(2, 2, 6), "HELLO.");
  EXPECT_EQ(headless::Attr(2, 2), 0x1E);
  EXPECT_EQ(headless::Text(1, 1, 1), ".");
  EXPECT_EQ(host::CursorCol(), 7);
  EXPECT_EQ(host::CursorRow(), 9);
  EXPECT_EQ(host::CursorStart(), 1);
  EXPECT_EQ(host::CursorEnd(), 12);
  EXPECT_EQ(screen::state.Target, screen::PageRecord(0));
  EXPECT_EQ(screen::state.CurrentPage, 0);
  EXPECT_EQ(screen::TargetArea().Left, 2);
  EXPECT_EQ(screen::PageRecord(0)->ViewBottom, 24);
  // Hardware column 7 counts as 7 - 2 + 1 = 6 only if the saved view came back together with the
  // cursor.
  EXPECT_EQ(screen::FastWhereX(), 6);

  // A hidden cursor saved with a page comes back hidden.
  screen::RestoreScreen(2);
  EXPECT_FALSE(host::CursorVisible());
  EXPECT_EQ(headless::Text(1, 1, 3), "xxx");
}

TEST_F(ScreenTest, PagesAreOffScreenTargets) {
  FillVideo('.', 0x07);
  // Saving creates the page but does not make it the target; the separate SelectPage call does
  // that.
  screen::SaveScreen(4);
  screen::SelectPage(4);
  EXPECT_FALSE(screen::TargetLive());
  screen::FastWrite(1, 1, 0x1E, "page");
  screen::FastGotoXY(5, 6);
  screen::SetCursorShape(3, 4);
  EXPECT_EQ(headless::Text(1, 1, 4), "....");  // not on the screen
  EXPECT_EQ(host::CursorCol(), 1);             // the hardware cursor stays put
  // With a page selected, position and shape live in the page's record, so 5 is reported while the
  // hardware cursor is still in column 1.
  EXPECT_EQ(screen::FastWhereX(), 5);
  EXPECT_EQ(screen::PageRecord(4)->CursorStart, 3);

  // Copies columns 2 to 3 of row 1 to the same place on the visible screen, although page 4 is
  // still the target. Of "page" only "ag" arrives.
  screen::CopyPageRect(4, 2, 1, 3, 1);
  EXPECT_EQ(headless::Text(1, 1, 4), ".ag.");
  screen::CopyPageRect(4, 79, 25, 255, 255);  // clipped to both buffers
  screen::CopyPageRect(6, 1, 1, 80, 25);      // absent page: nothing
  EXPECT_EQ(headless::Text(1, 1, 4), ".ag.");

  // The page being freed is the current target. Selection has to fall back to page 0, or Target
  // would go on pointing at a released page.
  screen::FreePage(4);
  EXPECT_FALSE(screen::PageExists(4));
  EXPECT_EQ(screen::state.Target, screen::PageRecord(0));
  EXPECT_EQ(screen::state.CurrentPage, 0);
  screen::FreePage(0);  // never released
  EXPECT_TRUE(screen::PageExists(0));
}

TEST_F(ScreenTest, PageMemoryFailures) {
  const int32_t budget = 100000;
  host::SetHeapBudget(budget);
  // What the start-up has already taken is measured first, so that the loop can set a budget that
  // leaves an exact free block.
  const int32_t used = HeapUsed(budget);
  const int32_t reserve = misc::state.MemoryReserve;
  // Two bytes a cell, character and attribute: 4000 bytes for a full page.
  const int32_t cells = 80 * 25 * 2;
  struct Case {
    int32_t free_block;
    int16_t error;
  } cases[] = {
      {15, 1001},                                    // not even the record
      {screen::kPageRecordBytes + cells - 1, 1002},  // the record, but not the cells
      {screen::kPageRecordBytes + cells, 0},
  };
  // The order of the cases matters: both failing ones run while page 1 does not exist yet, and
  // only the last one creates it.
  for (const Case& c : cases) {
    screen::state.LastError = 0;
    // FreeBlock leaves out both the used part and the reserve, so adding c.free_block to these two
    // makes it report just that number.
    host::SetHeapBudget(used + reserve + c.free_block);
    ASSERT_EQ(misc::FreeBlock(), c.free_block);
    screen::SaveScreen(1);
    EXPECT_EQ(screen::state.LastError, c.error) << c.free_block;
    EXPECT_EQ(screen::PageExists(1), c.error == 0);
    if (c.error) {
      EXPECT_EQ(misc::FreeBlock(), c.free_block) << "a failed allocation books nothing";
      FillVideo('s', 0x07);
      screen::RestoreScreen(1);  // absent: nothing
      EXPECT_EQ(headless::Text(1, 1, 1), "s");
    }
  }
  // The last case offered exactly the record plus 4000 bytes, and the page took them both; freeing
  // it must give back both parts.
  EXPECT_EQ(misc::FreeBlock(), 0);
  screen::FreePage(1);
  EXPECT_EQ(misc::FreeBlock(), screen::kPageRecordBytes + cells);
}

TEST_F(ScreenTest, InitScreenWithoutMemoryKeepsTheScreenUsable) {
  headless::Start();
  // The budget is set before StartKit so that the kit's own start-up runs short. Drawing still
  // works afterwards because page 0 uses video memory, not heap cells.
  host::SetHeapBudget(1000);
  StartKit();
  EXPECT_EQ(screen::state.LastError, 1001);
  screen::FastWrite(1, 1, 0x1E, "ok");
  EXPECT_EQ(headless::Text(1, 1, 2), "ok");
}

TEST_F(ScreenTest, ScreenCursorFollowsTheView) {
  screen::SetView(11, 6, 70, 20);
  // View to screen: 5 + 11 - 1 = 15 and 3 + 6 - 1 = 8.
  screen::FastGotoXY(5, 3);
  EXPECT_EQ(host::CursorCol(), 15);
  EXPECT_EQ(host::CursorRow(), 8);
  EXPECT_EQ(screen::FastWhereX(), 5);
  EXPECT_EQ(screen::FastWhereY(), 3);
  uint8_t x, y, s, e;
  screen::GetCursor(x, y, s, e);
  EXPECT_EQ(x, 15);  // the hardware cursor as it is
  EXPECT_EQ(y, 8);
  screen::SetAbsolute(true);
  // The same arguments now count from the corner of the whole screen, so column 5 stays 5, and
  // reading the position back ignores the view as well.
  screen::FastGotoXY(5, 3);
  EXPECT_EQ(host::CursorCol(), 5);
  EXPECT_EQ(screen::FastWhereY(), 3);
}

TEST_F(ScreenTest, CursorShapes) {
  uint8_t x, y, s, e;
  screen::HideCursor();
  EXPECT_FALSE(host::CursorVisible());
  screen::GetCursor(x, y, s, e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(screen::CursorHeight(), 16);
  screen::BlockCursor();
  EXPECT_TRUE(host::CursorVisible());
  EXPECT_EQ(host::CursorStart(), 0);
  // The end line equals the cursor height of 16 instead of the last line's index 15.
  EXPECT_EQ(host::CursorEnd(), 16);
  screen::GetCursor(x, y, s, e);
  EXPECT_EQ(e, 16);  // a 16-line block reads back as itself, not as hidden
  screen::UnderlineCursor();
  EXPECT_EQ(host::CursorStart(), 13);
  EXPECT_EQ(host::CursorEnd(), 14);
  // A hidden shape that kept its lines still reads as hidden.
  host::SetCursorShape(0x20 | 6, 7);
  screen::GetCursor(x, y, s, e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
}

TEST_F(ScreenTest, CursorHeightByAdapterAndPage) {
  struct Case {
    uint8_t adapter;
    uint16_t on_screen, off_screen;
  } cases[] = {{1, 14, 14}, {2, 8, 8}, {3, 16, 8}, {5, 16, 8}, {6, 8, 8}, {7, 16, 8}, {8, 16, 8}};
  // Page 1 must exist, since selecting an absent page changes nothing and the second check would
  // measure the visible screen again.
  screen::SaveScreen(1);
  for (const Case& c : cases) {
    // The type is overwritten in place, without a new detection, so CursorHeight has to look it up
    // on each call. By the table, off-screen targets get 8 lines except for adapter 1, which keeps
    // 14.
    display::state.AdapterType = c.adapter;
    screen::SelectPage(0);
    EXPECT_EQ(screen::CursorHeight(), c.on_screen) << int(c.adapter);
    screen::SelectPage(1);
    EXPECT_EQ(screen::CursorHeight(), c.off_screen) << int(c.adapter);
  }
}

TEST_F(ScreenTest, WindowTargetWritesIntoItsBuffer) {
  // Width, height, left, top. The view starts at buffer cell (2, 2), so view position (1, 1) would
  // lie at screen column 10 + 2 - 1 = 11 and row 5 + 2 - 1 = 6.
  GuardedWindow g(20, 8, 10, 5);
  screen::SelectWindowTarget(&g.w);
  EXPECT_TRUE(screen::IsWindowTarget(&g.w));
  EXPECT_EQ(screen::state.Kind, screen::TargetKind::Window);
  screen::FastWrite(1, 1, 0x1E, "X");
  EXPECT_EQ(g.At(2, 2).ch, 'X');
  EXPECT_EQ(headless::Text(11, 6, 1), " ");  // the screen is untouched
  screen::SetAbsolute(true);
  EXPECT_TRUE(g.w.Absolute);
  screen::FastWrite(1, 1, 0x1E, "Y");
  EXPECT_EQ(g.At(1, 1).ch, 'Y');
  // Returns the setting that was in force before, here true, so a caller can put it back later.
  EXPECT_TRUE(screen::SwapAbsolute(false));
  EXPECT_FALSE(g.w.Absolute);
  screen::SetView(3, 3, 10, 5);
  EXPECT_EQ(g.w.ViewLeft, 3);
  EXPECT_EQ(g.w.ViewBottom, 5);
  screen::SetView(1, 1, 21, 8);  // wider than the window: ignored
  EXPECT_EQ(g.w.ViewLeft, 3);

  // The window's position and inner offset, as the input layer's mouse mapping needs them.
  int16_t dx = 0, dy = 0;
  EXPECT_TRUE(screen::TargetOrigin(dx, dy));
  // Window left 10 gives 9 and view left 3 gives 2, so the origin is 11; likewise 4 + 2 = 6 for
  // the rows. Subtracting it turns a screen position into a view position, as the mouse checks
  // below do.
  EXPECT_EQ(dx, 9 + 2);
  EXPECT_EQ(dy, 4 + 2);
  dx = dy = 0;
  // The screen module's link survives the input module's start-up, which came after it.
  headless::PushMouse(0, 20, 10);
  input::KeyPressed();
  bool l, m, r;
  uint8_t mx = 0, my = 0;
  input::GetMouseStatusInWindow(l, m, r, mx, my);
  EXPECT_EQ(mx, 20 - 11);
  EXPECT_EQ(my, 10 - 6);
  g.w.Left = 30;  // moved by the window layer: picked up at once
  screen::TargetOrigin(dx, dy);
  EXPECT_EQ(dx, 29 + 2);

  // The target is a pointer to the caller's window, so it must be dropped before that window goes
  // out of scope.
  screen::ForgetWindowTarget(&g.w);
  EXPECT_FALSE(screen::IsWindowTarget(&g.w));
  EXPECT_EQ(screen::state.Target, screen::PageRecord(0));
  // A page has no origin: the call answers false and sets the offsets to 0, replacing the 31 left
  // from before.
  EXPECT_FALSE(screen::TargetOrigin(dx, dy));
  EXPECT_EQ(dx, 0);
}

TEST_F(ScreenTest, WindowCursor) {
  // A known hardware cursor, visible in column 1, against which the window's changes can be told
  // apart.
  host::SetCursorPos(1, 1);
  host::SetCursorShape(6, 7);
  GuardedWindow below(20, 8, 5, 5);
  screen::SelectWindowTarget(&below.w);
  screen::FastGotoXY(3, 2);
  screen::SetCursorShape(0, 0);
  EXPECT_EQ(below.w.CursorX, 3);
  EXPECT_EQ(below.w.CursorStart, 0);
  EXPECT_EQ(host::CursorCol(), 1);  // not the top window: the hardware cursor stays
  EXPECT_TRUE(host::CursorVisible());
  EXPECT_FALSE(screen::TargetLive());

  GuardedWindow top(20, 8, 70, 5);
  // Being on top is what makes a window target live: from here on its cursor calls reach the
  // hardware too.
  top.w.IsTop = true;
  screen::SelectWindowTarget(&top.w);
  EXPECT_TRUE(screen::TargetLive());
  screen::FastGotoXY(3, 1);  // 3 - 1 + 70 + (2 - 1)
  EXPECT_EQ(host::CursorCol(), 73);
  EXPECT_EQ(host::CursorRow(), 6);
  EXPECT_EQ(screen::FastWhereX(), 3);
  screen::SetCursorShape(2, 5);
  EXPECT_EQ(host::CursorStart(), 2);
  // 20 - 1 + 70 + (2 - 1) = 90, beyond column 80. The position is still stored in the window, but
  // the hardware cursor is hidden.
  screen::FastGotoXY(20, 1);  // column 90: off the screen
  EXPECT_FALSE(host::CursorVisible());
  screen::FastGotoXY(1, 1);  // back on the screen, but hidden until the next shape
  EXPECT_FALSE(host::CursorVisible());
  EXPECT_EQ(host::CursorCol(), 71);
  screen::SetCursorShape(6, 7);
  EXPECT_TRUE(host::CursorVisible());
  screen::FastGotoXY(20, 1);
  screen::SetCursorShape(6, 7);  // the cursor cell is off the screen: shape stored only
  EXPECT_FALSE(host::CursorVisible());
  EXPECT_EQ(top.w.CursorStart, 6);
  uint8_t x, y, s, e;
  screen::GetCursor(x, y, s, e);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(s, 6);
  screen::ForgetWindowTarget(&top.w);
}

TEST_F(ScreenTest, SelectBackground) {
  screen::SetView(11, 6, 70, 20);
  screen::SelectBackground();  // no window open: nothing
  EXPECT_EQ(screen::state.CurrentPage, 0);
  // Two conditions must hold before the background is selected: page 7 exists, and the third hook
  // reports an open window. The steps below supply them one at a time.
  screen::SaveScreen(screen::kBackgroundPage);
  screen::SetWindowHooks({}, {}, [] { return false; });
  screen::SelectBackground();
  EXPECT_EQ(screen::state.CurrentPage, 0);
  screen::SetWindowHooks({}, {}, [] { return true; });
  screen::SelectBackground();
  EXPECT_EQ(screen::state.CurrentPage, 7);
  // The background is addressed as a full 80 x 25 area, even though the page was saved with a view
  // starting at column 11.
  EXPECT_EQ(screen::TargetArea().Left, 1);
  EXPECT_EQ(screen::TargetArea().Right, 80);
  EXPECT_EQ(screen::TargetArea().Bottom, 25);
  screen::FastWrite(1, 1, 0x1E, "bg");
  EXPECT_EQ(screen::PageRecord(7)->Cells[0].ch, 'b');
  // The page keeps the screen's view for the restore.
  screen::RestoreScreen(screen::kBackgroundPage);
  EXPECT_EQ(screen::TargetArea().Left, 11);
  EXPECT_EQ(headless::Text(1, 1, 2), "bg");
  screen::SetWindowHooks({}, {}, {});  // the links outlive Start()
}

TEST_F(ScreenTest, CompositionHooks) {
  int recomposed = 0, refreshed = 0;
  screen::RecomposeScreen();  // defaults do nothing
  // The hooks capture local counters by reference, so they must be emptied before the test
  // returns.
  screen::SetWindowHooks([&] { ++recomposed; }, [&] { ++refreshed; }, {});
  screen::RecomposeScreen();
  screen::RefreshScreen();
  GuardedWindow g(10, 5);
  screen::SelectWindowTarget(&g.w);
  uint16_t delay = 1;
  input::AutoRepeatPause(true, true, delay);
  EXPECT_EQ(recomposed, 1);
  // One refresh comes from RefreshScreen and the other from AutoRepeatPause, which runs here with
  // a window as the target. Neither recomposes.
  EXPECT_EQ(refreshed, 2);
  screen::ForgetWindowTarget(&g.w);
  screen::SetWindowHooks({}, {}, {});  // the links outlive Start()
}

TEST_F(ScreenTest, ShutdownClearsTheScreenAndPutsBackTheCursorShape) {
  EXPECT_EQ(screen::state.StartCursorStart, 6);
  EXPECT_EQ(screen::state.StartCursorEnd, 7);
  // Cells, cursor and console colour are all moved away from their start values, so that each
  // reset by the shutdown can be seen.
  FillVideo('z', 0x4F);
  screen::FastGotoXY(30, 10);
  screen::HideCursor();
  console::SetTextAttr(0x4E);
  screen::ShutdownScreen();
  EXPECT_EQ(console::TextAttr(), 0x07);  // the mode switch resets the console's colours too
  for (uint8_t row = 1; row <= 25; ++row) {
    EXPECT_EQ(headless::Row(row), std::string(80, ' '));
    EXPECT_EQ(headless::Attr(80, row), 0x07);
  }
  EXPECT_TRUE(host::CursorVisible());
  EXPECT_EQ(host::CursorStart(), 6);
  EXPECT_EQ(host::CursorEnd(), 7);
  EXPECT_EQ(host::CursorCol(), 1);
}

TEST(Display, DetectionFollowsTheHost) {
  headless::Start();
  StartKit();
  EXPECT_EQ(display::state.AdapterType, display::kVgaColour);
  EXPECT_TRUE(display::state.ColourMode);
  EXPECT_TRUE(display::IsColourDisplay());
  EXPECT_EQ(display::state.ScreenCols, 80);
  EXPECT_EQ(display::state.ScreenRows, 25);
  EXPECT_EQ(display::state.ButtonPressMs, 100);
  EXPECT_EQ(display::state.VideoCells, host::VideoCells());
  // The override alone turns the answer to false, with a colour adapter still detected.
  display::state.ForceMono = true;
  EXPECT_FALSE(display::IsColourDisplay());

  host::Backend mono;
  mono.colour = false;
  host::InstallBackend(mono);
  // Detection has to run again, as the values read from the colour host would otherwise remain in
  // the display state.
  display::Start();
  EXPECT_EQ(display::DetectAdapter(), display::kVgaMono);
  EXPECT_FALSE(display::state.ColourMode);
  EXPECT_FALSE(display::IsColourDisplay());
  // Starts the headless host again, so that later tests do not run on the monochrome one.
  headless::Start();
}

}  // namespace
