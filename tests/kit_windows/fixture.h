// Test fixture for the window layer: a fresh headless host and the kit started up to windows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/conv.h"
#include "kit/base/misc.h"
#include "kit/input/input.h"
#include "kit/kit.h"
#include "kit/screen/attr.h"
#include "kit/screen/display.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/msgbox.h"
#include "kit/windows/winctl.h"
#include "kit/windows/windows.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "tests/support/kit_fixture.h"

// The screen as the test saw it at one moment.
struct Snapshot {
  std::vector<host::Cell> cells;
  uint8_t cursorCol = 0, cursorRow = 0, cursorStart = 0, cursorEnd = 0;

  static Snapshot Take() {
    Snapshot s;
    s.cells.assign(host::VideoCells(), host::VideoCells() + host::kScreenCells);
    s.cursorCol = host::CursorCol();
    s.cursorRow = host::CursorRow();
    s.cursorStart = host::CursorStart();
    s.cursorEnd = host::CursorEnd();
    return s;
  }
  const host::Cell& At(int col, int row) const {
    return cells[static_cast<size_t>((row - 1) * host::kScreenCols + (col - 1))];
  }
  uint8_t Ch(int col, int row) const { return At(col, row).ch; }
  uint8_t Attr(int col, int row) const { return At(col, row).attr; }
  std::string Text(int col, int row, int len) const {
    std::string out;
    for (int c = col; c < col + len && c <= host::kScreenCols; ++c)
      out.push_back(static_cast<char>(Ch(c, row)));
    return out;
  }
  bool SameCells(const Snapshot& o) const {
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].ch != o.cells[i].ch || cells[i].attr != o.cells[i].attr) return false;
    return true;
  }
  bool SameCursor(const Snapshot& o) const {
    return cursorCol == o.cursorCol && cursorRow == o.cursorRow && cursorStart == o.cursorStart &&
           cursorEnd == o.cursorEnd;
  }
  std::string Dump() const {
    std::string out;
    for (int r = 1; r <= host::kScreenRows; ++r) {
      for (int c = 1; c <= host::kScreenCols; ++c) {
        uint8_t ch = Ch(c, r);
        out.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.');
      }
      out.push_back('\n');
    }
    return out;
  }
};

class WindowsTest : public testing_support::KitTest<kit::Module::kWindows> {
 protected:
  // F9 means nothing to any dialog: the tests push it to look at the screen mid-dialog.
  static constexpr uint8_t kMarkScan = 67;
  static constexpr input::KeyCode kMark = 256 + kMarkScan;

  void SetUp() override {
    marks.clear();
    KitTest::SetUp();
    console::Start();
  }

  // A record screen written the editor's way: console output into video memory, with a
  // distinct character and colour in every cell, and the cursor somewhere in the middle.
  static void WriteRecordScreen() {
    for (int row = 1; row <= 25; ++row) {
      console::GotoXY(1, row);
      console::SetTextAttr(static_cast<uint8_t>(0x10 + row % 7));
      std::string line;
      for (int col = 1; col <= 80; ++col)
        line.push_back(static_cast<char>('!' + (row * 7 + col) % 90));
      // The last cell is written directly: the console would scroll after it.
      console::Write(row == 25 ? std::string_view(line).substr(0, 79) : std::string_view(line));
    }
    console::GotoXY(33, 14);
    screen::HideCursor();
  }

  // Every time the mark key is read, the screen is kept for the test to look at.
  void CaptureOnMark() {
    input::state.KeyHook = [this](input::KeyCode& k, uint8_t&, uint8_t&) {
      if (k == kMark) marks.push_back(Snapshot::Take());
    };
  }
  static void PushMark() { headless::PushExtended(kMarkScan); }

  // Sets the heap budget so that exactly `free` bytes are free now.
  static void LeaveFree(int32_t free) {
    constexpr int32_t kLarge = 16 * 1024 * 1024;
    host::SetHeapBudget(kLarge);
    host::SetHeapBudget(kLarge - host::HeapMemAvail() + free);
  }

  std::vector<Snapshot> marks;
};
