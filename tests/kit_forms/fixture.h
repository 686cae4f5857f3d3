// Test fixture of the form engine: the kit started on the headless host, scripted keys, snapshots.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kit/base/conv.h"
#include "kit/base/misc.h"
#include "kit/forms/buttons.h"
#include "kit/forms/forms.h"
#include "kit/forms/spin.h"
#include "kit/input/input.h"
#include "kit/kit.h"
#include "kit/screen/attr.h"
#include "kit/screen/display.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "tests/support/kit_fixture.h"

namespace formtest {

using input::KeyCode;

inline constexpr char kFillChar = static_cast<char>(250);
// A key that nothing in the kit acts on: the input hook turns it into a snapshot of the screen.
inline constexpr KeyCode kSnapKey = input::kF9;

// The screen at one moment.
struct Snapshot {
  std::array<host::Cell, host::kScreenCells> cells;
  uint8_t cursorCol = 0, cursorRow = 0, cursorStart = 0;
  std::string Text(uint8_t col, uint8_t row, uint8_t len) const {
    std::string s;
    for (int c = col; c < col + len && c <= 80; ++c)
      s += static_cast<char>(cells[(row - 1) * 80 + (c - 1)].ch);
    return s;
  }
  uint8_t Attr(uint8_t col, uint8_t row) const { return cells[(row - 1) * 80 + (col - 1)].attr; }
  bool Shows(std::string_view text) const {
    for (uint8_t r = 1; r <= 25; ++r)
      if (Text(1, r, 80).find(text) != std::string::npos) return true;
    return false;
  }
};

// Pushes one key code as the keystroke that gives it.
inline void Key(KeyCode code) {
  if (code < 256)
    headless::PushKey(static_cast<uint8_t>(code));
  else
    headless::PushExtended(static_cast<uint8_t>(code - 256));
}
inline void Keys(std::initializer_list<KeyCode> codes) {
  for (KeyCode c : codes) Key(c);
}
inline void Type(std::string_view text) {
  headless::PushText(text);
}

// Text shown on the screen now (code page 437 bytes).
inline std::string Screen(uint8_t col, uint8_t row, uint8_t len) {
  return headless::Text(col, row, len);
}
inline std::string Fills(int n) {
  return std::string(static_cast<size_t>(n), kFillChar);
}

class FormsTest : public testing_support::KitTest<kit::Module::kSpin> {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    input::state.KeyHook = [this](KeyCode& k, uint8_t&, uint8_t&) {
      if (k != kSnapKey) return;
      Snapshot s;
      std::copy(host::VideoCells(), host::VideoCells() + host::kScreenCells, s.cells.begin());
      s.cursorCol = host::CursorCol();
      s.cursorRow = host::CursorRow();
      s.cursorStart = host::CursorStart();
      snaps.push_back(s);
      k = 0;
    };
  }
  void TearDown() override {
    // Fields refer to the test's variables: drop them before those go.
    forms::Start();
  }

  // A slot's attribute in the active form.
  static uint8_t Slot(uint8_t k) { return forms::ActiveForm()->Colours[k]; }
  // Counts the ErrorBeep and AlertBeep melodies among the recorded tones.
  static int Beeps(uint16_t firstHz) {
    int n = 0;
    for (const auto& t : headless::Tones())
      if (t.hz == firstHz) ++n;
    return n;
  }
  static int ErrorBeeps() { return Beeps(800); }
  static int AlertBeeps() { return Beeps(100); }

  // Runs the active form; a script that runs dry fails the test with the screen.
  uint8_t Run(uint8_t start = 1) {
    try {
      return forms::RunForm(start);
    } catch (const headless::ScriptExhausted& e) {
      ADD_FAILURE() << "script exhausted:\n" << e.screen;
      return 255;
    }
  }

  std::vector<Snapshot> snaps;
};

}  // namespace formtest
