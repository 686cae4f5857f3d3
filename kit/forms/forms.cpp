// The form engine's tables: forms and fields, labels, help lines, drawing a form, errors.
#include "kit/forms/forms.h"

#include "kit/base/misc.h"
#include "kit/screen/display.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"

namespace forms {

// Keeps forms in a fixed table inside one shared state object, and most operations reach their
// form through the active slot number held there. Fields are appended to the active form and
// looked up by Id or by list position, while loading, drawing, storing and validating go through
// procedure pointers kept in each field. A failing operation leaves a number in LastError and
// returns early; later successes do not clear it, so it has to be read right after the call. A
// form must exist before fields are added, except that adding a field or setting a key hook
// creates form 1. Drawing selects the window first, then paints labels, then fields.
State state;

namespace {

void SetError(int16_t code) {
  state.LastError = code;
}

// Frees one field: its kind's extras, then the record, giving its memory back.
void FreeField(std::unique_ptr<Field>& f) {
  if (!f) return;
  // Runs while the record is still alive, so the procedure can read the field's kind data and
  // variable.
  if (f->DisposeProcedure) f->DisposeProcedure(*f);
  f.reset();
  // Gives back the same fixed amount that AppendField reserved; the two must stay equal or the
  // memory count drifts.
  misc::Release(kFieldBytes);
}

// Frees every field of a form and closes its window.
void ClearForm(Form& fm) {
  for (auto& f : fm.FieldList) FreeField(f);
  fm.FieldList.clear();
  fm.FieldCount = 0;
  fm.CurrentField = 0;
  fm.PreviousField = 0;
  // A raw pointer into FieldList, which would dangle now that the fields are gone.
  fm.CurrentNode = nullptr;
  // A stale default-button number would make Enter press whatever field takes that number next.
  fm.DefaultButton = 0;
  // Forgets the saved cells, so a later RemoveHelpLine cannot paint them over whatever is on the
  // screen by then.
  fm.HelpShownLength = 0;
  if (fm.Window != 0) {
    windows::CloseWindow(static_cast<uint8_t>(fm.Window));
    fm.Window = 0;
  }
  fm.Drawn = false;
}

void FreeForm(std::unique_ptr<Form>& fm) {
  // An empty slot is accepted, which lets Start and CreateForms run over the table without testing
  // each entry.
  if (!fm) return;
  ClearForm(*fm);
  fm.reset();
  misc::Release(kFormBytes);
}

// A new form record with the module's settings, or null (and 1002) without memory.
std::unique_ptr<Form> NewForm() {
  // The reservation comes before the allocation, so a refusal leaves nothing to undo.
  if (!misc::Reserve(kFormBytes)) {
    SetError(kErrFormMemory);
    return nullptr;
  }
  auto fm = std::make_unique<Form>();
  // Slot k takes scheme entry 49 + k: slot 0 reads entry 49 and slot 37 reads entry 86.
  for (uint8_t k = 0; k < kColourSlots; ++k)
    fm->Colours[k] = scheme::state.ColourScheme[kFirstFormColour + k];
  fm->CloseCancels = state.CloseCancels;
  fm->FillChar = state.FillChar;
  fm->InsertModeHook = [](bool insert) {
    if (insert)
      screen::UnderlineCursor();
    else
      screen::BlockCursor();
  };
  // These settings are copied, so changing them in the module state affects only forms made
  // afterwards.
  fm->NavigationKeys = state.NavigationKeys;
  fm->DefaultFieldOptions = state.DefaultFieldOptions;
  fm->ValidateAll = state.FormValidateAll;
  fm->FieldFullMessage = state.FieldFullMessage;
  return fm;
}

// AddField and SetKeyHook make form 1 themselves when the program made none.
void CreateFormsIfNeeded() {
  // While a temporary form is active the new field or hook belongs to it in slot 0, even if no
  // application form exists.
  if (state.CreatedForms == 0 && !state.TempFormActive) CreateForms(1);
}

void AppendField(uint16_t id, uint8_t col, uint8_t row, uint8_t up, uint8_t down, uint8_t prev) {
  CreateFormsIfNeeded();
  Form* fm = ActiveForm();
  if (!fm) return;
  // Positions and counts are 8-bit, so a 256th field would wrap the count to 0. The limit is
  // tested first, so a full form reserves no memory.
  if (fm->FieldCount == 255 || !misc::Reserve(kFieldBytes)) {
    SetError(kErrFieldMemory);
    return;
  }
  auto f = std::make_unique<Field>();
  f->Id = id;
  f->UpLink = up;
  f->DownLink = down;
  f->PrevLink = prev;
  // Tab starts out following the same link as Down.
  f->NextLink = down;
  f->Column = col;
  f->Row = row;
  // A field covers one row until its EndRow is raised.
  f->EndRow = row;
  f->Options = fm->DefaultFieldOptions;
  f->HotKeyProcedure = StandardHotKey;
  f->DisposeProcedure = NoAction;
  fm->FieldList.push_back(std::move(f));
  fm->FieldCount = static_cast<uint8_t>(fm->FieldList.size());
  fm->CurrentField = fm->FieldCount;
  // The pointer stays good when the vector grows, because the vector moves the owning pointers and
  // not the fields themselves.
  fm->CurrentNode = fm->FieldList.back().get();
}

// Where a label goes: column 0 when it does not fit left of its field, row 0 when above row 1.
void LabelPlace(const Field& f, uint8_t& col, uint8_t& row) {
  // Worked in int because the result can be negative. With the field in column 20 and the label
  // "~N~ame" (4 visible), c is 15: the label fills 15 to 18 and column 19 stays blank. With the
  // field in column 5, c is 0 and the label does not fit.
  int c;
  if (f.LabelColumn > 0)
    c = f.LabelColumn;
  else if (f.LabelColumn == 0)
    c = f.Column - 1 - VisibleLength(f.Label);
  else
    c = f.Column;
  col = c < 1 ? 0 : static_cast<uint8_t>(c);
  int r;
  if (f.LabelRow > 0)
    r = f.LabelRow;
  else if (f.LabelRow == 0)
    r = f.Row;
  else
    r = f.Row - 1;
  // A label asked for above a field in row 1 gets 0, which DrawLabel and FieldContains treat as
  // not shown.
  row = r < 1 ? 0 : static_cast<uint8_t>(r);
}

// The output target, so that a write to the background can go back to it.
struct SavedTarget {
  screen::TargetKind kind;
  screen::WindowTarget* window;
  uint8_t page;
};
SavedTarget SaveTarget() {
  return {screen::state.Kind, screen::state.Target, screen::state.CurrentPage};
}
void RestoreTarget(const SavedTarget& t) {
  // The window target is reselected only when its pointer is set; otherwise output returns to the
  // saved page.
  if (t.kind == screen::TargetKind::Window && t.window)
    screen::SelectWindowTarget(t.window);
  else
    screen::SelectPage(t.page);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void Start() {
  // Assigning a new State would delete the records but neither close their windows nor release
  // their reserved memory, so the forms are freed by hand first.
  for (auto& fm : state.Forms) FreeForm(fm);
  state = State();
  state.ErrorTextProc = ErrorText;
}

ShortString ErrorText(int16_t code) {
  switch (code) {
    case 0:
      return ShortString();
    case kErrFormRange:
      return "Form number out of range, see MAXFormS in TesselIO";
    case kErrFormMemory:
      return "Not enough memory to create Forms";
    case kErrActivate:
      return "Cannot activate Form - number out of range";
    case kErrNoKind:
      return "An AddField did not have a corresponding xxxField, e.g. StringField";
    case kErrFieldId:
      return "Invalid FieldID specified";
    case kErrFormsCreated:
      return "Forms already created - call DisposeForms first";
    case kErrAddItemType:
      return "Field type incompatible with AddItem type";
    case kErrAddItemMemory:
      return "Insufficient memory to AddItem";
    case kErrFormWindow:
      return "Unable to create Form Window";
    case kErrScrollCase:
      return "Field type incompatible with ScrollForceCase";
    default:
      return "Internal I/O error";
  }
}

// ---------------------------------------------------------------------------------------------
// Forms.

void CreateForms(uint8_t Count) {
  if (state.CreatedForms != 0) {
    SetError(kErrFormsCreated);
    return;
  }
  if (Count < 1 || Count > kMaxForms) {
    SetError(kErrFormRange);
    return;
  }
  for (uint8_t i = 1; i <= Count; ++i) {
    FreeForm(state.Forms[i]);  // left over from an earlier attempt that ran out of memory
    state.Forms[i] = NewForm();
    // Leaves before CreatedForms is set, so ActivateForm refuses the slots already filled and the
    // next call replaces them.
    if (!state.Forms[i]) return;
  }
  // Clears leftovers above the new count: if a call for 10 stopped after 6 and the next asks for
  // 3, slots 4 to 6 are freed here.
  for (uint8_t i = Count + 1; i <= kMaxForms; ++i) FreeForm(state.Forms[i]);
  state.CreatedForms = Count;
  state.ActiveForm = 1;
}

void CreateTempForm() {
  // One slot only: a second temporary form while one is live is refused like a lack of memory,
  // so that a caller checking for that failure never works on someone else's form.
  if (state.TempFormActive) {
    SetError(kErrFormMemory);
    return;
  }
  // Built before slot 0 or the active number is touched, so a failure leaves both as they were.
  auto fm = NewForm();
  if (!fm) return;
  FreeForm(state.Forms[0]);
  state.Forms[0] = std::move(fm);
  // Must be read before the active number becomes 0, since ReleaseTempForm restores it from here.
  state.SavedFormNumber = state.ActiveForm;
  state.ActiveForm = 0;
  state.TempFormActive = true;
}

void ReleaseTempForm() {
  // Without this test a second release would set the active form back to an outdated saved number.
  if (!state.TempFormActive) return;
  FreeForm(state.Forms[0]);
  state.ActiveForm = state.SavedFormNumber;
  state.TempFormActive = false;
}

void ActivateForm(uint8_t n) {
  // Slot 0 is refused, so the temporary form becomes active only through CreateTempForm. The range
  // tests come first and keep the table index within bounds.
  if (n < 1 || n > state.CreatedForms || !state.Forms[n]) {
    SetError(kErrActivate);
    return;
  }
  state.ActiveForm = n;
}

Form* ActiveForm() {
  if (state.ActiveForm > kMaxForms) return nullptr;
  // With nothing created the active number is 0, and slot 0 is null unless a temporary form lives
  // there.
  return state.Forms[state.ActiveForm].get();
}

void SetFormColour(uint8_t Index, uint8_t Attribute) {
  Form* fm = ActiveForm();
  if (!fm || Index < kFirstFormColour || Index > kLastFormColour) return;
  fm->Colours[Index - kFirstFormColour] = Attribute;
}

void SetFormWindow(uint8_t Left, uint8_t Top, uint8_t Right, uint8_t Bottom, uint8_t FrameStyle) {
  Form* fm = ActiveForm();
  if (!fm) return;
  uint8_t w = windows::CreateWindow(Left, Top, Right, Bottom, FrameStyle);
  if (w == 0) {
    SetError(kErrFormWindow);
    return;
  }
  fm->Window = w;
  // The window gets its colours here, and SetFormColour writes only the form's own slots, so form
  // colours meant for the window have to be set before this call.
  windows::SetWindowColour(w, windows::kInteriorElement, fm->Colours[kSlotWindowInner]);
  windows::SetWindowColour(w, windows::kFrameElement, fm->Colours[kSlotWindowFrame]);
  windows::SetWindowColour(w, windows::kFaceElement, fm->Colours[kSlotWindowFrame]);
  windows::SetWindowColour(w, windows::kShadeElement, fm->Colours[kSlotWindowDark]);
  windows::SetWindowColour(w, windows::kTitleElement, fm->Colours[kSlotWindowTitle]);
  windows::SetWindowColour(w, windows::kSymbolElement, fm->Colours[kSlotWindowMarks]);
  windows::SetWindowColour(w, windows::kFormElement, fm->Colours[kSlotWindowExtra]);
}

uint16_t FormWindow() {
  Form* fm = ActiveForm();
  return fm ? fm->Window : 0;
}

void SetKeyHook(KeyHookProc Hook) {
  CreateFormsIfNeeded();
  if (Form* fm = ActiveForm()) fm->KeyHook = std::move(Hook);
}

void DisposeFields() {
  // The form record stays in its slot and keeps its colours, hooks and navigation keys.
  if (Form* fm = ActiveForm()) ClearForm(*fm);
}

// ---------------------------------------------------------------------------------------------
// Fields.

void AddField(uint16_t Id, uint8_t Column, uint8_t Row) {
  // Field 5 gets up and previous 4, down and next 6. Field 1 has no predecessor, so it gets 255,
  // which FindField resolves to whichever field is last at that time.
  if (Id == 1)
    AppendField(Id, Column, Row, kLastField, 2, kLastField);
  else
    AppendField(Id, Column, Row, static_cast<uint8_t>(Id - 1), static_cast<uint8_t>(Id + 1),
                static_cast<uint8_t>(Id - 1));
}

void AddLastField(uint16_t Id, uint8_t Column, uint8_t Row) {
  // Closes the ring: with three fields, the third goes down to 1, and field 1 goes up to 255, the
  // third.
  AppendField(Id, Column, Row, static_cast<uint8_t>(Id - 1), 1, static_cast<uint8_t>(Id - 1));
}

Field* FindField(uint16_t Id) {
  Form* fm = ActiveForm();
  if (!fm || fm->FieldList.empty()) return nullptr;
  // Tested before the search, so 255 means the end of the list even if some field carries that Id.
  if (Id == kLastField) return fm->FieldList.back().get();
  // With duplicate Ids the field added first is the one found.
  for (auto& f : fm->FieldList)
    if (f->Id == Id) return f.get();
  return nullptr;
}

Field* FieldAt(uint8_t pos) {
  Form* fm = ActiveForm();
  if (!fm || pos < 1 || pos > fm->FieldList.size()) return nullptr;
  return fm->FieldList[pos - 1].get();
}

void SetFieldLabel(uint16_t Id, int8_t LabelColumn, int8_t LabelRow, const ShortString& Text) {
  Field* f = FindField(Id);
  if (!f) {
    SetError(kErrFieldId);
    return;
  }
  f->LabelColumn = LabelColumn;
  f->LabelRow = LabelRow;
  // The cut counts the "~" marks too, so a marked label keeps fewer than 80 visible characters.
  f->Label = Text.substr(0, kLabelCapacity);
}

void SetFieldHotkey(uint16_t Id, KeyCode Key) {
  Field* f = FindField(Id);
  if (!f) {
    SetError(kErrFieldId);
    return;
  }
  f->Hotkey = Key;
}

CharSet CharsOf(std::string_view chars) {
  CharSet s;
  // Without the cast a character above 127 could be negative where char is signed, and would index
  // far outside the set.
  for (char c : chars) s.set(static_cast<uint8_t>(c));
  return s;
}

int32_t KindLong(const Field& f, uint8_t offset) {
  // The sum is an int and cannot wrap; offset 10 is the last that fits four bytes into 14.
  if (offset + 4 > kKindDataBytes) return 0;
  uint32_t v = 0;
  // Goes from the highest byte down: bytes 16, 39, 0, 0 give 39 * 256 + 16 = 10000.
  for (int i = 3; i >= 0; --i) v = (v << 8) | f.KindData[offset + i];
  return static_cast<int32_t>(v);
}

void SetKindLong(Field& f, uint8_t offset, int32_t value) {
  if (offset + 4 > kKindDataBytes) return;
  // Shifting the unsigned form keeps the bit pattern of negatives: -2 is stored as FE FF FF FF and
  // KindLong reads -2 back.
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) f.KindData[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t KindWord(const Field& f, uint8_t offset) {
  if (offset + 2 > kKindDataBytes) return 0;
  return static_cast<uint16_t>(f.KindData[offset] | (f.KindData[offset + 1] << 8));
}

void SetKindWord(Field& f, uint8_t offset, uint16_t value) {
  if (offset + 2 > kKindDataBytes) return;
  f.KindData[offset] = static_cast<uint8_t>(value);
  f.KindData[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool IsScrollField(const Field& f) {
  // The kind has to be tested as well, because a button with exit code 1 holds the same value at
  // this offset. The last test lets callers use Extension without checking it.
  return f.Kind == kStringKind && KindWord(f, kKindCodeOffset) == 1 && f.Extension != nullptr;
}

uint8_t VisibleLength(const ShortString& s) {
  return conv::StripChar('A', '~', s).length();
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void DrawField(Field& f, uint8_t mode) {
  // The pointer is null until something sets it, so a field without a kind is passed over instead
  // of crashing.
  if (f.DrawProcedure) f.DrawProcedure(f, mode);
}
void LoadField(Field& f) {
  if (f.LoadProcedure) f.LoadProcedure(f);
}
void StoreField(Field& f) {
  if (f.StoreProcedure) f.StoreProcedure(f);
}
bool ValidateField(Field& f) {
  // A field without a validation procedure counts as valid.
  return f.ValidateProcedure ? f.ValidateProcedure(f) : true;
}

void DrawFieldInactive(Field& f) {
  if (f.State == kProtected)
    DrawField(f, kDrawProtected);
  else if (f.State == kEditable)
    DrawField(f, kDrawInactive);
}

void DrawLabel(const Field& f, bool active) {
  Form* fm = ActiveForm();
  if (!fm || f.Label.empty()) return;
  uint8_t col, row;
  LabelPlace(f, col, row);
  if (row == 0) return;  // above the first row: FastWrite would take row 0 as "centre"
  uint8_t text, hot;
  if (active) {
    text = fm->Colours[kSlotActiveLabel];
    hot = fm->Colours[kSlotActiveLabelHot];
  } else if (f.State == kEditable) {
    text = fm->Colours[kSlotLabel];
    hot = fm->Colours[kSlotLabelHot];
  } else {
    // Protected labels show no hot-key highlight, since both parts get the same colour.
    text = hot = fm->Colours[kSlotProtectedLabel];
  }
  if (col != 0) {
    screen::FastHotkey(col, row, hot, text, f.Label);
    return;
  }
  // Too long for the room left of the field: the end of it, without hot-key marks.
  ShortString plain = conv::StripChar('A', '~', f.Label);
  if (f.Column < 2) return;
  // Columns 1 to room lie left of the field. With the field in column 6, room is 5: a label of 5
  // fills it exactly, while one of 8 keeps its last 4 characters in columns 1 to 4 and leaves
  // column 5 blank.
  uint8_t room = static_cast<uint8_t>(f.Column - 1);
  if (plain.length() == room)
    screen::FastRight(room, row, text, plain);
  else if (room >= 2)
    screen::FastWrite(1, row, text, conv::RightPart(static_cast<uint8_t>(room - 1), plain));
}

bool FieldContains(const Field& f, uint8_t x, uint8_t y) {
  // The extra columns count only on the first row. For columns 10 to 15, rows 4 to 6 and 3 extra
  // columns, column 17 hits in row 4 but not in row 5.
  if (f.Column <= x && ((x <= f.EndColumn && f.Row <= y && y <= f.EndRow) ||
                        (x <= f.EndColumn + f.ExtraColumns && y == f.Row)))
    return true;
  if (f.Label.empty()) return false;
  uint8_t col, row;
  LabelPlace(f, col, row);
  if (row == 0 || y != row) return false;
  uint8_t vis = VisibleLength(f.Label);
  if (col == 0) return x >= 1 && x <= vis + 1;
  // Includes the cell after the label: a label in 15 to 18 also answers at 19, so there is no dead
  // gap before a field in column 20.
  return x >= col && x <= col + vis;
}

void ShowHelpLine(const Field& f) {
  Form* fm = ActiveForm();
  if (!fm || f.HelpText.empty() || f.HelpColumn > 80) return;
  uint8_t col = f.HelpColumn, row = f.HelpRow;
  if (col == 0 && row == 0) {
    col = fm->HelpColumn;
    row = fm->HelpRow;
  }
  // Taken before the background is selected, or the caller's own target would be lost.
  SavedTarget saved = SaveTarget();
  bool background = !fm->HelpInWindow;
  if (background) screen::SelectBackground();
  const screen::Area area = screen::TargetArea();
  const int areaW = area.Width(), areaH = area.Height();
  ShortString text = f.HelpText.substr(0, kHelpCapacity);
  int x = col;
  // Centres the text: 20 characters in an area of 80 start at column 30. A text one short of the
  // width gives 0, which the next line raises to 1.
  if (x == 0) x = text.length() >= areaW ? 1 : (areaW - text.length()) / 2;
  if (x < 1) x = 1;
  int y = row;
  // Row 0 or a row past the end becomes the last screen row, so the form's default of 50 lands on
  // 25 of a 25-row screen.
  if (y < 1 || y > display::ScreenRows()) y = display::ScreenRows();
  // Only what fits on one row of the area is written, and only that is saved.
  int len = text.length();
  // In an area 80 wide, 20 characters from column 70 are cut to 11. A start beyond the area gives
  // 0 or less, and nothing is written.
  if (x + len - 1 > areaW) len = areaW - x + 1;
  // Set before the write is decided, so when nothing is shown RemoveHelpLine has nothing to put
  // back.
  fm->HelpShownLength = 0;
  if (len > 0 && y <= areaH && areaW > 0) {
    // The saved rectangle uses buffer coordinates while FastWrite below counts from the area's
    // corner: with Left 11, column 5 of the area is buffer column 15.
    int bx = area.Left + x - 1, by = area.Top + y - 1;
    screen::GetRect(static_cast<uint8_t>(bx), static_cast<uint8_t>(by),
                    static_cast<uint8_t>(bx + len - 1), static_cast<uint8_t>(by),
                    fm->HelpSave.data());
    screen::FastWrite(static_cast<uint8_t>(x), static_cast<uint8_t>(y), fm->Colours[kSlotHelp],
                      text.substr(0, static_cast<size_t>(len)));
    fm->HelpShownColumn = static_cast<uint8_t>(bx);
    fm->HelpShownRow = static_cast<uint8_t>(by);
    fm->HelpShownLength = static_cast<uint8_t>(len);
  }
  if (background) {
    // The caller's target returns before the screen is recomposed, so later output does not land
    // in the background.
    RestoreTarget(saved);
    screen::RecomposeScreen();
  }
}

void RemoveHelpLine() {
  Form* fm = ActiveForm();
  // Makes a repeated removal harmless, because the length is cleared once the cells are back.
  if (!fm || fm->HelpShownLength == 0) return;
  SavedTarget saved = SaveTarget();
  // Read again rather than remembered, so HelpInWindow must not change between showing and
  // removing, or the cells go to a different target.
  bool background = !fm->HelpInWindow;
  if (background) screen::SelectBackground();
  screen::PutRect(fm->HelpShownColumn, fm->HelpShownRow,
                  static_cast<uint8_t>(fm->HelpShownColumn + fm->HelpShownLength - 1),
                  fm->HelpShownRow, fm->HelpSave.data());
  fm->HelpShownLength = 0;
  if (background) {
    RestoreTarget(saved);
    screen::RecomposeScreen();
  }
}

void DrawForm() {
  Form* fm = ActiveForm();
  if (!fm) return;
  if (fm->Window != 0) {
    auto w = static_cast<uint8_t>(fm->Window);
    windows::Window* win = windows::FindWindow(w);
    if (win && !win->Drawn) windows::DrawWindow(w);
    if (!windows::state.Stack.empty() && windows::state.Stack.front()->Id == w)
      windows::RecomposeScreen();
    windows::ShowWindow(w);
    // Has to precede the labels and fields, whose columns and rows count from the window's
    // interior.
    windows::SelectWindow(w);
  }
  for (auto& f : fm->FieldList) DrawLabel(*f, false);
  fm->Drawn = true;
  for (auto& f : fm->FieldList) {
    // Loading comes first so that drawing shows the variable's present value; hidden fields are
    // loaded too, though DrawFieldInactive leaves them undrawn.
    LoadField(*f);
    DrawFieldInactive(*f);
  }
}

}  // namespace forms
