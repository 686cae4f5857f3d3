// Spin fields: the arrow box, Alt+Up and Alt+Down, and held arrows with the mouse repeat.
#include "kit/forms/spin.h"

#include "kit/screen/attr.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"

namespace spin {

using forms::Field;

State state;

namespace {

// Kind data: 32-bit maximum, 32-bit minimum, 32-bit step.
constexpr uint8_t kMaxOffset = 0;
constexpr uint8_t kMinOffset = 4;
constexpr uint8_t kStepOffset = 8;

int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The next value up or down, or false when the limit stops it.
bool Stepped(const Field& f, int32_t value, bool up, int32_t& next) {
  int32_t mx = forms::KindLong(f, kMaxOffset), mn = forms::KindLong(f, kMinOffset);
  int32_t step = forms::KindLong(f, kStepOffset);
  if (mn != mx && (up ? value >= mx : value <= mn)) return false;
  next = Clamp32(static_cast<int64_t>(value) + (up ? step : -static_cast<int64_t>(step)));
  return true;
}

void StepKey(Field& f, bool up) {
  int32_t v, next;
  if (!conv::ReadWholeNumber(f.Text, v)) return;
  if (!Stepped(f, v, up, next)) return;
  f.Text = conv::LongToStr(next);
  forms::CursorToEnd(f);
}

// The value follows a held arrow: at once, after MouseRepeatFirstMs, then every
// MouseRepeatNextMs, while the pointer stays on the arrow.
void HoldStep(Field& f, bool up) {
  uint16_t delay = input::state.MouseRepeatFirstMs;
  int32_t v;
  if (!conv::ReadWholeNumber(f.Text, v)) {
    input::WaitMouseRelease();
    forms::CursorToEnd(f);
    return;
  }
  bool window = forms::FormWindow() != 0;
  auto arrow = static_cast<uint8_t>(f.EndColumn + (up ? 3 : 2));
  f.Fresh = false;
  for (;;) {
    bool left, middle, right;
    uint8_t x, y;
    input::GetMouseStatusInWindow(left, middle, right, x, y);
    int32_t next;
    if (left && y == f.Row && x == arrow && Stepped(f, v, up, next)) {
      v = next;
      f.Text = conv::LongToStr(v);
      forms::StandardDraw(f, forms::kDrawActive);
      if (window) windows::RefreshScreen();
    }
    input::AutoRepeatPause(left, window, delay);
    if (!left) break;
  }
  forms::CursorToEnd(f);
}

}  // namespace

void Start() {
  state = State();
}

void SpinLongField(uint16_t Id, int32_t& Value, uint8_t Digits, int32_t Minimum, int32_t Maximum,
                   int32_t Step) {
  if (!forms::FindField(Id)) return;
  if (Digits > forms::kPictureCapacity) Digits = forms::kPictureCapacity;
  // The standard 32-bit field with a picture of Digits places and the same limit rule.
  forms::LongIntField(Id, Value, conv::Replicate(Digits, '#'), Minimum, Maximum);
  Field* f = forms::FindField(Id);
  if (Digits == 0) {  // LongIntField would take the empty picture for 11 places
    f->Picture = ShortString();
    f->InputLength = 0;
    f->EndColumn = static_cast<uint8_t>(f->Column > 0 ? f->Column - 1 : 0);
    forms::CursorToEnd(*f);
  }
  forms::SetKindLong(*f, kStepOffset, Step > 0 ? Step : 1);
  f->ExtraColumns = 4;
  f->KeyProcedure = SpinKey;
  f->DrawProcedure = SpinDraw;
}

void SpinDraw(Field& f, uint8_t mode) {
  forms::Form* fm = forms::ActiveForm();
  if (!fm) return;
  auto box = static_cast<uint8_t>(f.EndColumn + 1);
  uint8_t b = attr::BackgroundOf(screen::FastAttrAt(box, f.Row));
  if (f.State == forms::kEditable) {
    uint8_t arrows = fm->Colours[forms::kSlotSpin];
    // The half blocks draw the box's background as their foreground on the background around.
    char caps[4] = {static_cast<char>(state.SpinLeftCap), ' ', ' ',
                    static_cast<char>(state.SpinRightCap)};
    screen::FastWrite(box, f.Row, attr::MakeAttr(attr::BackgroundOf(arrows), b),
                      std::string_view(caps, 4));
    char marks[2] = {static_cast<char>(state.SpinDownArrow), static_cast<char>(state.SpinUpArrow)};
    screen::FastWrite(static_cast<uint8_t>(box + 1), f.Row, arrows, std::string_view(marks, 2));
  } else {
    screen::FastWrite(box, f.Row, attr::MakeAttr(0, b), "    ");
  }
  forms::StandardDraw(f, mode);
}

uint8_t SpinKey(Field& f, input::KeyCode key, uint8_t x, uint8_t y) {
  if (key == state.SpinUpKey) {
    StepKey(f, true);
    return 0;
  }
  if (key == state.SpinDownKey) {
    StepKey(f, false);
    return 0;
  }
  if (key == input::kLeftClick && y == f.Row && x == f.EndColumn + 2) {
    HoldStep(f, false);
    return 0;
  }
  if (key == input::kLeftClick && y == f.Row && x == f.EndColumn + 3) {
    HoldStep(f, true);
    return 0;
  }
  return forms::StandardKey(f, key, x, y);
}

}  // namespace spin
