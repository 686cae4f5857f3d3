// Test fixture for the prompt dialogs: a fresh headless host, the kit started up to the prompts,
// and screen snapshots taken when the script sends a marker key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/conv.h"
#include "kit/base/misc.h"
#include "kit/forms/buttons.h"
#include "kit/forms/forms.h"
#include "kit/forms/spin.h"
#include "kit/input/input.h"
#include "kit/kit.h"
#include "kit/prompt/prompt.h"
#include "kit/screen/attr.h"
#include "kit/screen/display.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "tests/support/kit_fixture.h"

using Screen = std::vector<host::Cell>;

inline Screen TakeScreen() {
  return Screen(host::VideoCells(), host::VideoCells() + host::kScreenCells);
}

inline bool SameCells(const Screen& a, const Screen& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
  return true;
}

// Characters of a snapshot, like headless::Text.
inline std::string TextOf(const Screen& s, int col, int row, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out += static_cast<char>(s[(row - 1) * 80 + (c - 1)].ch);
  return out;
}
inline uint8_t CharOf(const Screen& s, int col, int row) {
  return s[(row - 1) * 80 + (col - 1)].ch;
}
inline uint8_t AttrOf(const Screen& s, int col, int row) {
  return s[(row - 1) * 80 + (col - 1)].attr;
}

class PromptTest : public testing_support::KitTest<kit::Module::kPrompt> {
 protected:
  // F12: no dialog uses it. The input hook photographs the screen and swallows the key.
  static constexpr uint8_t kSnapScan = 0x86;
  static constexpr input::KeyCode kSnapKey = 256 + kSnapScan;

  void SetUp() override {
    KitTest::SetUp();
    input::state.KeyHook = [this](input::KeyCode& key, uint8_t&, uint8_t&) {
      if (key != kSnapKey) return;
      shots.push_back(TakeScreen());
      cursors.push_back({host::CursorCol(), host::CursorRow()});
      key = 0;
    };
    // A record screen under the dialogs: every cell different from its neighbours.
    for (int i = 0; i < host::kScreenCells; ++i)
      host::VideoCells()[i] = {static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 7 + 1)};
    before = TakeScreen();
  }

  static void Snap() { headless::PushExtended(kSnapScan); }
  // A click of the left button, apart in time from the keys before and after it (a held
  // button would otherwise be read before keystrokes that are already waiting).
  static void Click(uint8_t col, uint8_t row) {
    headless::PushWait(50);
    headless::PushClick(col, row);
    headless::PushWait(50);
  }
  static void Key(input::KeyCode code) {
    if (code < 256)
      headless::PushKey(static_cast<uint8_t>(code));
    else
      headless::PushExtended(static_cast<uint8_t>(code - 256));
  }

  // Screen cells of the last dialog's interior column c and row r (frame style 7), and of its
  // input field (on interior row 2, or 3 with the prompt above it).
  static int ScreenCol(int c) { return prompt::state.Rect.Left + c + 1; }
  static int ScreenRow(int r) { return prompt::state.Rect.Top + r; }
  static int FieldCol() { return ScreenCol(prompt::state.FieldColumn); }
  static int FieldRow(bool above = false) { return ScreenRow(above ? 3 : 2); }

  // The screen is as it was before the dialog, and the script has been used up exactly.
  void ExpectClosedCleanly() {
    EXPECT_TRUE(SameCells(TakeScreen(), before)) << headless::Dump();
    EXPECT_EQ(headless::PendingSteps(), 0u);
    EXPECT_FALSE(host::KeyWaiting());
    EXPECT_EQ(windows::WindowCount(), 0);
    EXPECT_FALSE(forms::state.TempFormActive);
  }

  Screen before;
  std::vector<Screen> shots;
  std::vector<std::pair<uint8_t, uint8_t>> cursors;
};
