// RunForm on the headless host: navigation, form keys, validation, hooks, help, mouse, guards.
#include "tests/kit_forms/fixture.h"

namespace formtest {
namespace {

using forms::Form;

constexpr uint8_t kCol = 10;

class RunTest : public FormsTest {
 protected:
  // Three string fields at (10, 5), (10, 6), (10, 7), the last with AddLastField or AddField.
  void ThreeFields(bool addLast = false) {
    // The id is also the index into v: field 1 sits on row 5 and is bound to v[1], field 3 on row
    // 7 to v[3]. v[0] stays unused.
    for (uint8_t id = 1; id <= 3; ++id) {
      uint8_t row = static_cast<uint8_t>(4 + id);
      if (id == 3 && addLast)
        forms::AddLastField(id, kCol, row);
      else
        forms::AddField(id, kCol, row);
      forms::StringField(id, v[id], "*****");
    }
    // This comes after the fields because it needs an active form. A test that sets AfterKeyHook
    // itself after ThreeFields replaces the recorder, and focus then gets no entries.
    RecordFocus();
  }
  // The focus after the start and after every event.
  void RecordFocus() {
    // Both arguments are ignored and the field is read from the form, so the entry shows where the
    // focus ended up after the event. Keys taken by a message box add no entry.
    forms::ActiveForm()->AfterKeyHook = [this](uint8_t, uint8_t&) {
      focus.push_back(forms::ActiveForm()->CurrentField);
    };
  }
  std::array<ShortString, 5> v;
  // The list grows over several runs of one test, so a test that builds a second form has to clear
  // it or look at its end only.
  std::vector<int> focus;
};

// ---------------------------------------------------------------------------------------------
// Navigation.

struct NavCase {
  const char* name;
  bool addLast;
  std::vector<uint8_t> protectedFields;
  bool firstMultiLine;
  // 0 and numbers beyond the last field both mean field 1, and a protected start field passes the
  // focus on to the next editable one.
  uint8_t start;
  std::vector<KeyCode> keys;
  std::vector<int> focus;  // after the start, then after each key
};

// Each focus list is one longer than its key list. In ProtectedFieldIsSkipped the run starts on 1,
// Tab passes over 2 to 3, and Shift+Tab comes back to 1, which gives {1, 3, 1}.
const NavCase kNavCases[] = {
    {"TabWrapsAfterAddField", false, {}, false, 1, {9, 9, 9}, {1, 2, 3, 1}},
    {"TabWrapsAfterAddLastField", true, {}, false, 1, {9, 9, 9}, {1, 2, 3, 1}},
    {"ShiftTabFromFirstGoesLast", false, {}, false, 1, {input::kShiftTab}, {1, 3}},
    {"UpFromFirstGoesLast", false, {}, false, 1, {input::kUp}, {1, 3}},
    {"DownAndTheAltKeys",
     false,
     {},
     false,
     1,
     {input::kDown, input::kAltRight, input::kAltLeft},
     {1, 2, 3, 2}},
    {"ProtectedFieldIsSkipped", false, {2}, false, 1, {9, input::kShiftTab}, {1, 3, 1}},
    {"OnlyEditableFieldKeepsTheFocus", false, {2, 3}, false, 1, {9, input::kShiftTab}, {1, 1, 1}},
    {"StartZeroIsField1", false, {}, false, 0, {}, {1}},
    {"StartBeyondTheFieldsIsField1", false, {}, false, 9, {}, {1}},
    {"StartField2", false, {}, false, 2, {9}, {2, 3}},
    {"ProtectedStartPassesOn", false, {1}, false, 1, {}, {2}},
    {"MultiLineFieldKeepsUpAndDown", false, {}, true, 1, {input::kUp, input::kDown}, {1, 1, 1}},
};

class NavTable : public RunTest, public ::testing::WithParamInterface<NavCase> {};

TEST_P(NavTable, FocusMoves) {
  const NavCase& c = GetParam();
  ThreeFields(c.addLast);
  // Protection and MultiLine are set before the run starts, because the start field already
  // depends on them.
  for (uint8_t id : c.protectedFields) forms::FindField(id)->State = forms::kProtected;
  forms::FindField(1)->MultiLine = c.firstMultiLine;
  for (KeyCode k : c.keys) Key(k);
  Key(input::kEsc);
  EXPECT_EQ(Run(c.start), forms::kExitCancel);
  // A row needs at least the start entry, since back() on an empty list is undefined.
  std::vector<int> expect = c.focus;
  expect.push_back(expect.back());  // Esc moves nothing
  EXPECT_EQ(focus, expect);
  // The multi-line row sends Up and Down past the navigation to a string field that has no use for
  // them, so each one beeps. In the other rows such keys move the focus in silence.
  EXPECT_EQ(ErrorBeeps(), c.firstMultiLine ? 2 : 0) << "Up and Down reach the field";
}

// The name becomes part of the test name, so it must be unique within the table and use plain
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, NavTable, ::testing::ValuesIn(kNavCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, AKeyGivenTwoNavigationRolesTakesTheFirstInTheTestOrder) {
  // Previous field is tested before the second next-field key.
  ThreeFields();
  // Shift+Tab is now both the previous-field key and the second next-field key. Going back from
  // field 1 wraps to 3, going on would give 2, so the 3 in the list shows which role won.
  forms::ActiveForm()->NavigationKeys[forms::kNextFieldKey2] = input::kShiftTab;
  Keys({input::kShiftTab, input::kEsc});
  Run();
  EXPECT_EQ(focus, (std::vector<int>{1, 3, 3}));
}

// ---------------------------------------------------------------------------------------------
// Ending a run, validation.

TEST_F(RunTest, EscEndsWithoutValidating) {
  ThreeFields();
  forms::SetFieldOptions(1, 8, {}, {});  // empty is not valid
  Key(input::kEsc);
  EXPECT_EQ(Run(), forms::kExitCancel);
  EXPECT_TRUE(snaps.empty());
  EXPECT_EQ(headless::PendingSteps(), 0u);
}

// The first F10 fails on the empty field 1 and the form keeps running. The box takes the snapshot
// key and Enter, the x then goes into field 1, and the second F10 ends the run.
TEST_F(RunTest, F10ValidatesTheCurrentFieldAndEndsWith0) {
  ThreeFields();
  forms::SetFieldOptions(1, 8, {}, {});
  Keys({input::kF10, kSnapKey, input::kEnter});  // the message, closed by Enter
  Type("x");
  Key(input::kF10);
  EXPECT_EQ(Run(), forms::kExitNone);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(snaps[0].Shows(" Validation Error "));
  EXPECT_TRUE(snaps[0].Shows("This field cannot be empty!"));
  EXPECT_EQ(v[1].str(), "x");
}

TEST_F(RunTest, TabFromAnInvalidFieldKeepsTheFocusAndEscStillEnds) {
  // 50 lies outside the range 0 to 10 given below, so the field is invalid from the start without
  // any typing.
  int32_t n = 50;
  forms::AddField(1, kCol, 5);
  forms::LongIntField(1, n, "###", 0, 10);
  forms::AddField(2, kCol, 6);
  forms::StringField(2, v[2], "*****");
  RecordFocus();
  Keys({input::kTab, kSnapKey, input::kEnter, input::kEsc});
  EXPECT_EQ(Run(), forms::kExitCancel);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(snaps[0].Shows("Error value must be in the range 0 to 10"));
  // The entries are the start, the refused Tab and Esc. The two keys in between belong to the
  // message box.
  EXPECT_EQ(focus, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(ErrorBeeps(), 1);
}

TEST_F(RunTest, ValidateAllChecksEveryFieldAndFocusesTheFirstFailure) {
  forms::state.FormValidateAll = true;
  int32_t n = 50;
  forms::AddField(1, kCol, 5);
  forms::StringField(1, v[1], "*****");
  forms::AddField(2, kCol, 6);
  forms::LongIntField(2, n, "###", 0, 10);
  forms::AddLastField(3, kCol, 8);
  buttons::AddDefaultButton(3, "  OK  ", forms::kExitOk);
  RecordFocus();
  v[1] = "ok";
  Keys({input::kTab, input::kTab, input::kTab});   // moving does not validate
  Keys({input::kEnter, kSnapKey, input::kEnter});  // Enter on field 1 presses OK
  // The 7 replaces the 50 in the newly focused field, which brings n into the range and lets the
  // second Enter end the run.
  Type("7");
  Key(input::kEnter);
  EXPECT_EQ(Run(), forms::kExitOk);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(snaps[0].Shows("Error value must be in the range 0 to 10"));
  // The start and three Tabs give 1, 2, 3, 1. Enter then fails on field 2 and puts the focus
  // there, the 7 stays there, and so does the last Enter.
  EXPECT_EQ(focus, (std::vector<int>{1, 2, 3, 1, 2, 2, 2}));
  EXPECT_EQ(n, 7);
}

// With no default button to press, Enter is passed on as an ordinary key. The string field refuses
// it with one beep and keeps the focus.
TEST_F(RunTest, EnterWithoutDefaultButtonReachesTheField) {
  ThreeFields();
  Keys({input::kEnter, input::kEsc});
  Run();
  EXPECT_EQ(ErrorBeeps(), 1);
  EXPECT_EQ(focus, (std::vector<int>{1, 1, 1}));
}

TEST_F(RunTest, ClearKeyEmptiesTheFieldAndItsVariable) {
  ThreeFields();
  v[1] = "hello";
  // The field holds its Text apart from the bound variable. Both get the same value, so the checks
  // can tell that the clear key empties both.
  forms::FindField(1)->Text = "hello";
  Keys({input::kCtrlE, kSnapKey, input::kEsc});
  Run();
  EXPECT_EQ(v[1].str(), "");
  EXPECT_EQ(snaps.at(0).Text(kCol, 5, 5), Fills(5));
}

struct FreshCase {
  const char* name;
  // A sum of flags: 8 makes the first character typed replace the old text, 4 makes the field run
  // right to left.
  uint16_t options;
  std::vector<KeyCode> keys;
  const char* result;
};

// The start text is 42. With flag 8 the cursor begins on the 4, so Right puts it before the 2 and
// the 7 gives 472; Right has also ended the replacing. Without flag 8 the cursor begins behind the
// text, which gives 427. 13 is 8 + 4 + 1.
const FreshCase kFreshCases[] = {
    {"FirstCharacterReplaces", 9, {'7'}, "7"},
    {"RightFirstKeepsTheText", 9, {input::kRight, '7'}, "472"},
    {"WithoutFlag8Appends", 1, {'7'}, "427"},
    {"RightToLeftReplacesToo", 13, {'7'}, "7"},
};

class FreshTable : public RunTest, public ::testing::WithParamInterface<FreshCase> {};

TEST_P(FreshTable, TheFirstKeyOfAnEnteredField) {
  const FreshCase& c = GetParam();
  v[1] = "42";
  forms::AddField(1, kCol, 5);
  forms::StringField(1, v[1], "#####");
  forms::SetFieldOptions(1, c.options, {}, {});
  for (KeyCode k : c.keys) Key(k);
  Key(input::kEsc);
  Run();
  // Esc does not take typed text back, so the variable can be checked after a cancelled run.
  EXPECT_EQ(v[1].str(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreshTable, ::testing::ValuesIn(kFreshCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AdvanceCase {
  const char* name;
  bool overtype;
  std::vector<int> focus;
};

class AdvanceTable : public RunTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(AdvanceTable, Option16MovesOnWhenTheFieldFills) {
  ThreeFields();
  // The picture has five places, so the fifth character fills the field and is the one that may
  // move the focus.
  forms::SetFieldOptions(1, 16 + 1, {}, {});
  if (GetParam().overtype) Key(input::kIns);
  Type("12345");
  Key(input::kEsc);
  Run();
  std::vector<int> expect = GetParam().focus;
  EXPECT_EQ(focus, expect);
  EXPECT_EQ(v[1].str(), "12345");
}

// The insert row has seven entries: the start, five characters and Esc, with the focus going to 2
// on the fifth character. The overtype row has one more, for the Ins key, and stays on 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdvanceTable,
    ::testing::Values(AdvanceCase{"InsertModeAdvances", false, {1, 1, 1, 1, 1, 2, 2}},
                      AdvanceCase{"OvertypeDoesNot", true, {1, 1, 1, 1, 1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, FieldFullShowsItsMessageBox) {
  forms::AddField(1, kCol, 5);
  forms::StringField(1, v[1], "###");
  forms::SetFieldOptions(1, 1, {}, {});
  // Three characters fill the field. The fourth is refused and opens the box, which stays up for
  // the snapshot until Enter closes it.
  Type("1234");
  Keys({kSnapKey, input::kEnter, input::kEsc});
  Run();
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(snaps[0].Shows(" Field Full "));
  EXPECT_TRUE(snaps[0].Shows("The field is full. Press Ins to change to overtype"));
  EXPECT_TRUE(snaps[0].Shows("mode or delete some characters."));
  EXPECT_EQ(AlertBeeps(), 1);
  EXPECT_EQ(v[1].str(), "123");
}

// ---------------------------------------------------------------------------------------------
// Hooks.

TEST_F(RunTest, KeyHookFinishRedrawsAndEndsWith107) {
  ThreeFields();
  // The hook sees a key before the field does. The a passes through untouched and is typed, while
  // the z is caught here.
  forms::ActiveForm()->KeyHook = [this](KeyCode& k, uint8_t&, uint8_t& event) {
    if (k != 'z') return;
    v[2] = "new";
    // Ending this way reloads the fields from their variables first, which is why the new text of
    // v[2] is on the screen after the run. No Esc is needed in the queue.
    event = forms::kEventFinish;
  };
  Type("az");
  EXPECT_EQ(Run(), forms::kExitHook);
  EXPECT_EQ(v[1].str(), "a") << "the z never reached the field";
  EXPECT_EQ(Screen(kCol, 6, 5), "new" + Fills(2));
}

TEST_F(RunTest, KeyHookCanMoveTheFocusAndSwallowKeys) {
  ThreeFields();
  forms::ActiveForm()->KeyHook = [](KeyCode& k, uint8_t& field, uint8_t&) {
    if (k == 'j') {
      field = 3;
      // Setting the key to 0 uses it up. Field 3 gets the focus but no j, so v[3] stays empty.
      k = 0;
    }
  };
  Type("j");
  Key(input::kEsc);
  Run();
  EXPECT_EQ(focus, (std::vector<int>{1, 3, 3}));
  EXPECT_EQ(v[3].str(), "");
}

TEST_F(RunTest, LeaveHookReturning0EntersTheFieldAgain) {
  ThreeFields();
  std::vector<int> entered;
  Form& fm = *forms::ActiveForm();
  // A field number of 0 from the leave hook means stay. The current field is then entered anew,
  // with another call of the enter hook.
  fm.LeaveFieldHook = [](uint8_t& field, uint8_t&) { field = 0; };
  fm.EnterFieldHook = [&](uint8_t& field, uint8_t&) { entered.push_back(field); };
  Keys({input::kTab, input::kTab, input::kEsc});
  Run();
  EXPECT_EQ(focus, (std::vector<int>{1, 1, 1, 1}));
  // One call for the start and one for each refused Tab. Esc ends the run without entering a
  // field, so focus has one entry more than this list.
  EXPECT_EQ(entered, (std::vector<int>{1, 1, 1}));
}

TEST_F(RunTest, EnterHookRedirectsToEditableFieldsOnly) {
  for (bool thirdEditable : {true, false}) {
    forms::Start();
    // The recorder appends, so entries of the first pass would otherwise stand before those of the
    // second.
    focus.clear();
    ThreeFields();
    if (!thirdEditable) forms::FindField(3)->State = forms::kProtected;
    forms::ActiveForm()->EnterFieldHook = [](uint8_t& field, uint8_t&) {
      // Tab from 1 aims at 2 and the hook asks for 3. The wish is granted when 3 is editable; with
      // 3 protected the focus stays on the original target 2.
      if (field == 2) field = 3;
    };
    Keys({input::kTab, input::kEsc});
    Run();
    int expect = thirdEditable ? 3 : 2;
    EXPECT_EQ(focus, (std::vector<int>{1, expect, expect})) << thirdEditable;
  }
}

TEST_F(RunTest, AcceptHookCanKeepTheFormRunning) {
  ThreeFields();
  int calls = 0;
  // A nonzero result names the field to go to and keeps the form open, 0 lets it end. The first
  // F10 therefore moves the focus to 2 and the second one finishes.
  forms::ActiveForm()->AcceptHook = [&]() -> uint8_t { return ++calls == 1 ? 2 : 0; };
  Keys({input::kF10, input::kF10});
  EXPECT_EQ(Run(), forms::kExitNone);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(focus, (std::vector<int>{1, 2, 2}));
}

TEST_F(RunTest, HookEventsReload) {
  ThreeFields();
  // This replaces the recorder from ThreeFields. The hook writes both variables after a key and
  // then chooses which side of the form is reloaded from them.
  forms::ActiveForm()->AfterKeyHook = [this](uint8_t field, uint8_t& event) {
    if (field == 0) return;
    v[1] = "one";
    v[2] = "two";
    event = forms::state.LastTypedChar == 'a' ? forms::kEventReload : forms::kEventReloadOthers;
  };
  Keys({'a', kSnapKey});
  Keys({'b', kSnapKey, input::kEsc});
  Run();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0].Text(kCol, 5, 5), "one" + Fills(2)) << "event 1 reloads the current field";
  EXPECT_EQ(snaps[0].Text(kCol, 6, 5), Fills(5));
  EXPECT_EQ(snaps[1].Text(kCol, 6, 5), "two" + Fills(2)) << "event 3 reloads the others";
  // The b was typed behind the reloaded one. The hook has set v[1] back to one, but event 3 leaves
  // the current field alone, so its own text stays on the screen.
  EXPECT_EQ(snaps[1].Text(kCol, 5, 5), "oneb" + Fills(1));
}

TEST_F(RunTest, HookEvent2RedrawsEveryFieldAndLabel) {
  ThreeFields();
  // Position 0, 0 lets the form place the label to the left of its field with one blank between:
  // three letters before column 10 start at column 6.
  forms::SetFieldLabel(2, 0, 0, "Two");
  forms::ActiveForm()->KeyHook = [this](KeyCode& k, uint8_t&, uint8_t& event) {
    if (k != 'r') return;
    v[2] = "fresh";
    v[3] = "new";
    // Without this the r would go on to field 1 as typed text.
    k = 0;
    event = forms::kEventRedrawAll;
  };
  Keys({'r', kSnapKey, input::kEsc});
  Run();
  const Snapshot& s = snaps.at(0);
  EXPECT_EQ(s.Text(kCol, 6, 5), "fresh");
  EXPECT_EQ(s.Text(kCol, 7, 5), "new" + Fills(2));
  EXPECT_EQ(s.Text(6, 6, 3), "Two");
  EXPECT_EQ(s.Attr(kCol, 5), Slot(forms::kSlotActive)) << "the current field drawn active";
  EXPECT_EQ(s.Attr(kCol, 6), Slot(forms::kSlotInactive));
}

TEST_F(RunTest, HelpKeyCallsTheHelpHookWithTheFormAndField) {
  forms::CreateTempForm();
  ThreeFields();
  std::vector<std::pair<uint16_t, input::HelpContext>> calls;
  input::state.HelpHook = [&](uint16_t request, const input::HelpContext& c) {
    calls.emplace_back(request, c);
  };
  Keys({input::kTab, input::kTab, input::kF1, input::kEsc});
  Run();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, 3000);
  // The first two bytes hold 3000, low byte first: 0xB8 is 184, 0x0B times 256 is 2816. The 3
  // behind them is the field reached by the two Tabs.
  EXPECT_EQ(calls[0].second, (input::HelpContext{0xB8, 0x0B, 3, 0, 2, 0, 0, 0}));
}

TEST_F(RunTest, HotKeyOfAFieldMovesTheFocus) {
  ThreeFields();
  forms::SetFieldHotkey(3, input::kAltN);
  Keys({input::kAltN, input::kEsc});
  Run();
  EXPECT_EQ(focus, (std::vector<int>{1, 3, 3}));
}

// ---------------------------------------------------------------------------------------------
// The mouse.

TEST_F(RunTest, ClickOnAFieldOrItsLabelMovesTheFocusOutsideChangesNothing) {
  ThreeFields();
  forms::SetFieldLabel(3, 0, 0, "Third");                         // columns 4-8 of row 7
  for (auto [col, row] : {std::pair{12, 6}, {5, 7}, {40, 20}}) {  // field 2, label 3, nothing
    headless::PushClick(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
    headless::PushWait(500);  // apart: no double click
  }
  Key(input::kEsc);
  Run();
  // The entries are the start, field 2, field 3 by way of its label, then 3 again for the click on
  // nothing and for Esc.
  EXPECT_EQ(focus, (std::vector<int>{1, 2, 3, 3, 3}));
  EXPECT_EQ(ErrorBeeps(), 0);
}

struct PlaceCase {
  const char* name;
  uint16_t options;
  uint8_t press, release;  // columns of the press and of the release
  const char* result;      // after typing 9
};

// The text 12 covers columns 10 and 11, and 12 is the append place. A position past that is
// ignored: a plain click on 14 leaves the cursor behind the text, and a drag from 11 to 14 leaves
// it before the 2. Right to left, the text covers columns 13 and 14; a click on the 1 there puts
// the 9 behind it, a click on the fill puts it in front.
const PlaceCase kPlaceCases[] = {
    {"ClickOnTheText", 1, 11, 11, "192"},
    {"ClickOnTheAppendPlace", 1, 12, 12, "129"},
    {"ClickPastTheTextStays", 1, 14, 14, "129"},
    {"DraggedOffTheTextStaysWhereItWas", 1, 11, 14, "192"},
    {"DragToTheStart", 1, 12, 10, "912"},
    {"RightToLeftOnTheFill", 5, 12, 12, "912"},
    {"RightToLeftOnTheText", 5, 13, 13, "192"},
};

class PlaceTable : public RunTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTable, TheCursorFollowsTheMouse) {
  const PlaceCase& c = GetParam();
  v[1] = "12";
  forms::AddField(1, kCol, 5);
  forms::StringField(1, v[1], "#####");
  forms::SetFieldOptions(1, c.options, {}, {});
  // The button stays down while the pointer goes to the release column, and the later step with
  // button state 0 lets it go.
  headless::PushMouse(host::kLeftButton, c.press, 5);
  headless::PushWait(20);
  headless::PushMouse(host::kLeftButton, c.release, 5);
  headless::PushWait(20);
  headless::PushMouse(0, c.release, 5);
  Type("9");
  Key(input::kEsc);
  Run();
  EXPECT_EQ(v[1].str(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceTable, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Windows and guards.

TEST_F(RunTest, ClosingTheWindowCancelsWhenTheFormSaysSo) {
  for (bool cancels : {true, false}) {
    forms::Start();
    forms::CreateForms(1);
    forms::SetFormWindow(10, 5, 50, 12, 1);
    windows::SetWindowKind(static_cast<uint8_t>(forms::FormWindow()), 2);
    forms::ActiveForm()->CloseCancels = cancels;
    forms::AddField(1, 2, 2);
    forms::StringField(1, v[1], "*****");
    Key(windows::state.CloseKey);
    // When the close key does not cancel, the form runs on and needs Esc to end.
    if (!cancels) Key(input::kEsc);
    EXPECT_EQ(Run(), forms::kExitCancel) << cancels;
    // The exit code is the same in both passes, so the queue tells them apart: had the close key
    // ended the second run too, its Esc would still be waiting.
    EXPECT_EQ(headless::PendingSteps(), 0u) << cancels;
  }
}

// The guards are met one after another: no form at all, a form without fields, then a field that
// was added but given no kind. The last refusal comes before anything is drawn.
TEST_F(RunTest, FormsThatCannotBeEditedAreRefused) {
  EXPECT_EQ(forms::RunForm(1), forms::kExitCancel);
  EXPECT_EQ(forms::state.LastError, forms::kErrActivate);
  forms::CreateForms(1);
  EXPECT_EQ(forms::RunForm(1), forms::kExitCancel);
  EXPECT_EQ(forms::state.LastError, forms::kErrFieldId);
  forms::AddField(1, 1, 1);
  forms::StringField(1, v[1], "###");
  forms::AddField(2, 1, 2);  // no kind
  EXPECT_EQ(forms::RunForm(1), forms::kExitCancel);
  EXPECT_EQ(forms::state.LastError, forms::kErrNoKind);
  EXPECT_FALSE(forms::ActiveForm()->Drawn);
  EXPECT_EQ(forms::ActiveForm()->ExitCode, forms::kExitCancel);
}

// The ids start at 5 and leave a gap. Only the start field and the text typed into it are checked;
// where Tab leads from there is left open.
TEST_F(RunTest, FieldsNumberedAgainstTheRuleRunWithoutHarm) {
  forms::AddField(5, kCol, 5);
  forms::StringField(5, v[1], "*****");
  forms::AddField(7, kCol, 6);
  forms::StringField(7, v[2], "*****");
  RecordFocus();
  Keys({'a', input::kTab, 'b', input::kShiftTab, input::kEsc});
  EXPECT_EQ(Run(), forms::kExitCancel);
  EXPECT_EQ(focus.front(), 5);
  EXPECT_EQ(v[1].str(), "a");
}

TEST_F(RunTest, ARunAgainKeepsTheTextsAndStartsAfresh) {
  ThreeFields();
  Type("ab");
  Key(input::kEsc);
  EXPECT_EQ(Run(), forms::kExitCancel);
  v[1] = "changed";  // not reloaded by a new run
  Keys({input::kTab, input::kF10});
  EXPECT_EQ(Run(), forms::kExitNone);
  // The second run writes the field's own ab back over the changed variable.
  EXPECT_EQ(v[1].str(), "ab");
  // The list holds both runs, so only its end is looked at. Tab led to 2, which means the second
  // run began on field 1 again.
  EXPECT_EQ(focus.back(), 2);
}

}  // namespace
}  // namespace formtest
