// Message box and yes/no box: layout, buttons, focus and the dialog's own event loop.
#include "kit/windows/msgbox.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kit/base/conv.h"
#include "kit/base/misc.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/winctl.h"
#include "kit/windows/windows.h"

namespace msgbox {

namespace {

constexpr size_t kCaptionCapacity = 20;
// The caption a dialog without a first caption shows.
constexpr const char* kFallbackCaption = "  ~O~K  ";

struct Button {
  uint8_t X1 = 0, X2 = 0;  // inner-area columns
  ShortString Caption;
  KeyCode Key = 0;
};

struct Dialog {
  uint8_t Window = 0;
  std::array<Button, 3> Buttons;
  uint8_t Count = 1;
  uint8_t Focus = 1;
  uint8_t Row = 0;       // inner-area row of the buttons
  bool Pressed = false;  // the focused button is drawn pressed now
};

// The reserve is lifted while the box is shown, so that a message can still appear when only
// the reserve is left; it comes back however the dialog ends.
class ReserveLifted {
 public:
  ReserveLifted() : saved_(misc::state.MemoryReserve) { misc::state.MemoryReserve = 0; }
  ~ReserveLifted() { misc::state.MemoryReserve = saved_; }
  ReserveLifted(const ReserveLifted&) = delete;
  ReserveLifted& operator=(const ReserveLifted&) = delete;

 private:
  int32_t saved_;
};

uint8_t Entry(int i) {
  return scheme::state.ColourScheme[static_cast<size_t>(i)];
}

// Draws button i (1-based). Unless forced, only a change of the focused button's pressed state
// is drawn.
void DrawDialogButton(Dialog& d, uint8_t i, bool pressed, bool forced) {
  const bool focused = i == d.Focus;
  if (!forced && (!focused || pressed == d.Pressed)) return;
  windows::SelectWindow(d.Window);
  const Button& b = d.Buttons[i - 1];
  if (pressed)
    scheme::DrawButtonPressed(b.X1, b.X2, d.Row, Entry(29), Entry(28), b.Caption);
  else if (focused && d.Count > 1)
    scheme::DrawButton(b.X1, b.X2, d.Row, Entry(29), Entry(28), b.Caption);
  else
    scheme::DrawButton(b.X1, b.X2, d.Row, Entry(27), Entry(26), b.Caption);
  if (focused) {
    d.Pressed = pressed;
    const int col = b.X1 + (b.X2 - b.X1) / 2 + (pressed ? 1 : 0);
    screen::FastGotoXY(static_cast<uint8_t>(col), d.Row);
  }
  windows::RefreshScreen();
}

void MoveFocus(Dialog& d, uint8_t b) {
  if (b == d.Focus) return;
  const uint8_t old = d.Focus;
  d.Focus = b;
  d.Pressed = false;
  DrawDialogButton(d, old, false, true);
  DrawDialogButton(d, b, false, true);
}

// The button under an inner-area cell, 0 for none.
uint8_t ButtonAt(const Dialog& d, uint8_t col, uint8_t row) {
  if (row != d.Row) return 0;
  for (uint8_t i = 1; i <= d.Count; ++i)
    if (col >= d.Buttons[i - 1].X1 && col <= d.Buttons[i - 1].X2) return i;
  return 0;
}

std::vector<ShortString> SplitLines(const ShortString& text) {
  std::vector<ShortString> lines;
  std::string_view rest = text.view();
  for (;;) {
    const size_t bar = rest.find(conv::state.LineSeparator);
    lines.emplace_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest = rest.substr(bar + 1);
  }
  return lines;
}

// Follows the left button after a press on button b. True when it was released on b.
bool TrackButton(Dialog& d, uint8_t b) {
  const Button& btn = d.Buttons[b - 1];
  bool on = false;
  windows::FollowLeftButton(false, [&](uint8_t x, uint8_t y, bool held) {
    const uint8_t col = windows::WindowColumn(d.Window, x);
    const uint8_t row = windows::WindowRow(d.Window, y);
    // The pressed face sits one column further right.
    on = row == d.Row && col >= btn.X1 && col <= btn.X2 + (d.Pressed ? 1 : 0);
    if (held) DrawDialogButton(d, b, on, false);
  });
  if (!on) DrawDialogButton(d, b, false, false);
  return on;
}

}  // namespace

uint8_t RunDialog(const ShortString& Title, const ShortString& Text, const ShortString& Caption1,
                  const ShortString& Caption2, const ShortString& Caption3, KeyCode Key1,
                  KeyCode Key2, KeyCode Key3, uint8_t DefaultButton, uint8_t EscapeResult) {
  ReserveLifted reserve;
  const int cols = windows::state.ScreenCols, rows = windows::state.ScreenRows;

  Dialog d;
  d.Buttons[0].Caption =
      Caption1.empty() ? ShortString(kFallbackCaption) : Caption1.substr(0, kCaptionCapacity);
  d.Buttons[1].Caption = Caption2.substr(0, kCaptionCapacity);
  d.Buttons[2].Caption = Caption3.substr(0, kCaptionCapacity);
  d.Buttons[0].Key = Key1;
  d.Buttons[1].Key = Key2;
  d.Buttons[2].Key = Key3;
  d.Count = Caption2.empty() ? 1 : (Caption3.empty() ? 2 : 3);

  int rowWidth = 5 * (d.Count - 1);
  for (uint8_t i = 0; i < d.Count; ++i) rowWidth += screen::HotkeyLength(d.Buttons[i].Caption);
  int W = std::max({int{conv::WidestLine(Text)}, int{Title.length()}, rowWidth});
  if (W + 8 > cols) W = cols - 8;
  int H = conv::LineCount(Text);
  if (H + 5 > rows) H = rows - 5;
  const int x1 = (cols - W - 8) / 2 + 1, y1 = (rows - H - 5) / 2 + 1;

  d.Window = windows::CreateWindow(
      static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x1 + W + 8),
      static_cast<int16_t>(y1 + H + 5), windows::state.DialogFrameStyle);
  if (d.Window == 0) return EscapeResult;
  windows::SetWindowKind(d.Window, 3);
  windows::SetWindowTitle(d.Window, Title);
  windows::SetWindowColour(d.Window, 6, Entry(15));
  windows::SetWindowColour(d.Window, 4, Entry(15));
  windows::SetWindowColour(d.Window, 5, Entry(16));
  windows::SetWindowColour(d.Window, 8, Entry(19));
  windows::SetWindowColour(d.Window, 7, Entry(17));
  windows::SetWindowColour(d.Window, 10, Entry(17));
  windows::SetWindowNumberShown(d.Window, false);

  if (!input::MouseShown()) input::ShowMouse(true);
  windows::ShowWindow(d.Window);
  windows::SelectWindow(d.Window);

  const std::vector<ShortString> lines = SplitLines(Text);
  for (int i = 1; i <= H && i <= static_cast<int>(lines.size()); ++i) {
    const ShortString& line = lines[static_cast<size_t>(i - 1)];
    const uint8_t row = static_cast<uint8_t>(i + 1);
    if (line.at(0) == '^')
      screen::FastHotkeyCentre(row, Entry(20), Entry(19), line.view().substr(1));
    else
      screen::FastHotkey(4, row, Entry(20), Entry(19), line);
  }

  d.Focus = DefaultButton >= 1 && DefaultButton <= d.Count ? DefaultButton : 1;
  d.Row = static_cast<uint8_t>(H + 3);
  int start = (W + 8 - rowWidth) / 2;
  for (uint8_t i = 0; i < d.Count; ++i) {
    Button& b = d.Buttons[i];
    b.X1 = static_cast<uint8_t>(start);
    b.X2 = static_cast<uint8_t>(start + screen::HotkeyLength(b.Caption) - 1);
    start = b.X2 + 5;
  }
  for (uint8_t i = 1; i <= d.Count; ++i) DrawDialogButton(d, i, false, true);

  auto close = [&](uint8_t result) {
    windows::CloseWindow(d.Window);
    return result;
  };
  for (;;) {
    input::WaitKey(0);
    KeyCode code = input::state.LastKey;
    uint8_t x = input::state.LastMouseX, y = input::state.LastMouseY;
    if (windows::IsWindowControl(code, x, y)) windows::HandleWindowControl(code, x, y);

    switch (code) {
      case input::kWindowClosed:
        close(d.Focus);
        input::WaitMouseRelease();
        return d.Focus;
      case input::kWindowMoved:
        continue;
      case input::kTab:
      case input::kDown:
      case input::kRight:
        if (d.Count > 1) MoveFocus(d, static_cast<uint8_t>(d.Focus % d.Count + 1));
        continue;
      case input::kShiftTab:
      case input::kLeft:
      case input::kUp:
        if (d.Count > 1) MoveFocus(d, static_cast<uint8_t>(d.Focus == 1 ? d.Count : d.Focus - 1));
        continue;
      case input::kEnter:
        return close(d.Focus);
      case input::kEsc:
        if (EscapeResult == 0) continue;
        d.Focus = EscapeResult;
        return close(EscapeResult);
      case input::kLeftClick: {
        const uint8_t b =
            ButtonAt(d, windows::WindowColumn(d.Window, x), windows::WindowRow(d.Window, y));
        if (b == 0) {
          input::WaitMouseRelease();
          continue;
        }
        MoveFocus(d, b);
        if (TrackButton(d, b)) return close(b);
        continue;
      }
      default: {
        KeyCode key = code;
        if (key >= 33 && key <= 255)
          key = static_cast<uint8_t>(conv::UpCaseChar(static_cast<char>(key)));
        for (uint8_t i = 1; i <= d.Count; ++i) {
          if (d.Buttons[i - 1].Key != 0 && d.Buttons[i - 1].Key == key) {
            MoveFocus(d, i);
            return close(i);
          }
        }
        continue;
      }
    }
  }
}

void MessageBox(const ShortString& Title, const ShortString& Text) {
  RunDialog(Title, Text, windows::state.OkCaption, "", "", windows::state.OkHotkey, 0, 0, 1, 1);
}

uint8_t AskYesNo(const ShortString& Title, const ShortString& Text) {
  return RunDialog(Title, Text, windows::state.YesCaption, windows::state.NoCaption, "",
                   windows::state.YesHotkey, windows::state.NoHotkey, 0, 1, 2);
}

}  // namespace msgbox
