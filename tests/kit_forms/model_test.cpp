// The form engine's tables: creating forms and fields, errors, memory, labels, help lines,
// disposal.
#include "tests/kit_forms/fixture.h"

namespace formtest {
namespace {

using forms::state;

// Leaves exactly bytes free for kit allocations (above the reserve).
void LeaveFree(int32_t bytes) {
  // The budget is first raised so far that the free space reveals how much is in use. The second
  // budget is that amount plus the reserve plus the requested bytes. If 100,000 bytes are in use,
  // LeaveFree(100) allows 100,100 and the reserve. Call it after any allocation or release that
  // should count as already done, since it measures the heap at that moment.
  constexpr int32_t kBudget = 16 * 1024 * 1024;
  host::SetHeapBudget(kBudget);
  int32_t used = kBudget - host::HeapMaxAvail();
  host::SetHeapBudget(used + misc::state.MemoryReserve + bytes);
}

TEST_F(FormsTest, CreateFormsChecksCountAndRepeats) {
  // Both ends of the range are tried, one form too many and none at all. A refusal leaves the
  // count at 0 and each slot empty.
  forms::CreateForms(11);
  EXPECT_EQ(state.LastError, forms::kErrFormRange);
  forms::CreateForms(0);
  EXPECT_EQ(state.LastError, forms::kErrFormRange);
  EXPECT_EQ(state.CreatedForms, 0);
  for (auto& f : state.Forms) EXPECT_EQ(f, nullptr);

  forms::CreateForms(3);
  EXPECT_EQ(state.CreatedForms, 3);
  EXPECT_EQ(state.ActiveForm, 1);
  // Forms fill the slots from 1 upwards, so three forms end at slot 3. Slot 0 is kept for the
  // temporary form.
  EXPECT_NE(state.Forms[3], nullptr);
  EXPECT_EQ(state.Forms[4], nullptr);
  // A second request is refused even though it asks for fewer forms, and the three existing ones
  // stay.
  forms::CreateForms(1);
  EXPECT_EQ(state.LastError, forms::kErrFormsCreated);
  EXPECT_EQ(state.CreatedForms, 3);
}

TEST_F(FormsTest, ANewFormTakesTheSettings) {
  // The settings are changed before CreateForms because a form takes them when it is made.
  state.FormValidateAll = true;
  state.FillChar = '.';
  forms::CreateForms(1);
  const forms::Form& fm = *forms::ActiveForm();
  // Slot k comes from entry 49 + k of the colour scheme, the same offset that SetFormColour uses
  // for its index.
  for (uint8_t k = 0; k < forms::kColourSlots; ++k)
    EXPECT_EQ(fm.Colours[k], scheme::state.ColourScheme[49 + k]) << int(k);
  EXPECT_TRUE(fm.ValidateAll);
  EXPECT_EQ(fm.FillChar, '.');
  EXPECT_EQ(fm.DefaultFieldOptions, 9);
  // This default lies below a screen of 25 rows. The help line test further down finds the line on
  // row 25.
  EXPECT_EQ(fm.HelpRow, 50);
  EXPECT_TRUE(fm.InsertMode && fm.ValidateOnAccept && fm.CloseCancels && fm.FieldFullMessage);
  EXPECT_EQ(fm.NavigationKeys, (std::array<KeyCode, 9>{9, 271, 324, 27, 328, 336, 411, 413, 5}));
}

TEST_F(FormsTest, AddFieldMakesForm1AndLinksTheFields) {
  // No form has been created, so the first AddField makes form 1 as well.
  forms::AddField(1, 5, 2);
  EXPECT_EQ(state.CreatedForms, 1);
  forms::AddField(2, 5, 3);
  // Closes the chain: the down and next links of field 3 lead to field 1. Without it the last
  // field would have no way back to the first.
  forms::AddLastField(3, 5, 4);
  ASSERT_EQ(forms::ActiveForm()->FieldCount, 3);
  EXPECT_EQ(forms::ActiveForm()->CurrentField, 3);
  struct Links {
    // The value 255 in the first field's up and previous links stands for the last field,
    // whichever that turns out to be. FindField resolves it to field 3 here, and to null once the
    // fields are gone.
    uint8_t up, down, prev, next;
  } expect[] = {{255, 2, 255, 2}, {1, 3, 1, 3}, {2, 1, 2, 1}};
  for (uint8_t id = 1; id <= 3; ++id) {
    const forms::Field& f = *forms::FindField(id);
    EXPECT_EQ(f.UpLink, expect[id - 1].up) << int(id);
    EXPECT_EQ(f.DownLink, expect[id - 1].down) << int(id);
    EXPECT_EQ(f.PrevLink, expect[id - 1].prev) << int(id);
    EXPECT_EQ(f.NextLink, expect[id - 1].next) << int(id);
    EXPECT_EQ(f.Options, 9);
    EXPECT_EQ(f.State, forms::kEditable);
    EXPECT_EQ(f.Kind, forms::kNoKind);
    EXPECT_EQ(f.EndRow, f.Row);
  }
  EXPECT_EQ(forms::FindField(255)->Id, 3);
  EXPECT_EQ(forms::FindField(4), nullptr);
  forms::DisposeFields();
  EXPECT_EQ(forms::FindField(255), nullptr);
}

TEST_F(FormsTest, ErrorTextsOfTheModule) {
  // Code 0 has an empty text and 1001 to 1010 have their own. The last three rows lie outside that
  // range, 1011 directly behind it, and share the general text.
  const std::pair<int16_t, const char*> cases[] = {
      {0, ""},
      {1001, "Form number out of range, see MAXFormS in TesselIO"},
      {1002, "Not enough memory to create Forms"},
      {1003, "Cannot activate Form - number out of range"},
      {1004, "An AddField did not have a corresponding xxxField, e.g. StringField"},
      {1005, "Invalid FieldID specified"},
      {1006, "Forms already created - call DisposeForms first"},
      {1007, "Field type incompatible with AddItem type"},
      {1008, "Insufficient memory to AddItem"},
      {1009, "Unable to create Form Window"},
      {1010, "Field type incompatible with ScrollForceCase"},
      {2, "Internal I/O error"},
      {8, "Internal I/O error"},
      {1011, "Internal I/O error"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(state.ErrorTextProc(code).str(), text) << code;
}

TEST_F(FormsTest, UnknownFieldNumbers) {
  ShortString s;
  int32_t v = 7;
  // Just field 1 exists, so number 9 is unknown while the form itself is present.
  forms::AddField(1, 1, 1);
  using Op = std::function<void()>;
  // These calls record the bad number in LastError. The second group below ignores the same
  // mistake without an error, so callers of those functions cannot detect it through LastError.
  const std::pair<const char*, Op> recording[] = {
      {"StringField", [&] { forms::StringField(9, s, "###"); }},
      {"SetFieldLabel", [&] { forms::SetFieldLabel(9, 0, 0, "x"); }},
      {"SetFieldHotkey", [&] { forms::SetFieldHotkey(9, 280); }},
      {"SetFieldOptions", [&] { forms::SetFieldOptions(9, 0, {}, {}); }},
  };
  for (const auto& [name, op] : recording) {
    // The error is cleared before each call, so one left by the previous operation cannot pass for
    // a new one.
    state.LastError = 0;
    op();
    EXPECT_EQ(state.LastError, forms::kErrFieldId) << name;
  }
  const std::pair<const char*, Op> silent[] = {
      {"LongIntField", [&] { forms::LongIntField(9, v, "", 0, 0); }},
      {"SpinLongField", [&] { spin::SpinLongField(9, v, 5, 0, 0, 1); }},
      {"ScrollStringField", [&] { buttons::ScrollStringField(9, s, 10, 20); }},
      {"AddButton", [&] { buttons::AddButton(9, "x", 8); }},
  };
  for (const auto& [name, op] : silent) {
    state.LastError = 0;
    op();
    EXPECT_EQ(state.LastError, 0) << name;
  }
  // None of the refused calls fell back on the field that does exist.
  EXPECT_EQ(forms::FindField(1)->Kind, forms::kNoKind);
}

TEST_F(FormsTest, MemoryChecksRefuseWithoutEffect) {
  // There is room for two forms and three are requested, so the third allocation fails.
  LeaveFree(2 * forms::kFormBytes);
  forms::CreateForms(3);
  EXPECT_EQ(state.LastError, forms::kErrFormMemory);
  EXPECT_EQ(state.CreatedForms, 0) << "forms made part-way do not count";
  // The two forms made before the failure still occupy slots 1 and 2 and their memory, although
  // the count stays at 0 and no form is active.
  EXPECT_NE(state.Forms[2], nullptr);
  EXPECT_EQ(state.ActiveForm, 0);
  EXPECT_EQ(misc::FreeBlock(), 0);

  forms::Start();  // gives the two forms back
  // One byte too few for a form and a field together: AddField can still make form 1, but then
  // fails on the field.
  LeaveFree(forms::kFormBytes + forms::kFieldBytes - 1);
  forms::AddField(1, 1, 1);
  EXPECT_EQ(state.LastError, forms::kErrFieldMemory);
  // The code for missing field memory has no text of its own, so it gets the general one.
  EXPECT_EQ(state.ErrorTextProc(state.LastError).str(), "Internal I/O error");
  EXPECT_EQ(forms::ActiveForm()->FieldCount, 0);

  state.LastError = 0;
  // After the failed AddField, kFieldBytes - 1 bytes are left, and the temporary form has to fit
  // into them.
  forms::CreateTempForm();
  EXPECT_EQ(state.LastError, 0);
  forms::ReleaseTempForm();
  // The release above gives the memory back before the heap is measured again. One byte less than
  // a form needs makes the next request fail, and form 1 stays active.
  LeaveFree(forms::kFormBytes - 1);
  forms::CreateTempForm();
  EXPECT_EQ(state.LastError, forms::kErrFormMemory);
  EXPECT_FALSE(state.TempFormActive);
  EXPECT_EQ(state.ActiveForm, 1);
}

TEST_F(FormsTest, TheTemporaryFormLeavesTheActiveFormAsItWas) {
  ShortString a = "app", t = "tmp";
  forms::CreateForms(2);
  forms::AddField(1, 1, 1);
  forms::StringField(1, a, "*****");
  // Set by hand, because no form is run here. It is one of the things that must still be there
  // after the temporary form has gone.
  forms::ActiveForm()->Drawn = true;
  forms::CreateTempForm();
  EXPECT_EQ(state.ActiveForm, 0);
  // Field numbers are looked up in the active form, so the same number 1 can belong to both forms
  // without a clash.
  EXPECT_EQ(forms::FindField(1), nullptr);
  forms::AddField(1, 1, 1);  // goes to the temporary form; no form 1 is made for it
  forms::StringField(1, t, "*****");
  EXPECT_EQ(forms::FindField(1)->Text.str(), "tmp");
  forms::CreateTempForm();  // one slot only
  // A second temporary form is refused with the same code as missing memory, and the one in use
  // keeps its field.
  EXPECT_EQ(state.LastError, forms::kErrFormMemory);
  EXPECT_EQ(forms::FindField(1)->Text.str(), "tmp");
  // Releasing brings back the form that was active before and empties slot 0, so another temporary
  // form could be made.
  forms::ReleaseTempForm();
  EXPECT_EQ(state.ActiveForm, 1);
  EXPECT_EQ(forms::FindField(1)->Text.str(), "app");
  EXPECT_TRUE(forms::ActiveForm()->Drawn);
  EXPECT_EQ(state.Forms[0], nullptr);
}

TEST_F(FormsTest, SetFormColourTakesIndexes49To86) {
  forms::CreateForms(1);
  std::array<uint8_t, 38> before = forms::ActiveForm()->Colours;
  // The indexes just outside the range are tried first, and the copy shows that no slot was
  // changed. The valid ones, 49 to 86, map to slots 0 to 37, which makes 38.
  forms::SetFormColour(48, 0xAA);
  forms::SetFormColour(87, 0xAA);
  EXPECT_EQ(forms::ActiveForm()->Colours, before);
  forms::SetFormColour(49, 0x12);
  forms::SetFormColour(86, 0x34);
  EXPECT_EQ(forms::ActiveForm()->Colours[0], 0x12);
  EXPECT_EQ(forms::ActiveForm()->Colours[37], 0x34);
}

// ---------------------------------------------------------------------------------------------
// Labels.

struct LabelCase {
  // One row of the label table. The placement values are signed because -1, -1 puts the label
  // above the field, 0, 0 puts it on the left, and positive values name the place itself.
  const char* name;
  uint8_t fieldCol;
  int8_t col, row;
  std::string text;
  uint8_t shownCol, shownRow;
  std::string shown;  // what the screen shows from (shownCol, shownRow)
};

// A label on the left may use the columns before the field, 19 of them for a field at column 20.
// "Name" with a blank behind it starts at 15. A text of exactly 19 fits whole, without the blank.
// A longer one shows its last 18 characters and the blank. The tildes take no room, and in a label
// that is cut they are dropped: with 9 columns, "Long label" leaves "ng label".
const LabelCase kLabelCases[] = {
    {"LeftOfTheFieldWithABlank", 20, 0, 0, "~N~ame", 15, 5, "Name "},
    {"AboveTheField", 20, -1, -1, "Name", 20, 4, "Name"},
    {"GivenPlace", 20, 5, 2, "Name", 5, 2, "Name"},
    {"TooLongShowsItsEnd", 20, 0, 0, std::string(22, 'a') + "0123456789abcdefgh", 1, 5,
     "0123456789abcdefgh "},
    {"ExactlyTheRoomShowsWhole", 20, 0, 0, "0123456789abcdefghi", 1, 5, "0123456789abcdefghi"},
    {"TooLongLosesItsMarks", 10, 0, 0, "~L~ong label", 1, 5, "ng label "},
};

class LabelTable : public FormsTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LabelTable, PlacementAndCutOff) {
  const LabelCase& c = GetParam();
  ShortString s;
  forms::AddField(1, c.fieldCol, 5);
  forms::StringField(1, s, "###");
  forms::SetFieldLabel(1, c.col, c.row, c.text);
  forms::DrawLabel(*forms::FindField(1), false);
  EXPECT_EQ(Screen(c.shownCol, c.shownRow, static_cast<uint8_t>(c.shown.size())), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelTable, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormsTest, LabelColoursFollowTheFieldState) {
  ShortString s;
  forms::AddField(1, 20, 5);
  forms::StringField(1, s, "###");
  forms::SetFieldLabel(1, 0, 0, "~N~ame");
  // Each slot gets its own number as its colour, so an attribute read from the screen names the
  // slot that was used.
  for (uint8_t k = 12; k <= 16; ++k) forms::SetFormColour(49 + k, k);
  forms::Field& f = *forms::FindField(1);
  struct {
    bool active;
    uint8_t state, text, hot;
  } cases[] = {{true, forms::kEditable, 14, 15},
               {false, forms::kEditable, 12, 13},
               {false, forms::kProtected, 16, 16}};
  // The N at column 15 is the marked letter and column 16 the ordinary text. A protected field
  // uses one slot for both, so its marked letter does not stand out.
  for (const auto& c : cases) {
    f.State = c.state;
    forms::DrawLabel(f, c.active);
    EXPECT_EQ(headless::Attr(15, 5), c.hot);
    EXPECT_EQ(headless::Attr(16, 5), c.text);
  }
}

// ---------------------------------------------------------------------------------------------
// Help lines, drawing and disposal through runs.

TEST_F(FormsTest, HelpLineIsCentredOnTheLastRowWhileItsFieldIsActive) {
  ShortString a, b;
  // The dashes make visible which cells the help line covers and whether they are put back when
  // the field is left.
  screen::FastWrite(1, 25, 0x07, std::string(80, '-'));
  forms::AddField(1, 10, 5);
  forms::StringField(1, a, "*****");
  forms::AddLastField(2, 10, 6);
  forms::StringField(2, b, "*****");
  forms::FindField(1)->HelpText = "Type a name";
  forms::SetFormColour(49 + forms::kSlotHelp, 0x4E);
  // The whole run is scripted before it starts: a snapshot in field 1, Tab to field 2, a second
  // snapshot, and Esc to cancel the form.
  Keys({kSnapKey, input::kTab, kSnapKey, input::kEsc});
  EXPECT_EQ(Run(), forms::kExitCancel);
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0].Text(34, 25, 11), "Type a name");  // column (80 - 11) div 2
  EXPECT_EQ(snaps[0].Attr(34, 25), 0x4E);
  EXPECT_EQ(snaps[0].Text(1, 25, 33), std::string(33, '-'));
  EXPECT_EQ(snaps[1].Text(1, 25, 80), std::string(80, '-'));
  EXPECT_EQ(headless::Row(25), std::string(80, '-'));
}

TEST_F(FormsTest, HelpColumnAbove80IsNeverShownAndAFieldPlaceWins) {
  ShortString a, b;
  forms::AddField(1, 10, 5);
  forms::StringField(1, a, "*****");
  forms::AddLastField(2, 10, 6);
  forms::StringField(2, b, "*****");
  forms::FindField(1)->HelpText = "hidden";
  // A column beyond the screen's 80 turns the help line off for this field, although it has a
  // text.
  forms::FindField(1)->HelpColumn = 81;
  forms::FindField(2)->HelpText = "here";
  forms::FindField(2)->HelpColumn = 3;
  // Field 2 names its own place, which takes precedence over the centred position on the form's
  // help row.
  forms::FindField(2)->HelpRow = 2;
  Keys({kSnapKey, input::kTab, kSnapKey, input::kEsc});
  Run();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_FALSE(snaps[0].Shows("hidden"));
  EXPECT_EQ(snaps[1].Text(3, 2, 4), "here");
}

TEST_F(FormsTest, HelpLineGoesBehindTheWindowsWhenTheFormSaysSo) {
  for (bool inWindow : {true, false}) {
    // Both rounds build the same form from the beginning, so neither the fields nor the snapshots
    // of the first can affect the second.
    forms::Start();
    snaps.clear();
    ShortString a;
    forms::CreateForms(1);
    // The window covers rows 5 to 12, well away from row 25 where the help line would appear on
    // the background.
    forms::SetFormWindow(10, 5, 50, 12, 1);
    forms::ActiveForm()->HelpInWindow = inWindow;
    forms::AddField(1, 2, 2);
    forms::StringField(1, a, "*****");
    forms::FindField(1)->HelpText = "Help below";
    Keys({kSnapKey, input::kEsc});
    Run();
    // The last screen row lies outside the window: only the background can show it there.
    EXPECT_EQ(snaps.at(0).Text(35, 25, 10), inWindow ? std::string(10, ' ') : "Help below")
        << inWindow;
    // The fields refer to a variable that ends with this round of the loop, so they are dropped
    // while it still exists.
    forms::DisposeFields();
    EXPECT_EQ(Screen(35, 25, 10), std::string(10, ' ')) << "taken off again";
  }
}

TEST_F(FormsTest, DisposeFieldsClosesTheWindowAndTheFormCanBeBuiltAgain) {
  // This text lies partly under the window that opens over rows 5 to 12, so it shows whether
  // closing the window brings the background back.
  screen::FastWrite(1, 10, 0x07, "background row");
  ShortString a = "one";
  forms::CreateForms(1);
  forms::SetFormWindow(5, 5, 40, 12, 1);
  ASSERT_NE(forms::FormWindow(), 0);
  forms::AddField(1, 2, 2);
  forms::StringField(1, a, "*****");
  Key(input::kEsc);
  Run();
  windows::RefreshScreen();
  EXPECT_EQ(Screen(7, 7, 3), "one");  // interior (2, 2) of a framed window at (5, 5)
  // Disposing of the fields also closes the form's window and clears the drawn mark. The form
  // itself remains, so a new window and fields can be added without CreateForms.
  forms::DisposeFields();
  EXPECT_EQ(forms::FormWindow(), 0);
  EXPECT_EQ(windows::WindowCount(), 0);
  EXPECT_EQ(Screen(1, 10, 14), "background row");
  EXPECT_FALSE(forms::ActiveForm()->Drawn);

  ShortString b = "two";
  forms::SetFormWindow(30, 2, 60, 8, 1);
  forms::AddField(1, 1, 1);
  forms::StringField(1, b, "*****");
  Key(input::kEsc);
  Run();
  windows::RefreshScreen();
  // The frame takes one cell, so interior place (1, 1) of a window at (30, 2) is screen place (31,
  // 3).
  EXPECT_EQ(Screen(31, 3, 3), "two");
}

TEST_F(FormsTest, SetFormWindowGivesTheFormColoursAndReportsFailure) {
  forms::CreateForms(1);
  // The slots get their own numbers as colours before the window is made, because SetFormWindow
  // passes the form's colours on to it.
  for (uint8_t k = 17; k <= 22; ++k) forms::SetFormColour(49 + k, k);
  forms::SetFormWindow(10, 5, 30, 10, 7);
  windows::Window* w = windows::FindWindow(static_cast<uint8_t>(forms::FormWindow()));
  ASSERT_NE(w, nullptr);
  // Each pair is a window element and the form slot that colours it. Slot 17 serves two elements,
  // so six slots cover seven.
  const std::pair<uint8_t, uint8_t> elements[] = {{4, 17}, {6, 17}, {5, 18}, {7, 19},
                                                  {8, 20}, {9, 21}, {14, 22}};
  for (auto [element, slot] : elements) EXPECT_EQ(w->Colour(element), slot) << int(element);

  // The first window is closed before the heap is limited, so the memory it gives back does not
  // count as free for the second attempt.
  forms::DisposeFields();
  LeaveFree(100);
  forms::SetFormWindow(10, 5, 30, 10, 7);
  EXPECT_EQ(state.LastError, forms::kErrFormWindow);
  // A window number of 0 means that the form has no window, which is also the result when opening
  // one fails.
  EXPECT_EQ(forms::FormWindow(), 0);
}

}  // namespace
}  // namespace formtest
