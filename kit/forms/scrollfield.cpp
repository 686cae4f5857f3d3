// Scrolling string fields: a one-row window on a longer text, with arrows at both ends.
#include "kit/base/misc.h"
#include "kit/forms/buttons.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"

namespace buttons {

using forms::Field;
using forms::ScrollExtension;

namespace {

// Kind data: 32-bit 0, the extension's place (the record keeps the extension itself), its
// size as 16 bits, 16-bit 0, and the scrolling marker 1 in the last 16 bits.
constexpr uint8_t kSizeOffset = 8;
constexpr uint16_t kExtensionSize = 3;

// Without an active form every slot reads as 0, so drawing still runs, with attribute 0.
uint8_t Slot(uint8_t k) {
  forms::Form* fm = forms::ActiveForm();
  return fm ? fm->Colours[k] : 0;
}

// Shorthands: L text length, W visible characters, I cursor index, F first visible position.
int L(const Field& f) {
  return f.Text.length();
}
int W(const Field& f) {
  return f.InputLength;
}
// Positions count from 1. A field without an extension counts as not scrolled.
int F(const Field& f) {
  return f.Extension ? f.Extension->FirstVisible : 1;
}
// Without an extension the capacity is 0, so Insert refuses every character and Right does not
// move.
int Cap(const Field& f) {
  return f.Extension ? f.Extension->Capacity : 0;
}
void SetF(Field& f, int v) {
  if (f.Extension) f.Extension->FirstVisible = static_cast<uint8_t>(v);
}
void Redraw(Field& f) {
  ScrollDraw(f, forms::kDrawActive);
}

// Keeps CursorColumn == Column + 1 + CursorIndex - F, as Left does. The cursor may stand one past
// the text, and one cell past the visible characters, on the right arrow's column; only from there
// does the window shift. With W 8 and F 1, index 9 is that cell: the next step gives F 2 and index
// 10 in the same column.
void Right(Field& f) {
  if (!(f.CursorIndex <= L(f) && f.CursorIndex <= Cap(f))) return;
  if (f.CursorIndex - F(f) == W(f)) {
    SetF(f, F(f) + 1);
    ++f.CursorIndex;
    Redraw(f);
  } else {
    ++f.CursorColumn;
    ++f.CursorIndex;
  }
}

// At the first visible character the window moves back and the cursor keeps its column. Stopping
// at index 1 also keeps F from falling below 1.
void Left(Field& f) {
  if (f.CursorIndex < 2) return;
  if (f.CursorIndex == F(f)) {
    SetF(f, F(f) - 1);
    --f.CursorIndex;
    Redraw(f);
  } else {
    --f.CursorColumn;
    --f.CursorIndex;
  }
}

// Cursor and window go back together; a redraw is needed only if the text was scrolled.
void Home(Field& f) {
  f.CursorIndex = 1;
  f.CursorColumn = static_cast<uint8_t>(f.Column + 1);
  if (F(f) != 1) {
    SetF(f, 1);
    Redraw(f);
  }
}

void End(Field& f) {
  if (f.CursorIndex > L(f)) return;
  forms::CursorToEnd(f);
  Redraw(f);
}

// The cursor stays where it is and the rest of the text closes up; past the last character there
// is nothing to delete.
void Del(Field& f) {
  if (f.CursorIndex > L(f)) return;
  f.Text.erase(f.CursorIndex - 1u, 1);
  Redraw(f);
}

// The character goes in before Right is called, because Right checks against the new length: with
// "abc" and index 4, the length must be 4 before the cursor may go to 5. If Right does not scroll,
// nothing is drawn here; the form's RedrawStep does that after the key.
void Insert(Field& f, char ch) {
  if (L(f) >= Cap(f)) {
    forms::FieldFullResponse();
    return;
  }
  f.Text.insert(f.CursorIndex - 1u, std::string_view(&ch, 1));
  Right(f);
}

void Overtype(Field& f, char ch) {
  // Replacing a character leaves the length alone, so a full text refuses input only at its end,
  // where the character would be appended.
  if (f.CursorIndex == L(f) + 1 && L(f) >= Cap(f)) {
    forms::FieldFullResponse();
    return;
  }
  f.Text.erase(f.CursorIndex - 1u, 1);
  f.Text.insert(f.CursorIndex - 1u, std::string_view(&ch, 1));
  Right(f);
}

void Clear(Field& f) {
  forms::ClearField(f);
  Redraw(f);
}

// Scrolls while the left button holds an arrow down (Step is Left or Right).
void HoldArrow(Field& f, uint8_t arrowColumn, bool toRight) {
  bool window = forms::FormWindow() != 0;
  uint16_t delay = input::state.MouseRepeatFirstMs;
  for (;;) {
    bool left, middle, right;
    uint8_t x, y;
    input::GetMouseStatusInWindow(left, middle, right, x, y);
    // The last visible position is F + W - 1, so there is more on the right exactly when L - F >=
    // W.
    bool more = toRight ? L(f) - F(f) >= W(f) : F(f) > 1;
    if (left && x == arrowColumn && y == f.Row && more) {
      int before = F(f);
      if (toRight)
        Right(f);
      else
        Left(f);
      // A step that moves only the cursor leaves the view as it was. The first step to the right
      // is one, since Mouse starts it on the last visible character.
      if (F(f) != before) {
        Redraw(f);
        if (window) windows::RefreshScreen();
      }
    }
    input::AutoRepeatPause(left, window, delay);
    // Only releasing the button ends the loop; leaving the arrow or reaching the end of the text
    // just stops the scrolling.
    if (!left) break;
  }
}

// Reads the pointer afresh rather than using the event's cell. An edge column acts as an arrow
// only while text is hidden on that side.
void Mouse(Field& f) {
  bool left, middle, right;
  uint8_t x, y;
  input::GetMouseStatusInWindow(left, middle, right, x, y);
  if (x == f.Column && F(f) > 1) {
    f.CursorColumn = static_cast<uint8_t>(f.Column + 1);
    // Puts the cursor on the first visible character, so that each Left in HoldArrow scrolls at
    // once.
    f.CursorIndex = static_cast<uint8_t>(F(f));
    HoldArrow(f, f.Column, false);
  } else if (x == f.EndColumn && L(f) - F(f) >= W(f)) {
    f.CursorColumn = static_cast<uint8_t>(f.EndColumn - 1);
    f.CursorIndex = static_cast<uint8_t>(F(f) + W(f) - 1);
    HoldArrow(f, f.EndColumn, true);
  } else if (x >= f.Column && x <= f.EndColumn) {
    forms::Form* fm = forms::ActiveForm();
    ShortString view =
        conv::ScrollView(f.Text, static_cast<uint8_t>(F(f)), static_cast<uint8_t>(W(f)),
                         static_cast<char>(forms::state.FillChar));
    // The first fill character is taken as the end of the text, and the cell it stands in is the
    // furthest the cursor may go. With "abc" unscrolled, p is 3 and that cell is Column + 4, index
    // 4.
    size_t p = view.find(static_cast<char>(forms::state.FillChar));
    int first = f.Column + 1;
    int last = p == ShortString::npos ? f.EndColumn - 1 : f.Column + 1 + static_cast<int>(p);
    bool moved = false;
    while (left) {
      if (y == f.Row && x >= f.Column && x <= f.EndColumn && x >= first && x <= last) {
        f.CursorColumn = x;
        screen::FastGotoXY(x, f.Row);
        if (!moved) {
          moved = true;
          // Placing the cursor means editing the present text, so the fresh state ends here;
          // otherwise the next typed character could clear the field.
          if (f.Fresh) {
            f.Fresh = false;
            Redraw(f);
            if (fm && fm->Window != 0) windows::RefreshScreen();
          }
        }
      }
      input::GetMouseStatusInWindow(left, middle, right, x, y);
    }
    // Turns the column back into a text position: with Column 10 and F 5, column 13 gives 13 + 5 -
    // 10 - 1 = 7, the third visible character.
    f.CursorIndex = static_cast<uint8_t>(f.CursorColumn + F(f) - f.Column - 1);
  }
}

}  // namespace

// Turns an existing field into a scrolling one; an unknown Id changes nothing. The field keeps the
// address of Text, which must therefore outlive it. Width includes both arrow columns: 10 leaves 8
// visible characters, and the minimum of 3 leaves one.
void ScrollStringField(uint16_t Id, ShortString& Text, uint8_t Width, uint8_t Capacity) {
  Field* f = forms::FindField(Id);
  if (!f) return;
  // The former kind releases its data through its own procedure, so this must come before the
  // procedures and the extension are replaced.
  if (f->DisposeProcedure) f->DisposeProcedure(*f);
  if (Width < 3) Width = 3;
  f->Kind = forms::kStringKind;
  f->Variable = &Text;
  // A longer variable is cut only in the field's copy; the variable itself keeps its length until
  // ScrollStore writes back.
  f->Text = Text.substr(0, Capacity);
  f->Picture = ShortString();
  f->InputLength = static_cast<uint8_t>(Width - 2);
  f->EndColumn = static_cast<uint8_t>(f->Column + Width - 1);
  f->ExtraColumns = 0;
  f->CursorIndex = 1;
  f->CursorColumn = static_cast<uint8_t>(f->Column + 1);
  f->MultiLine = false;
  f->IsButton = false;
  f->KindData.fill(0);
  forms::SetKindWord(*f, kSizeOffset, kExtensionSize);
  forms::SetKindWord(*f, forms::kKindCodeOffset, 1);
  f->KeyProcedure = ScrollKey;
  f->ValidateProcedure = ScrollValidate;
  f->DrawProcedure = ScrollDraw;
  f->LoadProcedure = ScrollLoad;
  f->StoreProcedure = ScrollStore;
  f->DisposeProcedure = ScrollDispose;
  f->HotKeyProcedure = forms::StandardHotKey;
  f->Extension = std::make_unique<ScrollExtension>();
  f->Extension->Capacity = Capacity;
  f->Extension->FirstVisible = 1;
  f->Extension->CaseRule = 3;
}

// Replaces whatever was typed with the variable's value. Cursor and window are reset together,
// since the old position may lie beyond the new text.
void ScrollLoad(Field& f) {
  if (!f.Variable) return;
  f.Text = static_cast<ShortString*>(f.Variable)->substr(0, static_cast<size_t>(Cap(f)));
  f.CursorIndex = 1;
  f.CursorColumn = static_cast<uint8_t>(f.Column + 1);
  SetF(f, 1);
}

void ScrollStore(Field& f) {
  // The cast relies on Variable pointing to a ShortString, as ScrollStringField sets it.
  if (f.Variable) *static_cast<ShortString*>(f.Variable) = f.Text;
}

void ScrollDispose(Field& f) {
  f.Extension.reset();
}

// Only an empty text can fail, and spaces count as text. A false result makes MoveToField keep the
// focus here.
bool ScrollValidate(Field& f) {
  if (!f.Text.empty() || forms::HasOptions(f, forms::kEmptyValid)) return true;
  forms::ValidationMessage(forms::state.EmptyFieldText.substr(0, 40));
  return false;
}

void ScrollDraw(Field& f, uint8_t mode) {
  if (mode > forms::kDrawProtected) return;
  bool active = mode == forms::kDrawEntered || mode == forms::kDrawActive;
  if (active) screen::UnderlineCursor();
  char fill = static_cast<char>(forms::state.FillChar);
  ShortString view =
      conv::ScrollView(f.Text, static_cast<uint8_t>(F(f)), static_cast<uint8_t>(W(f)), fill);
  auto textColumn = static_cast<uint8_t>(f.Column + 1);
  if (active) {
    screen::FastGotoXY(f.CursorColumn, f.Row);
    uint8_t fresh = Slot(forms::kSlotFresh), on = Slot(forms::kSlotActive);
    // Text that the next typed character would replace is shown in the fresh colour, the fill
    // after it in the active one.
    if (f.Fresh && !f.Text.empty() && forms::HasOptions(f, forms::kClearFirst)) {
      size_t p = view.find(fill);
      if (p == ShortString::npos) p = view.length();
      screen::FastWrite(textColumn, f.Row, fresh, view.substr(0, p));
      if (p < view.length())
        screen::FastWrite(static_cast<uint8_t>(textColumn + p), f.Row, on, view.substr(p));
    } else {
      screen::FastWrite(textColumn, f.Row, on, view);
    }
    uint8_t arrows = Slot(forms::kSlotScroll);
    char la = static_cast<char>(state.ScrollLeftArrow),
         ra = static_cast<char>(state.ScrollRightArrow);
    if (F(f) > 1)
      screen::FastWrite(f.Column, f.Row, arrows, std::string_view(&la, 1));
    else
      screen::FastWrite(f.Column, f.Row, on, " ");
    // With length 20 and W 8, F 12 shows up to position 19 and gets the arrow; F 13 shows position
    // 20 and gets a blank.
    if (L(f) - F(f) >= W(f))
      screen::FastWrite(f.EndColumn, f.Row, arrows, std::string_view(&ra, 1));
    else
      screen::FastWrite(f.EndColumn, f.Row, on, " ");
  } else {
    uint8_t a =
        f.State == forms::kEditable ? Slot(forms::kSlotInactive) : Slot(forms::kSlotProtected);
    screen::FastWrite(textColumn, f.Row, a, view);
    // The arrow cells are blanked, so a field without the focus shows no sign of hidden text.
    screen::FastWrite(f.Column, f.Row, a, " ");
    screen::FastWrite(f.EndColumn, f.Row, a, " ");
  }
}

// Sees only keys that FormKey did not use up, and returns 0 on every path.
uint8_t ScrollKey(Field& f, input::KeyCode key, uint8_t /*x*/, uint8_t /*y*/) {
  uint8_t ch = input::KeyToChar(key);
  if (f.Allowed.any() && !f.Allowed[ch]) {
    if (ch != 0) misc::ErrorBeep();
    return 0;
  }
  if (key >= 32 && key <= 255) {
    if ((f.Allowed.any() && !f.Allowed[ch]) || (f.Forbidden.any() && f.Forbidden[ch])) {
      misc::ErrorBeep();
      return 0;
    }
    if (f.Fresh) {
      // Clearing comes before the insertion, and ending the fresh state afterwards lets the second
      // character add to the first.
      if (forms::HasOptions(f, forms::kClearFirst)) Clear(f);
      f.Fresh = false;
    }
    forms::Form* fm = forms::ActiveForm();
    // Without an active form, typing inserts.
    if (!fm || fm->InsertMode)
      Insert(f, static_cast<char>(ch));
    else
      Overtype(f, static_cast<char>(ch));
    return 0;
  }
  switch (key) {
    case input::kBackspace:
      // At index 1 Left would not move and Del would remove the character under the cursor, hence
      // the test.
      if (f.CursorIndex >= 2) {
        Left(f);
        Del(f);
      }
      break;
    case input::kHome:
      Home(f);
      break;
    case input::kLeft:
      Left(f);
      break;
    case input::kRight:
      Right(f);
      break;
    case input::kEnd:
      End(f);
      break;
    case input::kDel:
      Del(f);
      break;
    case input::kIns:
      if (forms::Form* fm = forms::ActiveForm()) {
        // The mode belongs to the form, so the change holds for its other fields too.
        fm->InsertMode = !fm->InsertMode;
        if (fm->InsertModeHook) fm->InsertModeHook(fm->InsertMode);
      }
      break;
    case input::kLeftClick:
      Mouse(f);
      break;
    default:
      // Unhandled keys from 600 to 1000 are ignored silently; the others beep.
      if (key < 600 || key > 1000) misc::ErrorBeep();
      break;
  }
  return 0;
}

}  // namespace buttons
