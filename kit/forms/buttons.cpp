// Push-button fields: signature, drawing, the pressed look, Enter, mouse tracking and hot keys.
#include "kit/forms/buttons.h"

#include "kit/screen/display.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"

namespace buttons {

using forms::Field;
using forms::Form;

// Turns form fields into push buttons by installing drawing, key and hot-key procedures and
// storing a signature and exit code in the field's kind data. Key handling returns that code once
// a press completes. The pressed look is drawn for the active form's current field, and a shared
// flag remembers which look is showing, so keyboard and mouse handling can request a look
// repeatedly without needless redraws.
State state;

namespace {

// Kind data of a button: 32-bit 0, 32-bit 0, 16-bit 9999, 16-bit 0, then the exit code.
constexpr uint8_t kSignatureOffset = 8;
constexpr uint16_t kSignature = 9999;

// Colours come from the active form; without one the attribute is 0.
uint8_t Slot(uint8_t k) {
  Form* fm = forms::ActiveForm();
  return fm ? fm->Colours[k] : 0;
}

ShortString FaceText(const Field& f, char left, char right) {
  // The explicit length of 1 matters because a lone char has no terminator.
  ShortString s(std::string_view(&left, 1));
  s.append(f.Text.view());
  s.push_back(right);
  return s;
}

// The 20 characters include both marks and any hot-key markers: a caption of 18 characters keeps
// its right mark, one of 19 loses it.
ShortString LookText(const Field& f) {
  return FaceText(f, static_cast<char>(state.ButtonLeftMark),
                  static_cast<char>(state.ButtonRightMark))
      .substr(0, 20);
}

void Refresh() {
  if (forms::FormWindow() != 0) windows::RefreshScreen();
}

bool OnButton(const Field& f, uint8_t x, uint8_t y, uint8_t lastColumn) {
  return y == f.Row && x >= f.Column && x <= lastColumn;
}

}  // namespace

void Start() {
  state = State();
}

bool IsPlainButton(const Field& f) {
  // Tells buttons made by AddButton from other fields of the same kind by their data as well as
  // Kind; AddButton's zero fill supplies the zeros tested here.
  return f.Kind == forms::kButtonKind && forms::KindLong(f, 0) == 0 &&
         forms::KindWord(f, kSignatureOffset) == kSignature &&
         forms::KindWord(f, kSignatureOffset + 2) == 0;
}

uint8_t ButtonCode(const Field& f) {
  return static_cast<uint8_t>(forms::KindWord(f, forms::kKindCodeOffset));
}

void AddButton(uint16_t Id, const ShortString& Caption, uint8_t Code) {
  Field* f = forms::FindField(Id);
  if (!f) return;
  // The previous kind's clean-up must run while Variable and KindData still hold its values, since
  // both are wiped below.
  if (f->DisposeProcedure) f->DisposeProcedure(*f);
  f->Kind = forms::kButtonKind;
  f->Variable = nullptr;
  f->KindData.fill(0);
  forms::SetKindWord(*f, kSignatureOffset, kSignature);
  forms::SetKindWord(*f, forms::kKindCodeOffset, Code);
  f->LoadProcedure = forms::NoAction;
  f->StoreProcedure = forms::NoAction;
  f->DisposeProcedure = forms::NoAction;
  f->KeyProcedure = ButtonKey;
  f->ValidateProcedure = [](Field&) { return true; };
  f->DrawProcedure = ButtonDraw;
  f->HotKeyProcedure = ButtonHotKey;
  f->Text = Caption;
  f->Picture = ShortString();
  f->InputLength = forms::VisibleLength(Caption);
  // One cell on each side is added for the marks: column 10 with a visible length of 2 ends at
  // column 13, four cells in all.
  f->EndColumn = static_cast<uint8_t>(f->Column + f->InputLength + 1);
  f->ExtraColumns = 0;
  f->IsButton = true;
}

void AddDefaultButton(uint16_t Id, const ShortString& Caption, uint8_t Code) {
  AddButton(Id, Caption, Code);
  if (Form* fm = forms::ActiveForm()) fm->DefaultButton = Id;
}

void SetButtonLook(bool Pressed) {
  // Besides saving a redraw, this keeps the cursor steady: each change of look shifts it one
  // column, so repeating a look would make it drift.
  if (Pressed == state.ButtonShownPressed) return;
  Form* fm = forms::ActiveForm();
  Field* f = fm ? forms::FindField(fm->CurrentField) : nullptr;
  if (!f) return;
  ShortString look = LookText(*f);
  uint8_t hot = Slot(forms::kSlotFocusButtonHot), face = Slot(forms::kSlotFocusButton);
  if (Pressed) {
    scheme::DrawButtonPressed(f->Column, f->EndColumn, f->Row, hot, face, look);
    screen::FastGotoXY(static_cast<uint8_t>(screen::FastWhereX() + 1), screen::FastWhereY());
  } else {
    scheme::DrawButton(f->Column, f->EndColumn, f->Row, hot, face, look);
    screen::FastGotoXY(static_cast<uint8_t>(screen::FastWhereX() - 1), screen::FastWhereY());
  }
  state.ButtonShownPressed = Pressed;
  Refresh();
}

bool TrackButton() {
  Form* fm = forms::ActiveForm();
  Field* f = fm ? forms::FindField(fm->CurrentField) : nullptr;
  if (!f) return false;
  // Clearing the flag first forces the next call to draw the pressed face, even if the flag was
  // still set from an earlier press.
  state.ButtonShownPressed = false;
  SetButtonLook(true);
  bool left, middle, right;
  uint8_t x, y;
  for (;;) {
    // Polls until the left button is up, switching the look as the pointer leaves or re-enters the
    // face.
    input::GetMouseStatusInWindow(left, middle, right, x, y);
    if (!left) {
      SetButtonLook(true);
      break;
    }
    // The pressed face sits one column right, in the released face's shadow.
    uint8_t last = state.ButtonShownPressed ? static_cast<uint8_t>(f->EndColumn + 1) : f->EndColumn;
    SetButtonLook(OnButton(*f, x, y, last));
  }
  // The release is judged against the pressed face, one column wider: for a button on columns 10
  // to 13, letting go at 14 still counts.
  return OnButton(*f, x, y, static_cast<uint8_t>(f->EndColumn + 1));
}

uint8_t ButtonKey(Field& f, input::KeyCode key, uint8_t x, uint8_t y) {
  if (key == input::kEnter) {
    // SetButtonLook works on the form's current field rather than on f, so f has to be the current
    // field here. The delay keeps the pressed face visible before it is released.
    SetButtonLook(true);
    host::Delay(display::ButtonPressMs());
    SetButtonLook(false);
    return ButtonCode(f);
  }
  // A click must start on the released face, so the shadow column doesn't count yet.
  if (key == input::kLeftClick && OnButton(f, x, y, f.EndColumn)) {
    if (TrackButton()) {
      SetButtonLook(false);
      return ButtonCode(f);
    }
  }
  // Zero means no press, so a button whose code is 0 can't be told from an ignored key.
  return 0;
}

void DrawButtonLook(Field& f, bool asDefault) {
  uint8_t hot, face;
  // A field that isn't editable takes the disabled colours even when it is the default button.
  if (f.State != forms::kEditable) {
    hot = face = Slot(forms::kSlotDisabledButton);
  } else if (asDefault) {
    hot = Slot(forms::kSlotDefaultButtonHot);
    face = Slot(forms::kSlotDefaultButton);
  } else {
    hot = Slot(forms::kSlotButtonHot);
    face = Slot(forms::kSlotButton);
  }
  scheme::DrawButton(f.Column, f.EndColumn, f.Row, hot, face, FaceText(f, ' ', ' '));
}

void ButtonDraw(Field& f, uint8_t mode) {
  Form* fm = forms::ActiveForm();
  if (!fm) return;
  if (mode == forms::kDrawInactive || mode == forms::kDrawProtected) {
    // This mode forces the disabled colours whatever f.State says; the inactive mode lets
    // DrawButtonLook choose.
    if (mode == forms::kDrawProtected) {
      uint8_t a = Slot(forms::kSlotDisabledButton);
      scheme::DrawButton(f.Column, f.EndColumn, f.Row, a, a, FaceText(f, ' ', ' '));
    } else {
      DrawButtonLook(f, fm->DefaultButton == f.Id);
    }
  } else if (mode == forms::kDrawEntered || mode == forms::kDrawActive) {
    // The whole caption: only the pressed look (SetButtonLook) is cut to 20 characters.
    scheme::DrawButton(f.Column, f.EndColumn, f.Row, Slot(forms::kSlotFocusButtonHot),
                       Slot(forms::kSlotFocusButton),
                       FaceText(f, static_cast<char>(state.ButtonLeftMark),
                                static_cast<char>(state.ButtonRightMark)));
    // Puts the cursor near the middle, rounding left: columns 10 to 13 give 11.
    screen::FastGotoXY(static_cast<uint8_t>(f.Column + (f.EndColumn - f.Column) / 2), f.Row);
  }
}

bool ButtonHotKey(Field& f, input::KeyCode& key, uint8_t& code) {
  // The test for 0 stops an already consumed key from matching a button that has no hot key.
  if (key == 0 || key != f.Hotkey || f.State != forms::kEditable) return false;
  // Zeroing the key marks it as consumed; the exit code travels back through code.
  key = 0;
  code = ButtonCode(f);
  return true;
}

}  // namespace buttons
