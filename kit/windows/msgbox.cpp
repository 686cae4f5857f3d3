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
  // The layout: the inner area's width and height and the window's top-left screen cell.
  int Width = 0, Height = 0;
  int Left = 0, Top = 0;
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
    scheme::DrawButtonPressed(b.X1, b.X2, d.Row, Entry(scheme::kFocusButtonHotEntry),
                              Entry(scheme::kFocusButtonEntry), b.Caption);
  else if (focused && d.Count > 1)
    scheme::DrawButton(b.X1, b.X2, d.Row, Entry(scheme::kFocusButtonHotEntry),
                       Entry(scheme::kFocusButtonEntry), b.Caption);
  else
    scheme::DrawButton(b.X1, b.X2, d.Row, Entry(scheme::kButtonHotEntry),
                       Entry(scheme::kButtonEntry), b.Caption);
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

// The buttons' captions and keys, and the size and place of a box for Text and Title: as wide
// as the widest of text, title and button row, as tall as the text, centred, within the screen.
Dialog LayoutDialog(const ShortString& Title, const ShortString& Text,
                    const std::array<const ShortString*, 3>& captions,
                    const std::array<KeyCode, 3>& keys) {
  const int cols = windows::state.ScreenCols, rows = windows::state.ScreenRows;
  Dialog d;
  for (size_t i = 0; i < 3; ++i) {
    d.Buttons[i].Caption = captions[i]->substr(0, kCaptionCapacity);
    d.Buttons[i].Key = keys[i];
  }
  if (captions[0]->empty()) d.Buttons[0].Caption = kFallbackCaption;
  d.Count = captions[1]->empty() ? 1 : (captions[2]->empty() ? 2 : 3);

  int rowWidth = 5 * (d.Count - 1);
  for (uint8_t i = 0; i < d.Count; ++i) rowWidth += screen::HotkeyLength(d.Buttons[i].Caption);
  d.Width = std::max({int{conv::WidestLine(Text)}, int{Title.length()}, rowWidth});
  if (d.Width + 8 > cols) d.Width = cols - 8;
  d.Height = conv::LineCount(Text);
  if (d.Height + 5 > rows) d.Height = rows - 5;
  d.Left = (cols - d.Width - 8) / 2 + 1;
  d.Top = (rows - d.Height - 5) / 2 + 1;
  d.Row = static_cast<uint8_t>(d.Height + 3);
  int start = (d.Width + 8 - rowWidth) / 2;
  for (uint8_t i = 0; i < d.Count; ++i) {
    Button& btn = d.Buttons[i];
    btn.X1 = static_cast<uint8_t>(start);
    btn.X2 = static_cast<uint8_t>(start + screen::HotkeyLength(btn.Caption) - 1);
    start = btn.X2 + 5;
  }
  return d;
}

// Creates the movable dialog window in the dialog colours, shows the pointer and the window and
// makes it the target. False when the window cannot be created.
bool OpenDialog(Dialog& d, const ShortString& Title) {
  using namespace windows;
  d.Window = CreateWindow(static_cast<int16_t>(d.Left), static_cast<int16_t>(d.Top),
                          static_cast<int16_t>(d.Left + d.Width + 8),
                          static_cast<int16_t>(d.Top + d.Height + 5), state.DialogFrameStyle);
  if (d.Window == 0) return false;
  SetWindowKind(d.Window, kKindMovable);
  SetWindowTitle(d.Window, Title);
  SetWindowColour(d.Window, kFaceElement, Entry(scheme::kDialogFaceEntry));
  SetWindowColour(d.Window, kFrameElement, Entry(scheme::kDialogFaceEntry));
  SetWindowColour(d.Window, kShadeElement, Entry(scheme::kDialogShadeEntry));
  SetWindowColour(d.Window, kInteriorElement, Entry(scheme::kDialogTextEntry));
  SetWindowColour(d.Window, kTitleElement, Entry(scheme::kDialogTitleEntry));
  SetWindowColour(d.Window, kBarElement, Entry(scheme::kDialogTitleEntry));
  SetWindowNumberShown(d.Window, false);

  if (!input::MouseShown()) input::ShowMouse(true);
  ShowWindow(d.Window);
  SelectWindow(d.Window);
  return true;
}

// Writes the text's lines (a line starting with "^" centred) and every button, the default
// one focused.
void DrawDialog(Dialog& d, const ShortString& Text, uint8_t DefaultButton) {
  const std::vector<ShortString> lines = SplitLines(Text);
  const uint8_t hot = Entry(scheme::kDialogHotEntry), text = Entry(scheme::kDialogTextEntry);
  for (int i = 1; i <= d.Height && i <= static_cast<int>(lines.size()); ++i) {
    const ShortString& line = lines[static_cast<size_t>(i - 1)];
    const uint8_t row = static_cast<uint8_t>(i + 1);
    if (line.at(0) == '^')
      screen::FastHotkeyCentre(row, hot, text, line.view().substr(1));
    else
      screen::FastHotkey(4, row, hot, text, line);
  }
  d.Focus = DefaultButton >= 1 && DefaultButton <= d.Count ? DefaultButton : 1;
  for (uint8_t i = 1; i <= d.Count; ++i) DrawDialogButton(d, i, false, true);
}

// The button a key chooses by its hot key (letters in either case), 0 for none.
uint8_t ButtonForKey(const Dialog& d, KeyCode key) {
  if (key >= 33 && key <= 255) key = static_cast<uint8_t>(conv::UpCaseChar(static_cast<char>(key)));
  for (uint8_t i = 1; i <= d.Count; ++i)
    if (d.Buttons[i - 1].Key != 0 && d.Buttons[i - 1].Key == key) return i;
  return 0;
}

// Reads events until a button is chosen, closes the window and returns the button's number.
uint8_t DialogLoop(Dialog& d, uint8_t EscapeResult) {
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
      default:
        if (const uint8_t b = ButtonForKey(d, code); b != 0) {
          MoveFocus(d, b);
          return close(b);
        }
        continue;
    }
  }
}

}  // namespace

uint8_t RunDialog(const ShortString& Title, const ShortString& Text, const ShortString& Caption1,
                  const ShortString& Caption2, const ShortString& Caption3, KeyCode Key1,
                  KeyCode Key2, KeyCode Key3, uint8_t DefaultButton, uint8_t EscapeResult) {
  ReserveLifted reserve;
  Dialog d = LayoutDialog(Title, Text, {&Caption1, &Caption2, &Caption3}, {Key1, Key2, Key3});
  if (!OpenDialog(d, Title)) return EscapeResult;
  DrawDialog(d, Text, DefaultButton);
  return DialogLoop(d, EscapeResult);
}

void MessageBox(const ShortString& Title, const ShortString& Text) {
  RunDialog(Title, Text, windows::state.OkCaption, "", "", windows::state.OkHotkey, 0, 0, 1, 1);
}

uint8_t AskYesNo(const ShortString& Title, const ShortString& Text) {
  return RunDialog(Title, Text, windows::state.YesCaption, windows::state.NoCaption, "",
                   windows::state.YesHotkey, windows::state.NoHotkey, 0, 1, 2);
}

}  // namespace msgbox
