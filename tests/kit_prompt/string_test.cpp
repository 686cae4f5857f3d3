// Tests of the string prompt, hidden input included, on the headless host.
#include "tests/kit_prompt/fixture.h"

namespace {

class StringTest : public PromptTest {
 protected:
  void SetUp() override {
    PromptTest::SetUp();
    prompt::state.PromptHelpProc = nullptr;
  }
};

TEST_F(StringTest, TextsAreBytes) {
  // Backticks and code page 437 characters are offered as given and returned as typed.
  const ShortString prompt = "Name `4of\x82 hero \xB3?";
  const ShortString initial = "Sir `%B\x81rk\xE1";
  Snap();
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptString(0, 0, 20, prompt, " Name `0 ", initial, false), initial);
  ASSERT_EQ(shots.size(), 1u);
  const int col = FieldCol(), row = FieldRow();
  EXPECT_EQ(TextOf(shots[0], col, row, 11), initial.str());
  EXPECT_EQ(TextOf(shots[0], col - 1 - prompt.length(), row, prompt.length()), prompt.str());

  const std::string typed = "`2Bj\x94rn \xAB\xFB~x";
  headless::PushText(typed);
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptString(0, 0, 20, prompt, "", initial, false), typed);
  ExpectClosedCleanly();
}

TEST_F(StringTest, CancelReturnsTheInitialTextAndEmptyAnswersAreKept) {
  headless::PushText("Other");
  Key(input::kEsc);
  EXPECT_EQ(prompt::PromptString(0, 0, 20, "Name?", "", "Sir Bo", false), "Sir Bo");
  EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeCancel);

  Key(input::kCtrlE);
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptString(0, 0, 20, "Name?", "", "Sir Bo", false), "");
  EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeOk);
  ExpectClosedCleanly();
}

TEST_F(StringTest, UpperCaseTurnsTypedLettersIntoCapitals) {
  Snap();
  headless::PushText("ab1c");
  Snap();
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptString(0, 0, 20, "Name?", "", "mixed Case", true), "AB1C");
  ASSERT_EQ(shots.size(), 2u);
  const int col = FieldCol(), row = FieldRow();
  EXPECT_EQ(TextOf(shots[0], col, row, 11), "mixed Case\xFA");  // shown as it was given
  EXPECT_EQ(TextOf(shots[1], col, row, 5), "AB1C\xFA");

  headless::PushText("ab1c");
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptString(0, 0, 20, "Name?", "", "mixed Case", false), "ab1c");
  ExpectClosedCleanly();
}

TEST_F(StringTest, LongCapacityScrollsAndHoldsTheWholeAnswer) {
  const std::string fifty = "abcdefghijklmnopqrstuvwxyABCDEFGHIJKLMNOPQRSTUVWXY";
  Snap();
  headless::PushText(fifty.substr(0, 40));
  Snap();
  headless::PushText(fifty.substr(40));
  headless::PushText("z");  // a 51st character: the field is full
  Snap();
  Key(input::kEnter);  // closes the " Field Full " message
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptString(0, 0, 50, "Name?", "", "start", true), fifty);
  ASSERT_EQ(shots.size(), 3u);
  const int first = FieldCol(), row = FieldRow();
  // 30 columns: an arrow column, 28 characters, an arrow column. Typed as given (no capitals).
  EXPECT_EQ(TextOf(shots[0], first, row, 7), " start\xFA");
  EXPECT_EQ(CharOf(shots[0], first + 29, row), ' ');
  EXPECT_EQ(CharOf(shots[1], first, row), buttons::state.ScrollLeftArrow);
  EXPECT_EQ(TextOf(shots[1], first + 1, row, 28), fifty.substr(12, 28));
  EXPECT_EQ(CharOf(shots[1], first + 29, row), ' ');  // nothing hidden to the right
  std::string all;
  for (int r = 1; r <= 25; ++r) all += TextOf(shots[2], 1, r, 80);
  EXPECT_NE(all.find(" Field Full "), std::string::npos);
  ExpectClosedCleanly();
}

TEST_F(StringTest, InitialTextIsCutToTheCapacity) {
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptString(0, 0, 5, "Code?", "", "abcdefgh", false), "abcde");
  Key(input::kEsc);
  EXPECT_EQ(prompt::PromptString(0, 0, 5, "Code?", "", "abcdefgh", false), "abcdefgh");
  ExpectClosedCleanly();
}

TEST_F(StringTest, AboveMarkPutsThePromptOnItsOwnRow) {
  Snap();
  Key(input::kEsc);
  EXPECT_EQ(prompt::PromptString(0, 0, 20, "^Your name, hero?", " Name ", "Bo", false), "Bo");
  const prompt::PromptRect r = prompt::state.Rect;
  EXPECT_EQ(r.Bottom - r.Top, 7);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(prompt::state.FieldColumn, 3);
  EXPECT_EQ(TextOf(shots[0], ScreenCol(3), ScreenRow(2), 16), "Your name, hero?");
  EXPECT_EQ(CharOf(shots[0], ScreenCol(2), ScreenRow(2)), ' ');
  EXPECT_EQ(TextOf(shots[0], FieldCol(), FieldRow(true), 3), "Bo\xFA");
  EXPECT_NE(TextOf(shots[0], ScreenCol(1), ScreenRow(5), 40).find("OK"), std::string::npos);
  ExpectClosedCleanly();
}

// ---------------------------------------------------------------------------------------------
// Hidden input.

class HiddenTest : public StringTest {
 protected:
  ShortString Ask(bool upper = false, uint8_t capacity = 10) {
    prompt::state.PromptHiddenInput = true;
    return prompt::PromptString(0, 0, capacity, "Password?", "", "secret", upper);
  }
};

TEST_F(HiddenTest, ShowsStarsAndReturnsWhatWasTyped) {
  Snap();
  headless::PushText("aB7");
  Snap();
  Key(input::kEsc);          // does nothing here
  headless::PushText("-.");  // neither letters nor digits: dropped
  Key(input::kLeft);
  Snap();
  Key(input::kEnter);
  EXPECT_EQ(Ask(), "aB7");
  EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeOk);
  EXPECT_FALSE(prompt::state.PromptHiddenInput);
  ASSERT_EQ(shots.size(), 3u);
  const int col = FieldCol(), row = FieldRow();
  EXPECT_EQ(TextOf(shots[0], col, row, 7), "secret\xFA");
  EXPECT_EQ(TextOf(shots[1], col, row, 4), "***\xFA");
  EXPECT_TRUE(SameCells(shots[2], shots[1]));
  ExpectClosedCleanly();
}

TEST_F(HiddenTest, BackspaceUpperCaseCancelAndFullField) {
  headless::PushText("abc");
  Key(input::kBackspace);
  headless::PushText("d");
  Key(input::kEnter);
  EXPECT_EQ(Ask(), "abd");

  headless::PushText("xy9");
  headless::PushExtended(0x18, host::kAlt);  // Alt+O passes
  EXPECT_EQ(Ask(true), "XY9");

  headless::PushText("xy9");
  headless::PushExtended(0x2E, host::kAlt);  // Alt+C
  EXPECT_EQ(Ask(), "secret");
  EXPECT_EQ(prompt::state.LastPromptCode, prompt::kCodeCancel);

  // Only what the field shows is collected: a fourth letter in a field of three is dropped.
  headless::PushText("abcd");
  Key(input::kEnter);
  EXPECT_EQ(Ask(false, 3), "abc");

  // Keys typed while a button has the focus are not collected either.
  headless::PushText("ab");
  Key(input::kTab);
  headless::PushText("cd");
  Key(input::kShiftTab);
  Key(input::kEnter);
  EXPECT_EQ(Ask(), "ab");
  ExpectClosedCleanly();
}

// Back in the field after Tab and Shift+Tab, the first letter replaces the stars shown (the
// field starts afresh), while the answer keeps every letter typed: the two then differ.
TEST_F(HiddenTest, StarsAndAnswerDifferAfterLeavingTheField) {
  headless::PushText("ab");
  Key(input::kTab);
  Key(input::kShiftTab);
  headless::PushText("c");
  Snap();
  Key(input::kEnter);
  EXPECT_EQ(Ask(), "abc");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(TextOf(shots[0], FieldCol(), FieldRow(), 2), "*\xFA");
  ExpectClosedCleanly();
}

TEST_F(HiddenTest, OnlyTheNextPromptHidesItsInput) {
  headless::PushText("ab");
  Key(input::kEnter);
  EXPECT_EQ(Ask(), "ab");
  headless::PushText("cd");
  Key(input::kEnter);
  EXPECT_EQ(prompt::PromptString(0, 0, 10, "Name?", "", "x", false), "cd");
  ExpectClosedCleanly();
}

}  // namespace
