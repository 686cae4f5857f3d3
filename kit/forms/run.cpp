// RunForm: the form's input loop, focus moves, form keys, acceptance, hooks and searches.
#include "kit/forms/buttons.h"
#include "kit/forms/forms.h"
#include "kit/screen/screen.h"
#include "kit/windows/winctl.h"
#include "kit/windows/windows.h"

namespace forms {

namespace {

constexpr int kWalkSteps = 250;

Form& TheForm() {
  return *ActiveForm();
}
Field* Current() {
  return FindField(TheForm().CurrentField);
}

void SetCurrent(uint8_t n) {
  Form& fm = TheForm();
  fm.CurrentField = n;
  fm.CurrentNode = FindField(n);
}

bool Editable(const Field* f) {
  return f && f->State == kEditable;
}

// Makes n current, or the first field when no field has that number.
void SetCurrentOrFirst(uint8_t n) {
  SetCurrent(n);
  Form& fm = TheForm();
  if (!fm.CurrentNode && !fm.FieldList.empty())
    SetCurrent(static_cast<uint8_t>(fm.FieldList.front()->Id));
}

uint8_t Link(const Field& f, uint8_t dir) {
  uint8_t l = dir == kDirUp         ? f.UpLink
              : dir == kDirDown     ? f.DownLink
              : dir == kDirPrevious ? f.PrevLink
                                    : f.NextLink;
  if ((dir == kDirUp || dir == kDirPrevious) && l == kLastField) {
    Field* last = FindField(kLastField);
    return last ? static_cast<uint8_t>(last->Id) : 0;
  }
  return l;
}

// Enters candidate through the enter hook, which may send the focus on: with anyField (the
// start of a run) to any field there is, otherwise only to editable ones.
void EnterThroughHook(uint8_t candidate, bool anyField) {
  Form& fm = TheForm();
  for (int guard = 0; guard < kWalkSteps; ++guard) {
    SetCurrent(candidate);
    uint8_t n = candidate, event = kEventNone;
    if (fm.EnterFieldHook) fm.EnterFieldHook(n, event);
    fm.Events[1] = event;
    Field* asked = n != candidate ? FindField(n) : nullptr;
    bool redirect = asked && (anyField || Editable(asked));
    ApplyEvent(event, true);
    if (fm.Done || !redirect) return;
    candidate = n;
  }
}

void EnterCurrent() {
  Field* f = Current();
  if (!f) return;
  f->Fresh = true;
  DrawField(*f, kDrawEntered);
  DrawLabel(*f, true);
  ShowHelpLine(*f);
}

// The form keys, in their order; true when the key was one (and is used up).
bool FormKey(KeyCode key) {
  Form& fm = TheForm();
  const auto& k = fm.NavigationKeys;
  Field* cur = Current();
  if (key == k[kAcceptKey]) {
    Accept();
    return true;
  }
  if (key == input::kEnter && fm.DefaultButton != 0 && cur && !cur->IsButton) {
    if (Field* d = FindField(fm.DefaultButton)) {
      fm.ExitCode = buttons::ButtonCode(*d);
      if (IsCancelCode(fm.ExitCode)) {
        StoreField(*cur);
        fm.Done = true;
      } else {
        Accept();
      }
      return true;
    }
  }
  if (key == k[kCancelKey]) {
    fm.ExitCode = kExitCancel;
    fm.Done = true;
    return true;
  }
  // Tested one by one in this order, so a key given two roles takes the first of them.
  for (NavKey n : {kNextFieldKey, kPrevFieldKey, kNextFieldKey2, kPrevFieldKey2}) {
    if (key != k[n]) continue;
    uint8_t dir = (n == kNextFieldKey || n == kNextFieldKey2) ? kDirNext : kDirPrevious;
    MoveToField(NextField(dir), dir);
    return true;
  }
  if (key == k[kClearFieldKey]) {
    if (cur && !cur->IsButton) ClearField(*cur);
    return true;
  }
  if (key == input::state.HelpKey) {
    HelpRequest(fm.CurrentField);
    return true;
  }
  if (cur && !cur->MultiLine) {
    if (key == k[kFieldAboveKey]) {
      MoveToField(NextField(kDirUp), kDirUp);
      return true;
    }
    if (key == k[kFieldBelowKey]) {
      MoveToField(NextField(kDirDown), kDirDown);
      return true;
    }
  }
  return false;
}

bool IsClick(KeyCode key) {
  return key >= input::kFirstClick && key <= input::kLastClick;
}

// An input event as the form sees it: the key code and the pointer's cell.
struct Event {
  KeyCode key = 0;
  uint8_t x = 0, y = 0;
};

// Shows the window, reads the next event and gives it to the window controls first. The cell
// is in the window's interior coordinates unless a window control took the event (a click the
// window layer left as it was, on the frame and not moved, is translated like any other, so it
// cannot hit a field by its screen position).
Event ReadEvent() {
  Form& fm = TheForm();
  if (fm.Window != 0) windows::RefreshScreen();
  Event e;
  e.key = input::GetKey();
  e.x = input::LastMouseX();
  e.y = input::LastMouseY();
  if (fm.Window == 0) return e;
  const bool claimed = windows::IsWindowControl(e.key, e.x, e.y);
  if (claimed) windows::HandleWindowControl(e.key, e.x, e.y);
  if (!claimed || IsClick(e.key)) {
    auto w = static_cast<uint8_t>(fm.Window);
    e.x = windows::WindowColumn(w, e.x);
    e.y = windows::WindowRow(w, e.y);
  }
  return e;
}

// The form's key hook may change the key, ask for another field or end the form; true when it
// ended the form, and nothing more is done with the event.
bool KeyHookEnds(Event& e) {
  Form& fm = TheForm();
  if (!fm.KeyHook) return false;
  uint8_t n = fm.CurrentField, event = kEventNone;
  fm.KeyHook(e.key, n, event);
  fm.Events[2] = event;
  ApplyEvent(event, true);
  if (fm.Done) return true;
  if (n != fm.CurrentField && Editable(FindField(n))) MoveToField(n, kDirDown);
  return false;
}

// A left click: on a button whose hot key is the click it acts at once, on another field it
// moves the focus there; outside every field it changes nothing (the key becomes 0).
void ClickStep(Event& e) {
  Form& fm = TheForm();
  const uint8_t pos = MouseSearch(e.x, e.y, true);
  if (pos == 0) {
    Field* cur = Current();
    if (!(cur && FieldContains(*cur, e.x, e.y))) {
      input::WaitMouseRelease();
      e.key = 0;
    }
  } else if (Field* f = FieldAt(pos); f && f->Hotkey == input::kLeftClick) {
    input::WaitMouseRelease();  // one press, one code
    fm.ExitCode = buttons::ButtonCode(*f);
    e.key = 0;
    auto target = static_cast<uint8_t>(f->Id);
    ApplyExitCode(fm.ExitCode, target);
  } else if (f && f->Id != fm.CurrentField) {
    MoveToField(static_cast<uint8_t>(f->Id), kDirDown);
  }
}

// Any other event goes to the fields' hot keys; one that answers acts and takes the focus.
void HotKeyStep(KeyCode& key) {
  Form& fm = TheForm();
  uint8_t found = 0;
  const uint8_t code = HotKeySearch(key, found);
  fm.ExitCode = code;
  Field* ff = FieldAt(found);
  uint8_t target = ff ? static_cast<uint8_t>(ff->Id) : 0;
  ApplyExitCode(code, target);
  if (target != 0 && target != fm.CurrentField && !(IsAcceptCode(code) && !fm.Done))
    MoveToField(target, kDirDown);
}

// What is left of the event: a form key, a close request, or a key for the current field.
void FieldKeyStep(const Event& e) {
  Form& fm = TheForm();
  if (e.key == 0 || fm.Done || FormKey(e.key)) return;
  if (e.key == input::kWindowClosed) {
    if (fm.CloseCancels) {
      fm.ExitCode = kExitCancel;
      fm.Done = true;
    }
    return;
  }
  Field* cur = Current();
  // Keys go to editable fields only: a protected field that holds the focus stays as shown.
  if (!Editable(cur)) return;
  const uint8_t code = cur->KeyProcedure ? cur->KeyProcedure(*cur, e.key, e.x, e.y) : 0;
  // One press is one event: a held button would otherwise come back as click after click.
  if (IsClick(e.key)) input::WaitMouseRelease();
  fm.ExitCode = code;
  StoreField(*cur);
  auto target = fm.CurrentField;
  ApplyExitCode(code, target);
}

// After the event: a key typed into the field that still has the focus ends its fresh state;
// the field is drawn, and a full auto-advance field passes the focus on.
void RedrawStep(KeyCode key, uint8_t before) {
  Form& fm = TheForm();
  Field* cur = Current();
  if (cur && cur->Fresh && key >= 1 && key < input::kFirstClick && fm.CurrentField == before)
    cur->Fresh = false;
  if (fm.Done || !cur) return;
  DrawField(*cur, kDrawActive);
  if (!cur->Fresh && HasOptions(*cur, kAutoAdvance) && cur->CursorIndex == cur->InputLength &&
      cur->InputLength == cur->Text.length() && fm.InsertMode && key >= 32 && key <= 255)
    MoveToField(NextField(kDirNext), kDirNext);
}

// One input event, handled to its end.
void EventStep() {
  Form& fm = TheForm();
  const uint8_t before = fm.CurrentField;
  Event e = ReadEvent();
  if (!KeyHookEnds(e)) {
    if (e.key == input::kLeftClick)
      ClickStep(e);
    else
      HotKeyStep(e.key);
    FieldKeyStep(e);
    RedrawStep(e.key, before);
  }
  state.LastTypedChar = input::KeyToChar(e.key);
  uint8_t event = kEventNone;
  if (fm.AfterKeyHook) fm.AfterKeyHook(fm.CurrentField, event);
  fm.Events[3] = event;
  ApplyEvent(event, true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

uint8_t NextField(uint8_t Direction) {
  Field* cur = Current();
  if (!cur) return 1;
  uint8_t n = Link(*cur, Direction);
  uint8_t first = n;
  for (int steps = 0;; ++steps) {
    Field* f = n != 0 ? FindField(n) : nullptr;
    if (!f) return 1;
    if (f->State == kEditable && f->TabStop) return n;
    if (steps >= kWalkSteps) return n;
    n = Link(*f, Direction);
    if (n == first) return n;
  }
}

void MoveToField(uint8_t Target, uint8_t Direction) {
  Form& fm = TheForm();
  Field* cur = Current();
  if (!fm.ValidateAll && !IsCancelCode(fm.ExitCode) && cur && !ValidateField(*cur)) return;
  uint8_t left = fm.CurrentField;
  if (cur) {
    StoreField(*cur);
    DrawField(*cur, kDrawInactive);
    DrawLabel(*cur, false);
  }
  RemoveHelpLine();

  uint8_t n = fm.CurrentField, event = kEventNone;
  if (fm.LeaveFieldHook) fm.LeaveFieldHook(n, event);
  fm.Events[0] = event;
  if (n == 0)
    Target = fm.CurrentField;
  else if (n != fm.CurrentField && Editable(FindField(n)))
    Target = n;
  if (n != 0 && cur) cur->Fresh = false;
  ApplyEvent(event, false);
  if (fm.Done) return;
  if (Target == 0) {
    fm.Done = true;
    return;
  }

  EnterThroughHook(Target < fm.FieldCount ? Target : fm.FieldCount, false);
  if (fm.Done) return;
  if (fm.CurrentField < 1 || fm.CurrentField > fm.FieldCount || !Current()) return;
  Field* f = Current();
  if ((f->State != kEditable || !f->TabStop) && Direction != kDirNone)
    SetCurrent(NextField(Direction));
  if (!Current()) SetCurrentOrFirst(1);
  EnterCurrent();
  if (left != fm.CurrentField) fm.PreviousField = left;
  Field* entered = Current();
  if (entered && fm.DefaultButton != 0 && fm.DefaultButton != fm.CurrentField) {
    if (Field* d = FindField(fm.DefaultButton))
      buttons::DrawButtonLook(*d, !buttons::IsPlainButton(*entered));
  }
}

void ApplyExitCode(uint8_t code, uint8_t& target) {
  Form& fm = TheForm();
  if (IsCancelCode(code)) {
    fm.Done = true;
  } else if (IsAcceptCode(code)) {
    if (fm.ValidateOnAccept)
      Accept();
    else
      fm.Done = true;
  } else if (code == kExitHelp) {
    HelpRequest(target);
  } else if (code == kExitNext) {
    target = NextField(kDirNext);
  } else if (code == kExitPrevious) {
    target = NextField(kDirPrevious);
  }
}

void ApplyEvent(uint8_t event, bool active) {
  Form& fm = TheForm();
  switch (event) {
    case kEventReload:
      if (Field* cur = Current(); cur && cur->State != kHidden) {
        LoadField(*cur);
        if (active)
          DrawField(*cur, kDrawActive);
        else
          DrawFieldInactive(*cur);
      }
      break;
    case kEventRedrawAll:
      for (auto& f : fm.FieldList) {
        LoadField(*f);
        DrawFieldInactive(*f);
        DrawLabel(*f, false);
      }
      if (Field* cur = Current(); active && cur) {
        DrawField(*cur, kDrawActive);
        DrawLabel(*cur, true);
      }
      break;
    case kEventReloadOthers:
      for (auto& f : fm.FieldList) {
        if (f.get() == Current()) continue;
        LoadField(*f);
        DrawFieldInactive(*f);
      }
      fm.Drawn = true;
      break;
    case kEventFinish:
      for (auto& f : fm.FieldList) {
        LoadField(*f);
        DrawFieldInactive(*f);
      }
      fm.ExitCode = kExitHook;
      fm.Done = true;
      break;
    default:
      break;
  }
}

void HelpRequest(uint8_t n) {
  Form& fm = TheForm();
  input::HelpContext ctx{};
  auto formCode = static_cast<uint16_t>(input::kFormHelpRequest + state.ActiveForm);
  ctx[0] = static_cast<uint8_t>(formCode);
  ctx[1] = static_cast<uint8_t>(formCode >> 8);
  ctx[2] = n;
  ctx[3] = 0;
  ctx[4] = fm.PreviousField;
  input::CallHelpHook(input::kFormHelpRequest, ctx);
}

void Accept() {
  Form& fm = TheForm();
  if (!fm.ValidateAll) {
    Field* cur = Current();
    if (cur && !ValidateField(*cur)) return;
    if (cur) StoreField(*cur);
    fm.Done = true;
  } else {
    uint8_t saved = fm.CurrentField;
    for (auto& f : fm.FieldList) {
      fm.CurrentNode = f.get();
      if (f->State == kEditable && !ValidateField(*f)) {
        SetCurrent(saved);
        MoveToField(static_cast<uint8_t>(f->Id), kDirNone);
        return;
      }
    }
    SetCurrent(saved);
    fm.Done = true;
  }
  if (fm.Done && fm.AcceptHook) {
    uint8_t back = fm.AcceptHook();
    if (back != 0) {
      fm.Done = false;
      MoveToField(back, kDirNone);
    }
  }
}

uint8_t MouseSearch(uint8_t x, uint8_t y, bool editableOnly) {
  Form& fm = TheForm();
  Field* cur = Current();
  if (cur && FieldContains(*cur, x, y)) {
    for (size_t i = 0; i < fm.FieldList.size(); ++i)
      if (fm.FieldList[i].get() == cur) return static_cast<uint8_t>(i + 1);
  }
  for (size_t i = 0; i < fm.FieldList.size(); ++i) {
    const Field& f = *fm.FieldList[i];
    if (FieldContains(f, x, y) && (f.TabStop || f.Hotkey == input::kLeftClick) &&
        (!editableOnly || f.State == kEditable))
      return static_cast<uint8_t>(i + 1);
  }
  return 0;
}

uint8_t HotKeySearch(KeyCode& key, uint8_t& field) {
  Form& fm = TheForm();
  field = 0;
  uint8_t code = 0;
  Field* cur = Current();
  for (size_t i = 0; i < fm.FieldList.size(); ++i) {
    Field* f = fm.FieldList[i].get();
    if (f != cur) continue;
    if (f->HotKeyProcedure && f->HotKeyProcedure(*f, key, code)) {
      field = static_cast<uint8_t>(i + 1);
      return code;
    }
  }
  for (size_t i = 0; i < fm.FieldList.size(); ++i) {
    Field* f = fm.FieldList[i].get();
    if (f == cur || f->State != kEditable || !f->HotKeyProcedure) continue;
    code = 0;
    if (f->HotKeyProcedure(*f, key, code)) {
      field = static_cast<uint8_t>(i + 1);
      return code;
    }
  }
  return 0;
}

uint8_t RunForm(uint8_t StartField) {
  Form* fmp = ActiveForm();
  if (!fmp) {
    state.LastError = kErrActivate;
    return kExitCancel;
  }
  Form& fm = *fmp;
  // A form that cannot be edited is refused before anything is drawn or read.
  if (fm.FieldList.empty()) {
    state.LastError = kErrFieldId;
    fm.ExitCode = kExitCancel;
    return kExitCancel;
  }
  for (auto& f : fm.FieldList) {
    if (f->Kind == kNoKind) {
      state.LastError = kErrNoKind;
      fm.ExitCode = kExitCancel;
      return kExitCancel;
    }
  }

  if (fm.Window != 0) windows::SelectWindow(static_cast<uint8_t>(fm.Window));
  if (!fm.Drawn) {
    DrawForm();
  } else if (Field* was = Current()) {
    // A run again: the field that had the focus last time is no longer the active one.
    DrawFieldInactive(*was);
    DrawLabel(*was, false);
  }
  if (StartField < 1 || StartField > fm.FieldCount) StartField = 1;
  fm.ExitCode = kExitNone;
  fm.Done = false;
  EnterThroughHook(StartField, true);
  if (!Current()) SetCurrentOrFirst(1);
  // The focus never rests on a field that takes no keys when an editable one is there.
  if (Field* f = Current(); f && (f->State != kEditable || !f->TabStop))
    SetCurrentOrFirst(NextField(kDirNext));
  EnterCurrent();
  if (fm.InsertModeHook) fm.InsertModeHook(fm.InsertMode);
  uint8_t event = kEventNone;
  if (fm.AfterKeyHook) fm.AfterKeyHook(0, event);
  ApplyEvent(event, true);

  while (!fm.Done) EventStep();
  RemoveHelpLine();
  return fm.ExitCode;
}

}  // namespace forms
