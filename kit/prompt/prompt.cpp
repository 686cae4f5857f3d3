// Prompt dialogs: the string and number prompts, their geometry and the hidden-input hook.
#include "kit/prompt/prompt.h"

#include <algorithm>

#include "kit/base/conv.h"
#include "kit/forms/buttons.h"
#include "kit/forms/forms.h"
#include "kit/forms/spin.h"
#include "kit/screen/display.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"

namespace prompt {

State state;

namespace {

// Captions are cut to 20 characters wherever the window module's buttons use them.
constexpr size_t kCaptionCapacity = 20;

ShortString Caption(const ShortString& c) {
  return c.substr(0, kCaptionCapacity);
}
int16_t Visible(const ShortString& c) {
  return screen::HotkeyLength(Caption(c).view());
}

bool HelpButtonShown() {
  return static_cast<bool>(state.PromptHelpProc);
}

// Frame rows above and below the interior of a window of the style (as the window layer lays
// out its inner area).
int16_t RowsAboveInterior(uint8_t style) {
  switch (style) {
    case scheme::kFrameBlank:
      return 0;
    case scheme::kFrameHeader:
      return 3;
    case scheme::kFrameBanner:
      return 4;
    default:
      return 1;
  }
}
int16_t RowsBelowInterior(uint8_t style) {
  return (style == scheme::kFrameBlank || style == scheme::kFrameHeader) ? 0 : 1;
}

// Which colour-scheme entry each colour slot of the dialog's form takes.
struct SlotEntry {
  uint8_t slot;
  uint8_t entry;
};
constexpr SlotEntry kPromptColours[] = {
    {forms::kSlotFresh, scheme::kPromptFreshEntry},
    {forms::kSlotInactive, scheme::kPromptInactiveEntry},
    {forms::kSlotActive, scheme::kPromptActiveEntry},
    {forms::kSlotButton, scheme::kButtonEntry},
    {forms::kSlotButtonHot, scheme::kButtonHotEntry},
    {forms::kSlotFocusButton, scheme::kFocusButtonEntry},
    {forms::kSlotFocusButtonHot, scheme::kFocusButtonHotEntry},
    {forms::kSlotDefaultButton, scheme::kDefaultButtonEntry},
    {forms::kSlotDefaultButtonHot, scheme::kDefaultButtonHotEntry},
    {forms::kSlotLabel, scheme::kDialogTextEntry},
    {forms::kSlotLabelHot, scheme::kDialogHotEntry},
    {forms::kSlotActiveLabel, scheme::kDialogTextEntry},
    {forms::kSlotActiveLabelHot, scheme::kDialogHotEntry},
    {forms::kSlotWindowFrame, scheme::kDialogFaceEntry},
    {forms::kSlotWindowDark, scheme::kDialogShadeEntry},
    {forms::kSlotWindowTitle, scheme::kDialogTitleEntry},
    {forms::kSlotWindowInner, scheme::kDialogTextEntry},
    {forms::kSlotWindowMarks, scheme::kDialogSymbolEntry},
};

void SetPromptColours() {
  for (const SlotEntry& s : kPromptColours)
    forms::SetFormColour(static_cast<uint8_t>(forms::kFirstFormColour + s.slot),
                         scheme::state.ColourScheme[s.entry]);
}

// Everything one call needs to know about its dialog.
struct Dialog {
  ShortString prompt;
  bool above = false;
  PromptRect rect;
  PromptLayout layout;
};

// The prompt text (at most 80 characters) with the above mark applied.
Dialog Plan(const ShortString& Prompt) {
  Dialog d;
  d.prompt = Prompt.substr(0, kTextCapacity);
  d.above = ApplyAboveMark(d.prompt);
  return d;
}

// Computes and records the geometry of a dialog for the prompt text (mark already applied).
void Geometry(Dialog& d, const ShortString& title, uint8_t col, uint8_t row, uint8_t F) {
  int16_t w = PromptWidth(d.prompt, title, F, d.above);
  d.rect = PlacePromptWindow(col, row, w, d.above ? kAboveHeight : kBesideHeight);
  d.layout = LayoutPrompt(d.rect, d.prompt.length(), F, d.above);
  state.Rect = d.rect;
  state.InteriorWidth = d.layout.InteriorWidth;
  state.FieldColumn = d.layout.FieldColumn;
  state.ButtonColumn = d.layout.ButtonColumn;
  state.PromptLength = d.prompt.length();
}

// True (recording the failure) while the one temporary form slot is taken, by an open prompt
// or another dialog: a second prompt is then refused before it changes anything.
bool PromptOpen() {
  if (!forms::state.TempFormActive) return false;
  state.LastError = kErrPromptForm;
  return true;
}

// Runs the dialog's form until OK, Cancel or a hook ends it; Help calls the help procedure
// and runs the form again with what has been typed.
uint8_t RunPrompt() {
  uint8_t code = 0;
  do {
    code = forms::RunForm(1);
    state.LastPromptCode = code;
    if (code == kCodeHelp && state.PromptHelpProc) state.PromptHelpProc();
  } while (code != kCodeOk && code != kCodeHook && code != kCodeCancel);
  return code;
}

// Takes the dialog's form down again; without a temporary form there is nothing of ours to
// take down, and the form that is active belongs to someone else.
void Finish(bool tempMade, bool savedValidateAll) {
  if (tempMade) {
    forms::DisposeFields();
    forms::ReleaseTempForm();
  }
  forms::state.FormValidateAll = savedValidateAll;
}

// True when the input field got its kind: the engine had memory for every piece.
bool InputFieldReady() {
  forms::Field* f = forms::FindField(1);
  return f && f->Kind != forms::kNoKind;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and errors.

void Start() {
  state = State();
  state.ErrorTextProc = ErrorText;
  state.PromptHelpProc = [] {};
  state.PromptFrameStyle = windows::state.DialogFrameStyle;
}

ShortString ErrorText(int16_t code) {
  if (code == 0) return ShortString();
  if (code == kErrPromptForm) return "Unable to create Prompt IO form";
  return "Internal Read error";
}

// ---------------------------------------------------------------------------------------------
// Geometry.

bool ApplyAboveMark(ShortString& Prompt) {
  if (Prompt.empty() || Prompt.at(0) != static_cast<uint8_t>(state.PromptAboveMark)) return false;
  Prompt.erase(0, 1);
  return true;
}

int16_t PromptWidth(const ShortString& P, const ShortString& T, uint8_t F, bool Above) {
  const int16_t m = state.PromptMargin, g = state.PromptButtonGap;
  const int16_t s = scheme::IsBevelFrame(state.PromptFrameStyle) ? 2 : 0;
  const int16_t p = P.length();
  int16_t a = Above ? 0 : static_cast<int16_t>(p + 1 + F + 2 * m);
  int16_t b = static_cast<int16_t>(T.length() + 2 * m + s);
  int16_t c = static_cast<int16_t>(p + 2 * m);
  int16_t d = static_cast<int16_t>(F + 2 * m);
  const windows::State& w = windows::state;
  int16_t e = static_cast<int16_t>(Visible(w.OkCaption) + Visible(w.CancelCaption) + 4 + g + 2 * m);
  if (HelpButtonShown()) e = static_cast<int16_t>(e + Visible(w.HelpCaption) + g + 2);
  return std::max({a, b, c, d, e});
}

PromptRect PlacePromptWindow(uint8_t Column, uint8_t Row, int16_t W, int16_t H) {
  const uint8_t style = state.PromptFrameStyle;
  if (style == scheme::kFrameBlank) {
    W -= 2;
    H -= 2;
  } else if (scheme::IsBevelFrame(style)) {
    W += 2;
  } else if (style == scheme::kFrameBanner) {
    H += 3;  // its header takes four rows instead of one
  }
  const int16_t cols = display::ScreenCols(), rows = display::ScreenRows();
  PromptRect r;
  if (Column == 0) {
    r.Left = static_cast<int16_t>((cols - W) / 2 - 1);
    r.Right = static_cast<int16_t>(r.Left + W + 1);
  } else if (Column + W + 2 > cols) {
    r.Left = static_cast<int16_t>(cols - W - 2);
    r.Right = cols;
  } else {
    r.Left = Column;
    r.Right = static_cast<int16_t>(Column + W + 2);
  }
  if (Row == 0) {
    r.Top = static_cast<int16_t>((rows - H) / 2);
    r.Bottom = static_cast<int16_t>(r.Top + H);
  } else if (Row + H + 2 > rows) {
    r.Top = static_cast<int16_t>(rows - H - 2);
    r.Bottom = rows;
  } else {
    r.Top = Row;
    r.Bottom = static_cast<int16_t>(Row + H);
  }
  return r;
}

PromptLayout LayoutPrompt(const PromptRect& Rect, uint8_t PromptLen, uint8_t F, bool Above) {
  const uint8_t style = state.PromptFrameStyle;
  const int16_t m = state.PromptMargin, g = state.PromptButtonGap;
  const windows::State& w = windows::state;
  PromptLayout l;
  l.InteriorWidth = static_cast<int16_t>(Rect.Right - (Rect.Left + 1));
  if (scheme::IsBevelFrame(style)) l.InteriorWidth = static_cast<int16_t>(l.InteriorWidth - 2);
  const int16_t i = l.InteriorWidth;
  if (state.PromptCentreField)
    l.FieldColumn = static_cast<int16_t>(i / 2 - (F + 5) / 2);
  else if (!Above)
    l.FieldColumn = static_cast<int16_t>(i / 2 - (PromptLen + 1 + F) / 2 + PromptLen + 2);
  else
    l.FieldColumn = static_cast<int16_t>(m + 1);
  if (l.FieldColumn < 1) l.FieldColumn = 1;
  l.FieldRow = Above ? 3 : 2;

  const int16_t ok = Visible(w.OkCaption), cancel = Visible(w.CancelCaption);
  int16_t bt = static_cast<int16_t>(ok + cancel + g + 4);
  if (HelpButtonShown()) bt = static_cast<int16_t>(bt + Visible(w.HelpCaption) + g + 2);
  l.ButtonColumn = static_cast<int16_t>(i - (bt - 1) - m);
  l.CancelColumn = static_cast<int16_t>(l.ButtonColumn + ok + 2 + g);
  l.HelpColumn = HelpButtonShown() ? static_cast<int16_t>(l.CancelColumn + cancel + 2 + g) : 0;
  // (bottom - top) - 2; without a frame that is the field's row, and with the four-row header
  // of style 9 it lies below the interior: those two take the last interior row but one.
  if (style == scheme::kFrameBlank || style == scheme::kFrameBanner) {
    const int16_t interiorRows = static_cast<int16_t>(
        Rect.Bottom - Rect.Top + 1 - RowsAboveInterior(style) - RowsBelowInterior(style));
    l.ButtonRow = static_cast<int16_t>(interiorRows - 1);
  } else {
    l.ButtonRow = static_cast<int16_t>(Rect.Bottom - Rect.Top - 2);
  }
  return l;
}

// ---------------------------------------------------------------------------------------------
// Building the dialog.

bool BuildPromptForm(const ShortString& Title, const ShortString& Prompt, bool Above,
                     const PromptRect& Rect, const PromptLayout& Layout, bool& SavedValidateAll,
                     bool& TempMade) {
  SavedValidateAll = forms::state.FormValidateAll;
  forms::state.FormValidateAll = true;
  TempMade = false;
  // A temporary form that is live already belongs to another dialog: never build into it.
  if (forms::state.TempFormActive) {
    state.LastError = kErrPromptForm;
    return false;
  }
  forms::CreateTempForm();
  if (!forms::state.TempFormActive || forms::state.ActiveForm != 0) {
    state.LastError = kErrPromptForm;
    return false;
  }
  TempMade = true;
  SetPromptColours();
  forms::SetFormWindow(static_cast<uint8_t>(Rect.Left), static_cast<uint8_t>(Rect.Top),
                       static_cast<uint8_t>(Rect.Right), static_cast<uint8_t>(Rect.Bottom),
                       state.PromptFrameStyle);
  const uint8_t win = static_cast<uint8_t>(forms::FormWindow());
  if (win == 0) {
    state.LastError = kErrPromptForm;
    return false;
  }
  windows::SelectWindow(win);
  windows::SetWindowTitle(win, Title);
  windows::SetWindowKind(win, windows::kKindClosableMovable);
  windows::SetWindowNumberShown(win, false);

  const windows::State& w = windows::state;
  const bool help = HelpButtonShown();
  const uint8_t row = static_cast<uint8_t>(Layout.ButtonRow);
  forms::AddField(1, static_cast<uint8_t>(Layout.FieldColumn),
                  static_cast<uint8_t>(Layout.FieldRow));
  forms::AddField(2, static_cast<uint8_t>(Layout.ButtonColumn), row);
  buttons::AddDefaultButton(2, Caption(w.OkCaption), kCodeOk);
  forms::SetFieldHotkey(2, w.OkHotkey);
  if (help)
    forms::AddField(3, static_cast<uint8_t>(Layout.CancelColumn), row);
  else
    forms::AddLastField(3, static_cast<uint8_t>(Layout.CancelColumn), row);
  buttons::AddButton(3, Caption(w.CancelCaption), kCodeCancel);
  forms::SetFieldHotkey(3, w.CancelHotkey);
  if (help) {
    forms::AddLastField(4, static_cast<uint8_t>(Layout.HelpColumn), row);
    buttons::AddButton(4, Caption(w.HelpCaption), kCodeHelp);
    forms::SetFieldHotkey(4, w.HelpHotkey);
  }
  forms::SetFieldOptions(1, forms::kEmptyValid | forms::kClearFirst, forms::CharSet(),
                         forms::CharSet());
  if (Above)
    forms::SetFieldLabel(1, -1, -1, Prompt);
  else
    forms::SetFieldLabel(1, 0, 0, Prompt);

  // Every field must be there (the engine may have run out of memory on one of them).
  forms::Form* fm = forms::ActiveForm();
  if (!fm || fm->FieldCount != (help ? 4 : 3)) {
    state.LastError = kErrPromptForm;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Hidden input.

void HiddenInputHook(KeyCode& Key, uint8_t& FieldNo, uint8_t& Event) {
  const windows::State& w = windows::state;
  if (Key == w.OkHotkey || Key == w.CancelHotkey || Key == input::kLeftClick ||
      Key == input::kEnter || Key == input::kShiftTab || Key == input::kTab)
    return;
  Event = forms::kEventReload;
  forms::Field* f = FieldNo == 1 ? forms::FindField(1) : nullptr;
  if (Key == input::kBackspace) {
    // The field takes its star off too, so the collected text shrinks with it.
    if (f) {
      state.HiddenText.truncate(state.HiddenText.length() ? state.HiddenText.length() - 1 : 0);
    } else {
      Key = 0;
    }
    return;
  }
  if (Key < 256 && (conv::IsLetterChar(Key) || conv::IsDigitChar(static_cast<char>(Key)))) {
    const size_t room =
        f ? (forms::IsScrollField(*f) && f->Extension ? f->Extension->Capacity : f->InputLength)
          : 0;
    const bool takes =
        f && (f->Fresh || f->Text.length() < room) && state.HiddenText.length() < kTextCapacity;
    if (takes) {
      state.HiddenText.push_back(static_cast<char>(Key));
      Key = '*';
    } else {
      Key = 0;
    }
    return;
  }
  Key = 0;
}

// ---------------------------------------------------------------------------------------------
// The dialogs.

ShortString PromptString(uint8_t Column, uint8_t Row, uint8_t Capacity, const ShortString& Prompt,
                         const ShortString& Title, const ShortString& Initial, bool UpperCase) {
  // The open prompt's variables are bound to its fields: leave them alone.
  if (PromptOpen()) {
    state.PromptHiddenInput = false;
    return Initial;
  }
  const ShortString title = Title.substr(0, kTextCapacity);
  state.LastPromptCode = 0;
  Capacity = std::clamp<uint8_t>(Capacity, 1, kTextCapacity);
  state.PromptEditText = Initial.substr(0, Capacity);
  state.HiddenText = ShortString();
  const bool scrolling = Capacity > kMaxFieldWidth;
  const uint8_t F = scrolling ? kMaxFieldWidth : Capacity;

  Dialog d = Plan(Prompt);
  Geometry(d, title, Column, Row, F);
  const char pictureChar = (UpperCase && !scrolling) ? '!' : '*';

  ShortString result = Initial;
  bool savedValidateAll = false, tempMade = false;
  if (BuildPromptForm(title, d.prompt, d.above, d.rect, d.layout, savedValidateAll, tempMade)) {
    if (scrolling)
      buttons::ScrollStringField(1, state.PromptEditText, kMaxFieldWidth, Capacity);
    else
      forms::StringField(1, state.PromptEditText, conv::Replicate(F, pictureChar));
    if (!InputFieldReady()) {
      state.LastError = kErrPromptForm;
    } else {
      if (state.PromptHiddenInput) forms::SetKeyHook(HiddenInputHook);
      if (RunPrompt() == kCodeOk) {
        if (state.PromptHiddenInput)
          result = UpperCase ? conv::ToUpperText(state.HiddenText) : state.HiddenText;
        else
          result = state.PromptEditText;
      }
    }
  }
  Finish(tempMade, savedValidateAll);
  state.PromptHiddenInput = false;
  return result;
}

int32_t PromptNumber(uint8_t Column, uint8_t Row, const ShortString& Prompt,
                     const ShortString& Title, int32_t Initial, int32_t Minimum, int32_t Maximum,
                     bool Spin) {
  if (PromptOpen()) return Initial;
  const ShortString title = Title.substr(0, kTextCapacity);
  state.LastPromptCode = 0;
  state.PromptValue = Initial;
  uint8_t digits = (Minimum == 0 && Maximum == 0) ? 10
                                                  : std::max(conv::LongToStr(Minimum).length(),
                                                             conv::LongToStr(Maximum).length());
  // An initial value longer than the limits (from a damaged record, say) would be shown cut,
  // as another number: the field grows to show it whole.
  digits = std::max<uint8_t>(digits, static_cast<uint8_t>(conv::LongToStr(Initial).length()));
  const uint8_t F = static_cast<uint8_t>(Spin ? digits + 4 : digits);

  Dialog d = Plan(Prompt);
  Geometry(d, title, Column, Row, F);

  int32_t result = Initial;
  bool savedValidateAll = false, tempMade = false;
  if (BuildPromptForm(title, d.prompt, d.above, d.rect, d.layout, savedValidateAll, tempMade)) {
    if (Spin)
      spin::SpinLongField(1, state.PromptValue, digits, Minimum, Maximum, 1);
    else
      forms::LongIntField(1, state.PromptValue, conv::Replicate(digits, '#'), Minimum, Maximum);
    if (!InputFieldReady()) {
      state.LastError = kErrPromptForm;
    } else if (RunPrompt() == kCodeOk) {
      result = state.PromptValue;
    }
  }
  Finish(tempMade, savedValidateAll);
  return result;
}

}  // namespace prompt
