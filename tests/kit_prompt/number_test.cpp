// Tests of the number prompt, driven by scripted keys and mouse on the headless host.
#include "tests/kit_prompt/fixture.h"

namespace {

class NumberTest : public PromptTest {
 protected:
  void SetUp() override {
    PromptTest::SetUp();
    prompt::state.PromptHelpProc = nullptr;  // as the editor runs its prompts
  }
  // The worked example: window 15-63 x 9-15, interior from column 17 and row 10.
  static int32_t Strength(int32_t v) {
    return prompt::PromptNumber(0, 0, "Enter # of Strength (0-16,000)?", " Strength Change ", v, 0,
                                16000, true);
  }
};

constexpr int kOkCol = 38, kCancelCol = 50, kButtonRow = 13, kFieldCol = 51, kFieldRow = 11;

TEST_F(NumberTest, WorkedExampleCellByCell) {
  Snap();
  Key(input::kEsc);
  EXPECT_EQ(Strength(1234), 1234);
  ASSERT_EQ(shots.size(), 1u);
  const Screen& s = shots[0];
  // The bevel: blank outer columns 15 and 63, the inset frame in 16 and 62, rows 9 to 15.
  EXPECT_EQ(CharOf(s, 15, 9), ' ');
  EXPECT_EQ(CharOf(s, 16, 9), 218);
  EXPECT_EQ(CharOf(s, 62, 9), 191);
  EXPECT_EQ(CharOf(s, 16, 15), 192);
  EXPECT_EQ(CharOf(s, 62, 15), 217);
  EXPECT_EQ(CharOf(s, 63, 12), ' ');
  EXPECT_EQ(AttrOf(s, 63, 12), scheme::state.ColourScheme[15]);
  EXPECT_EQ(CharOf(s, 14, 12), CharOf(before, 14, 12));  // nothing left of column 15
  // The shadow: two columns right of the window and the row below it, characters kept.
  EXPECT_EQ(AttrOf(s, 64, 10), windows::state.ShadowAttr);
  EXPECT_EQ(AttrOf(s, 65, 15), windows::state.ShadowAttr);
  EXPECT_EQ(CharOf(s, 65, 15), CharOf(before, 65, 15));
  EXPECT_EQ(AttrOf(s, 20, 16), windows::state.ShadowAttr);
  EXPECT_EQ(AttrOf(s, 66, 10), AttrOf(before, 66, 10));
  // The title, centred on the top row in scheme entry 17.
  std::string row9 = TextOf(s, 15, 9, 49);
  size_t t = row9.find(" Strength Change ");
  ASSERT_NE(t, std::string::npos) << row9;
  EXPECT_EQ(AttrOf(s, 15 + static_cast<int>(t) + 1, 9), scheme::state.ColourScheme[17]);
  // Label at interior column 3 of row 2, the field at 35, the spin box after five digits.
  EXPECT_EQ(TextOf(s, 19, kFieldRow, 31), "Enter # of Strength (0-16,000)?");
  EXPECT_EQ(AttrOf(s, 19, kFieldRow), scheme::state.ColourScheme[19]);
  EXPECT_EQ(CharOf(s, 50, kFieldRow), ' ');
  EXPECT_EQ(TextOf(s, kFieldCol, kFieldRow, 5), "1234\xFA");
  EXPECT_EQ(AttrOf(s, kFieldCol, kFieldRow), scheme::state.ColourScheme[23]);  // fresh text
  EXPECT_EQ(TextOf(s, 56, kFieldRow, 4), "\xDE\x1F\x1E\xDD");
  // OK (the default button) at interior column 22 and Cancel at 34 on row 4.
  EXPECT_EQ(TextOf(s, kOkCol, kButtonRow, 10), "    OK    ");
  EXPECT_EQ(AttrOf(s, kOkCol, kButtonRow), scheme::state.ColourScheme[30]);
  EXPECT_EQ(AttrOf(s, kOkCol + 4, kButtonRow), scheme::state.ColourScheme[31]);
  EXPECT_EQ(CharOf(s, kOkCol - 1, kButtonRow), ' ');
  EXPECT_EQ(TextOf(s, kCancelCol, kButtonRow, 10), "  Cancel  ");
  EXPECT_EQ(AttrOf(s, kCancelCol, kButtonRow), scheme::state.ColourScheme[26]);
  EXPECT_EQ(AttrOf(s, kCancelCol + 2, kButtonRow), scheme::state.ColourScheme[27]);
  // Only two buttons: nothing after Cancel's shadow.
  EXPECT_EQ(TextOf(s, 61, kButtonRow, 1), " ");
  // The cursor waits at the field's first position.
  EXPECT_EQ(cursors[0].first, kFieldCol);
  EXPECT_EQ(cursors[0].second, kFieldRow);
  EXPECT_EQ(prompt::state.Rect.Left, 15);
  EXPECT_EQ(prompt::state.Rect.Right, 63);
  ExpectClosedCleanly();
}

}  // namespace

namespace {

constexpr uint8_t kScanC = 0x2E, kScanO = 0x18, kScanH = 0x23;

// A way of answering, as a function that scripts it.
struct Way {
  const char* name;
  void (*script)();
};

TEST_F(NumberTest, EveryCancelReturnsTheInitialValue) {
  const Way ways[] = {
      {"Esc", [] { Key(input::kEsc); }},
      {"Alt+C", [] { headless::PushExtended(kScanC, host::kAlt); }},
      {"click on Cancel", [] { Click(kCancelCol + 3, kButtonRow); }},
      {"Enter on the focused Cancel",
       [] {
         Key(input::kTab);
         Key(input::kTab);
         Key(input::kEnter);
       }},
      {"close key", [] { Key(input::kAltF3); }},
      {"close box", [] { Click(18, 9); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    headless::PushText("77");
    w.script();
    EXPECT_EQ(Strength(1234), 1234);
    EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeCancel);
    ExpectClosedCleanly();
  }
}

TEST_F(NumberTest, EveryConfirmationReturnsTheTypedValue) {
  const Way ways[] = {
      {"Enter", [] { Key(input::kEnter); }},
      {"Alt+O", [] { headless::PushExtended(kScanO, host::kAlt); }},
      {"click on OK", [] { Click(kOkCol + 3, kButtonRow); }},
      {"Enter on the focused OK",
       [] {
         Key(input::kTab);
         Key(input::kEnter);
       }},
      // F10 accepts with code 0: the prompt runs its form again, with the typed value kept.
      {"F10, then Enter",
       [] {
         Key(input::kF10);
         Snap();
         Key(input::kEnter);
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    shots.clear();
    headless::PushText("77");
    w.script();
    EXPECT_EQ(Strength(1234), 77);
    EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeOk);
    for (const Screen& s : shots) EXPECT_EQ(TextOf(s, kFieldCol, kFieldRow, 2), "77");
    ExpectClosedCleanly();
  }
}

TEST_F(NumberTest, OutOfRangeShowsTheMessageAndKeepsTheDialog) {
  // 200 in 0-160: Enter brings up the range message; after it the dialog is as it was.
  headless::PushText("200");
  Snap();
  Key(input::kEnter);
  Snap();
  Key(input::kEnter);  // closes the message box
  Snap();
  Key(input::kCtrlE);
  headless::PushText("160");
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptNumber(0, 0, "Strength (0-160)?", " Change ", 5, 0, 160, true), 160);
  EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeOk);
  ASSERT_EQ(shots.size(), 3u);
  std::string box;
  for (int r = 1; r <= 25; ++r) box += TextOf(shots[1], 1, r, 80) + "\n";
  EXPECT_NE(box.find(" Validation Error "), std::string::npos) << box;
  EXPECT_NE(box.find("Error value must be in the range 0 to 160"), std::string::npos) << box;
  EXPECT_TRUE(SameCells(shots[2], shots[0]));
  EXPECT_FALSE(headless::Tones().empty());  // the rejection beeps
  ExpectClosedCleanly();
}

TEST_F(NumberTest, EmptyFieldGivesZeroWhateverTheRange) {
  struct Case {
    int32_t min, max;
    bool spin;
  } cases[] = {{0, 160, true}, {5, 10, true}, {5, 10, false}, {-20, -10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " spin " << c.spin);
    Key(input::kCtrlE);  // the form's clear key
    Key(input::kEnter);
    EXPECT_EQ(prompt::PromptNumber(0, 0, "How many?", "", c.min + 1, c.min, c.max, c.spin), 0);
    EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeOk);
    ExpectClosedCleanly();
  }
}

// The field's width on the screen: its first column is where the cursor waits, and the spin
// box starts right after the digits.
TEST_F(NumberTest, DigitsFollowTheLongerLimit) {
  struct Case {
    int32_t min, max;
    const char* typed;
    int32_t result;
    int digits;
  } cases[] = {
      {0, 0, "2147483647", 2147483647, 10},  // no range: the full 32-bit range, ten digits
      {0, 0, "-999999999", -999999999, 10},
      {-110, 127, "-110", -110, 4},  // the minus sign counts
      {0, 16000, "16000", 16000, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    shots.clear();
    cursors.clear();
    Snap();
    headless::PushText(c.typed);
    Key(input::kEnter);
    EXPECT_EQ(prompt::PromptNumber(0, 0, "Value?", "", 1, c.min, c.max, true), c.result);
    ASSERT_EQ(shots.size(), 1u);
    const int col = cursors[0].first, row = cursors[0].second;
    EXPECT_EQ(TextOf(shots[0], col, row, c.digits), "1" + std::string(c.digits - 1, '\xFA'));
    EXPECT_EQ(TextOf(shots[0], col + c.digits, row, 4), "\xDE\x1F\x1E\xDD");
    ExpectClosedCleanly();
  }
}

// A value longer than both limits (read from a damaged record) is shown whole, not cut to
// another number; confirming it unchanged still meets the range check.
TEST_F(NumberTest, InitialLongerThanTheLimitsIsShownWhole) {
  struct Case {
    int32_t initial, min, max;
    const char* shown;
  } cases[] = {
      {1000, 0, 250, "1000"},
      {255, 0, 20, "255"},
      {-2147483647, 0, 0, "-2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    shots.clear();
    cursors.clear();
    Snap();
    Key(input::kEsc);
    EXPECT_EQ(prompt::PromptNumber(0, 0, "Value?", "", c.initial, c.min, c.max, true), c.initial);
    ASSERT_EQ(shots.size(), 1u);
    const std::string shown = c.shown;
    const int col = cursors[0].first, row = cursors[0].second;
    EXPECT_EQ(TextOf(shots[0], col, row, static_cast<int>(shown.size()) + 1), shown + "\xDE");
    ExpectClosedCleanly();
  }
  shots.clear();
  Key(input::kEnter);
  Snap();
  Key(input::kEnter);
  Key(input::kEsc);
  EXPECT_EQ(prompt::PromptNumber(0, 0, "Value?", "", 1000, 0, 250, true), 1000);
  ASSERT_EQ(shots.size(), 1u);
  std::string all;
  for (int r = 1; r <= 25; ++r) all += TextOf(shots[0], 1, r, 80);
  EXPECT_NE(all.find("Error value must be in the range 0 to 250"), std::string::npos);
  ExpectClosedCleanly();
}

TEST_F(NumberTest, RangeMessageNamesNegativeLimits) {
  Snap();
  headless::PushText("128");
  Key(input::kEnter);
  Snap();
  Key(input::kEnter);
  Key(input::kCtrlE);
  headless::PushText("-110");
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptNumber(0, 0, "Value?", "", 0, -110, 127, false), -110);
  ASSERT_EQ(shots.size(), 2u);
  std::string all;
  for (int r = 1; r <= 25; ++r) all += TextOf(shots[1], 1, r, 80);
  EXPECT_NE(all.find("Error value must be in the range -110 to 127"), std::string::npos);
  // Without spin arrows the field is the four digits alone.
  const int col = cursors[0].first, row = cursors[0].second;
  EXPECT_EQ(TextOf(shots[0], col, row, 5), "0\xFA\xFA\xFA ");
  ExpectClosedCleanly();
}

TEST_F(NumberTest, SpinKeysStepByOne) {
  Key(input::kAltUp);
  Key(input::kAltUp);
  Key(input::kAltUp);
  Key(input::kAltDown);
  Key(input::kEnter);
  EXPECT_EQ(Strength(10), 12);
  ExpectClosedCleanly();
}

TEST_F(NumberTest, LargeColumnMovesTheWindowLeft) {
  Snap();
  Key(input::kEsc);
  EXPECT_EQ(prompt::PromptNumber(70, 3, "Enter # of Strength (0-16,000)?", " Strength Change ", 7,
                                 0, 16000, true),
            7);
  EXPECT_EQ(prompt::state.Rect.Left, 31);
  EXPECT_EQ(prompt::state.Rect.Right, 80);
  EXPECT_EQ(prompt::state.Rect.Top, 3);
  ASSERT_EQ(shots.size(), 1u);
  const Screen& s = shots[0];
  EXPECT_EQ(CharOf(s, 30, 3), CharOf(before, 30, 3));
  EXPECT_EQ(CharOf(s, 32, 3), 218);
  EXPECT_EQ(CharOf(s, 79, 3), 191);  // the window ends at the last column
  EXPECT_EQ(AttrOf(s, 80, 5), scheme::state.ColourScheme[15]);
  EXPECT_EQ(TextOf(s, 36, 5, 31), "Enter # of Strength (0-16,000)?");
  ExpectClosedCleanly();
}

TEST_F(NumberTest, HelpButtonCallsTheProcedureAndKeepsTheInput) {
  int calls = 0;
  prompt::state.PromptHelpProc = [&calls] { ++calls; };
  Snap();
  headless::PushText("42");
  headless::PushExtended(kScanH, host::kAlt);
  Snap();
  Key(input::kEnter);
  EXPECT_EQ(Strength(1234), 42);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeOk);
  ASSERT_EQ(shots.size(), 2u);
  // Three buttons: the row moved left by 12 to make room for Help.
  EXPECT_EQ(TextOf(shots[0], 26, kButtonRow, 10), "    OK    ");
  EXPECT_EQ(TextOf(shots[0], 38, kButtonRow, 10), "  Cancel  ");
  EXPECT_EQ(TextOf(shots[0], 50, kButtonRow, 10), "   Help   ");
  // Still open after Help, with what was typed.
  EXPECT_EQ(TextOf(shots[1], kFieldCol, kFieldRow, 2), "42");
  ExpectClosedCleanly();
}

TEST_F(NumberTest, HelpValidatesFirst) {
  int calls = 0;
  prompt::state.PromptHelpProc = [&calls] { ++calls; };
  headless::PushText("200");
  headless::PushExtended(kScanH, host::kAlt);
  Key(input::kEnter);  // the range message
  Key(input::kEsc);
  EXPECT_EQ(prompt::PromptNumber(0, 0, "Strength (0-160)?", "", 5, 0, 160, true), 5);
  EXPECT_EQ(calls, 0);
  ExpectClosedCleanly();
}

// ---------------------------------------------------------------------------------------------
// No dialog: nothing is read (the script is empty, so a read would throw) and the initial
// value comes back.

class NoDialogTest : public NumberTest {
 protected:
  // Leaves room for `bytes` above the reserve.
  static void LeaveFree(int32_t bytes) {
    const int32_t budget = 16 * 1024 * 1024;
    const int32_t used = budget - host::HeapMemAvail();
    host::SetHeapBudget(used + misc::state.MemoryReserve + bytes);
  }
};

TEST_F(NoDialogTest, WindowThatCannotBeCreated) {
  LeaveFree(forms::kFormBytes + 100);  // the form fits, the window does not
  prompt::state.PromptHiddenInput = true;
  EXPECT_EQ(prompt::PromptString(0, 0, 20, "Name?", "", "Sir Bo", false), "Sir Bo");
  EXPECT_EQ(prompt::state.LastError, prompt::kErrPromptForm);
  EXPECT_FALSE(prompt::state.PromptHiddenInput);
  EXPECT_EQ(forms::state.LastError, forms::kErrFormWindow);
  prompt::state.LastError = 0;
  EXPECT_EQ(Strength(321), 321);
  EXPECT_EQ(prompt::state.LastError, prompt::kErrPromptForm);
  EXPECT_EQ(prompt::state.LastPromptCode, 0);
  EXPECT_FALSE(forms::state.FormValidateAll);
  ExpectClosedCleanly();
}

TEST_F(NoDialogTest, NoMemoryForTheTemporaryFormLeavesOtherFormsAlone) {
  forms::CreateForms(1);
  int32_t v = 5;
  forms::AddField(1, 2, 2);
  forms::LongIntField(1, v, "###", 0, 999);
  forms::state.FormValidateAll = true;
  LeaveFree(forms::kFormBytes - 1);
  EXPECT_EQ(Strength(321), 321);
  EXPECT_EQ(prompt::PromptString(0, 0, 20, "Name?", "", "Sir Bo", true), "Sir Bo");
  EXPECT_EQ(prompt::state.LastError, prompt::kErrPromptForm);
  EXPECT_EQ(forms::state.ActiveForm, 1);
  ASSERT_NE(forms::ActiveForm(), nullptr);
  EXPECT_EQ(forms::ActiveForm()->FieldCount, 1);
  EXPECT_EQ(forms::ActiveForm()->Colours[0], scheme::state.ColourScheme[49]);
  EXPECT_TRUE(forms::state.FormValidateAll);
  ExpectClosedCleanly();
}

TEST_F(NoDialogTest, NoMemoryForTheFields) {
  // Form and window fit; the fields do not all fit.
  const int32_t window = 49 * 7 * 2 + windows::kWindowRecordBytes;
  const int32_t page = 80 * 25 * 2 + screen::kPageRecordBytes;
  LeaveFree(forms::kFormBytes + window + page + 2 * forms::kFieldBytes);
  EXPECT_EQ(Strength(321), 321);
  EXPECT_EQ(prompt::state.LastError, prompt::kErrPromptForm);
  EXPECT_NE(forms::state.LastError, 0);  // not the window: one of the fields failed
  EXPECT_NE(forms::state.LastError, forms::kErrFormWindow);
  ExpectClosedCleanly();
}

TEST_F(NoDialogTest, SecondPromptWhileOneIsOpen) {
  int32_t inner = -1;
  prompt::state.PromptHelpProc = [&inner] {
    inner = prompt::PromptNumber(0, 0, "x", "", 9, 0, 9, false);
  };
  headless::PushExtended(kScanH, host::kAlt);
  Key(input::kEnter);
  EXPECT_EQ(Strength(1234), 1234);
  EXPECT_EQ(inner, 9);
  EXPECT_EQ(prompt::state.LastError, prompt::kErrPromptForm);
  ExpectClosedCleanly();
}

TEST_F(PromptTest, ErrorTexts) {
  EXPECT_EQ(prompt::state.ErrorTextProc(1), "Unable to create Prompt IO form");
  EXPECT_EQ(prompt::state.ErrorTextProc(2), "Internal Read error");
  EXPECT_EQ(prompt::state.ErrorTextProc(-1), "Internal Read error");
  EXPECT_EQ(prompt::state.ErrorTextProc(0), "");
}

TEST_F(PromptTest, StartSetsTheDefaults) {
  windows::state.DialogFrameStyle = 2;
  prompt::state.PromptMargin = 9;
  prompt::state.PromptHelpProc = nullptr;
  prompt::state.LastError = 1;
  prompt::Start();
  EXPECT_EQ(prompt::state.PromptFrameStyle, 2);
  EXPECT_EQ(prompt::state.PromptMargin, 2);
  EXPECT_EQ(prompt::state.PromptButtonGap, 2);
  EXPECT_TRUE(static_cast<bool>(prompt::state.PromptHelpProc));
  EXPECT_EQ(prompt::state.LastError, 0);
  EXPECT_EQ(prompt::state.PromptAboveMark, '^');
  EXPECT_EQ(prompt::state.ColourNamesDark, "Black|Blue|Green|Cyan|Red|Magenta|Brown|LightGray");
  EXPECT_EQ(prompt::state.ColourNamesLight,
            "DarkGray|LightBlue|LightGreen|LightCyan|LightRed|LightMagenta|Yellow|White");
  EXPECT_EQ(prompt::state.ForegroundCaption, "~F~oreground");
  EXPECT_EQ(prompt::state.BackgroundHotkey, 304);
}

}  // namespace
