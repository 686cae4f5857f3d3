// Test fixture for the screen layer: a fresh headless host and the kit's lower modules started.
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
#include "platform/headless.h"
#include "platform/host.h"
#include "tests/support/kit_fixture.h"

// Starts the kit up to the input module (which starts after the screen layer, as in the program).
inline void StartKit() {
  kit::StartUpTo<kit::Module::kInput>();
}

class ScreenTest : public testing_support::KitTest<kit::Module::kInput> {
 protected:
  // Fills the whole visible screen with one character and attribute.
  static void FillVideo(uint8_t ch, uint8_t a) {
    for (int i = 0; i < host::kScreenCells; ++i) host::VideoCells()[i] = {ch, a};
  }
  static std::string Text(uint8_t col, uint8_t row, uint8_t len) {
    return headless::Text(col, row, len);
  }
  static std::string AttrsOf(uint8_t col, uint8_t row, uint8_t len) {
    std::string s;
    for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(headless::Attr(col + i, row)));
    return s;
  }
  // Bytes the host heap has booked so far.
  static int32_t HeapUsed(int32_t budget) { return budget - host::HeapMemAvail(); }
};

// A window buffer with guard cells around it, so that a write outside the buffer shows up
// (and, in the sanitizer build, the buffer's heap block ends where the guards do).
struct GuardedWindow {
  static constexpr int kGuard = 64;
  static constexpr host::Cell kGuardCell{'G', 0xEE};
  static constexpr host::Cell kFillCell{'.', 0x07};
  std::vector<host::Cell> store;
  screen::WindowTarget w;

  GuardedWindow(uint8_t width, uint8_t height, int8_t left = 1, int8_t top = 1) {
    store.assign(static_cast<size_t>(width) * height + 2 * kGuard, kGuardCell);
    for (int i = 0; i < width * height; ++i) store[kGuard + i] = kFillCell;
    w.Cells = store.data() + kGuard;
    w.Width = width;
    w.Height = height;
    w.Left = left;
    w.Top = top;
    w.ViewLeft = 2;
    w.ViewTop = 2;
    w.ViewRight = width > 1 ? width - 1 : 1;
    w.ViewBottom = height > 1 ? height - 1 : 1;
  }
  bool GuardsIntact() const {
    for (int i = 0; i < kGuard; ++i) {
      const host::Cell& a = store[i];
      const host::Cell& b = store[store.size() - 1 - i];
      if (a.ch != 'G' || a.attr != 0xEE || b.ch != 'G' || b.attr != 0xEE) return false;
    }
    return true;
  }
  host::Cell& At(int col, int row) { return w.Cells[(row - 1) * w.Width + (col - 1)]; }
};
