// Scrolling string fields: the view and its arrows, the editing table, the full text, the mouse.
#include "tests/kit_forms/fixture.h"

namespace formtest {
namespace {

// Field 1 at (5, 5), Width 30: left arrow column 5, text columns 6-33, right arrow column 34.
constexpr uint8_t kCol = 5, kRow = 5, kEnd = 34, kFirstText = 6;
// The width of 30 less one column for each arrow.
constexpr uint8_t kW = 28;
// 40 characters are 12 more than the view holds. Scrolled to its end, the view therefore starts at
// index 12, the letter m.
const std::string kForty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";

class ScrollTest : public FormsTest {
 protected:
  forms::Field& ScrollForm(const std::string& initial, uint8_t capacity = 50) {
    // The variable has its text before the field is made from it.
    text = initial;
    forms::AddField(1, kCol, kRow);
    buttons::ScrollStringField(1, text, 30, capacity);
    // The second field gives Tab somewhere to go, so the scroll field can be left and entered
    // again.
    forms::AddLastField(2, kCol, kRow + 2);
    forms::StringField(2, other, "*****");
    // The arrows get a colour of their own, which the view test finds on the right arrow.
    forms::SetFormColour(49 + forms::kSlotScroll, 0x4F);
    return *forms::FindField(1);
  }
  // What the view shows from the first text column.
  static std::string View(const Snapshot& s) { return s.Text(kFirstText, kRow, kW); }
  ShortString text, other;
};

TEST_F(ScrollTest, TheViewAndItsArrowsFollowEndAndHome) {
  forms::Field& f = ScrollForm(kForty);
  EXPECT_EQ(f.InputLength, kW);
  EXPECT_EQ(f.EndColumn, kEnd);
  EXPECT_TRUE(forms::IsScrollField(f));
  Keys({kSnapKey, input::kEnd, kSnapKey, input::kHome, kSnapKey, input::kEsc});
  Run();
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(View(snaps[0]), kForty.substr(0, 28));
  // In the PC character set 0x10 points right and 0x11 points left. An arrow is drawn while text
  // is hidden on its side and is a blank otherwise.
  EXPECT_EQ(snaps[0].Text(kEnd, kRow, 1), "\x10");
  EXPECT_EQ(snaps[0].Attr(kEnd, kRow), 0x4F);
  EXPECT_EQ(snaps[0].Text(kCol, kRow, 1), " ");
  EXPECT_EQ(snaps[0].cursorCol, kFirstText);

  EXPECT_EQ(View(snaps[1]), kForty.substr(12, 28)) << "characters 13 to 40";
  EXPECT_EQ(snaps[1].Text(kCol, kRow, 1), "\x11");
  EXPECT_EQ(snaps[1].Text(kEnd, kRow, 1), " ");
  // End puts the cursor behind the 40th character: 6 + 28 is 34, the right arrow's column, which
  // is blank now because nothing is hidden there.
  EXPECT_EQ(snaps[1].cursorCol, kEnd);

  EXPECT_EQ(View(snaps[2]), kForty.substr(0, 28));
  EXPECT_EQ(snaps[2].cursorCol, kFirstText);
  EXPECT_EQ(text.str(), kForty);
}

TEST_F(ScrollTest, AShortTextIsPaddedWithTheFillAndHasNoArrows) {
  ScrollForm("abc");
  Keys({kSnapKey, input::kTab, kSnapKey, input::kEsc});
  Run();
  // Three characters and 25 fills make up the 28 columns of the view.
  EXPECT_EQ(View(snaps.at(0)), "abc" + Fills(25));
  EXPECT_EQ(snaps[0].Text(kEnd, kRow, 1), " ");
  EXPECT_EQ(snaps[1].Attr(kFirstText, kRow), Slot(forms::kSlotInactive)) << "left: inactive";
  EXPECT_EQ(snaps[1].Attr(kEnd, kRow), Slot(forms::kSlotInactive));
}

TEST_F(ScrollTest, AFullTextRefusesMoreInBothModes) {
  std::string fifty = kForty + "0123456789";
  forms::Field& f = ScrollForm(fifty);
  // With the message on, a full field opens a box that waits for a key, and none is queued here
  // because the key procedure is called directly, without a run.
  forms::ActiveForm()->FieldFullMessage = false;
  forms::FindField(1)->KeyProcedure(f, 'x', 0, 0);  // insert at the start of a full text
  EXPECT_EQ(AlertBeeps(), 1);
  EXPECT_EQ(f.Text.str(), fifty);
  forms::ActiveForm()->InsertMode = false;
  f.KeyProcedure(f, input::kEnd, 0, 0);
  // The index counts from 1, so 51 is the append place behind 50 characters.
  EXPECT_EQ(f.CursorIndex, 51);
  f.KeyProcedure(f, 'x', 0, 0);  // overtype on the append place
  EXPECT_EQ(AlertBeeps(), 2);
  f.KeyProcedure(f, input::kHome, 0, 0);
  // Overtyping the a keeps the length at 50, so it works even in a full text and adds no alert.
  f.KeyProcedure(f, 'X', 0, 0);  // overtype inside replaces
  EXPECT_EQ(f.Text.str(), "X" + fifty.substr(1));
  EXPECT_EQ(f.CursorIndex, 2);
  EXPECT_EQ(AlertBeeps(), 2);
}

TEST_F(ScrollTest, TheFieldFullMessageBoxComesUpWhenTheFormWantsIt) {
  ScrollForm(kForty, 40);
  // The capacity equals the length of the text, so one more character is refused. End comes first
  // because a character typed straight away would replace the whole text instead of being added.
  Keys({input::kEnd, 'x', kSnapKey, input::kEnter, input::kEsc});
  Run();
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(snaps[0].Shows(" Field Full "));
  EXPECT_EQ(text.str(), kForty);
}

TEST_F(ScrollTest, TheFirstCharacterOfAFreshScrolledFieldReplacesTheText) {
  ScrollForm(kForty);
  // End scrolls the view, and leaving and entering the field makes it fresh again without
  // scrolling back. The x then replaces all 40 characters and the view returns to the start.
  Keys({input::kEnd, input::kTab, input::kShiftTab, kSnapKey, 'x', kSnapKey, input::kEsc});
  Run();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(View(snaps[0]), kForty.substr(12, 28)) << "re-entered, still scrolled";
  EXPECT_EQ(snaps[0].Attr(kFirstText, kRow), Slot(forms::kSlotFresh));
  EXPECT_EQ(View(snaps[1]), "x" + Fills(27));
  EXPECT_EQ(snaps[1].cursorCol, kFirstText + 1);
  EXPECT_EQ(text.str(), "x");
}

TEST_F(ScrollTest, TheClearKeyEmptiesTheField) {
  ScrollForm(kForty);
  Keys({input::kEnd, input::kCtrlE, kSnapKey, input::kEsc});
  Run();
  EXPECT_EQ(View(snaps.at(0)), Fills(28));
  // Clearing also undoes the scrolling that End caused, so the cursor is back in the first text
  // column.
  EXPECT_EQ(snaps[0].cursorCol, kFirstText);
  EXPECT_EQ(text.str(), "");
}

TEST_F(ScrollTest, InsSwitchesTheModeButTheCursorStaysAnUnderline) {
  ScrollForm("abc");
  Keys({input::kIns, kSnapKey, input::kHome, 'X', input::kEsc});
  Run();
  EXPECT_FALSE(forms::ActiveForm()->InsertMode);
  EXPECT_EQ(snaps.at(0).cursorStart, screen::CursorHeight() - 3);
  // Ins and Home have ended the fresh state, so the X overtypes the a and leaves the rest.
  EXPECT_EQ(text.str(), "Xbc");
}

TEST_F(ScrollTest, EditingKeysOfTheTable) {
  // The start text is abc. In the fifth row End stands behind the c, two Lefts lead to the b, and
  // Del removes it. Backspace at the start and Del at the end find nothing to delete and change
  // nothing.
  struct {
    std::vector<KeyCode> keys;
    const char* result;
  } cases[] = {
      {{input::kHome, input::kDel}, "bc"},
      {{input::kEnd, input::kBackspace}, "ab"},
      {{input::kHome, input::kBackspace}, "abc"},
      {{input::kHome, input::kRight, 'Z'}, "aZbc"},
      {{input::kEnd, input::kLeft, input::kLeft, input::kDel}, "ac"},
      {{input::kEnd, input::kDel}, "abc"},
  };
  for (const auto& c : cases) {
    forms::Start();
    ScrollForm("abc");
    forms::SetFieldOptions(1, 1, {}, {});  // no clearing on the first key
    for (KeyCode k : c.keys) Key(k);
    Key(input::kEsc);
    Run();
    EXPECT_EQ(text.str(), c.result);
  }
}

TEST_F(ScrollTest, RefusedCharactersBeepUnlikeTheStandardField) {
  forms::Field& f = ScrollForm("abc");
  // The last argument lists characters the field refuses.
  forms::SetFieldOptions(1, 1, {}, forms::CharsOf("x"));
  f.KeyProcedure(f, 'x', 0, 0);
  f.KeyProcedure(f, input::kPgUp, 0, 0);
  f.KeyProcedure(f, input::kWindowMoved, 0, 0);
  // Three keys arrive but two beep, so one of them passes in silence. None of them changes the
  // text.
  EXPECT_EQ(ErrorBeeps(), 2);
  EXPECT_EQ(f.Text.str(), "abc");
}

TEST_F(ScrollTest, AnEmptyFieldNeedsOption1) {
  forms::Field& f = ScrollForm("");
  forms::SetFieldOptions(1, 1, {}, {});
  EXPECT_TRUE(forms::ValidateField(f));
  forms::SetFieldOptions(1, 8, {}, {});
  // Queued before the check, because a failing ValidateField opens its box and reads keys from
  // there.
  Keys({kSnapKey, input::kEnter});
  EXPECT_FALSE(forms::ValidateField(f));
  EXPECT_TRUE(snaps.at(0).Shows("This field cannot be empty!"));
  // An empty field is reported without the error beep that a value out of range gets.
  EXPECT_EQ(ErrorBeeps(), 0);
}

struct ScrollHoldCase {
  const char* name;
  int rights;  // Right presses first (32 of them scroll to the fifth character)
  bool end;    // End first
  uint8_t arrow;
  uint32_t holdMs;
  char firstShown;  // the character in the first text column afterwards
  uint8_t cursorCol;
};

// From e, the press itself leaves the view in place and the next step scrolls to f. The right
// arrow stops at m, where 28 columns reach the 40th character. After End the view already starts
// at m, so the left arrow shows l at once, and a long hold goes the twelve steps back to a.
const ScrollHoldCase kScrollHoldCases[] = {
    {"RightArrowFirstMovesTheCursorOntoIt", 32, false, kEnd, 200, 'e', kEnd},
    {"ThenScrollsByOne", 32, false, kEnd, 380, 'f', kEnd},
    {"UntilTheLastCharacterShows", 32, false, kEnd, 1000, 'm', kEnd},
    {"LeftArrowScrollsAtOnce", 0, true, kCol, 200, 'l', kFirstText},
    {"LeftArrowBackToTheStart", 0, true, kCol, 1200, 'a', kFirstText},
    {"ArrowWithNothingHiddenDoesNothing", 0, false, kCol, 200, 'a', kFirstText},
};

class ScrollHoldTable : public ScrollTest, public ::testing::WithParamInterface<ScrollHoldCase> {};

TEST_P(ScrollHoldTable, AHeldArrowScrolls) {
  const ScrollHoldCase& c = GetParam();
  ScrollForm(kForty);
  // Without flag 8 the keys and the press act on an ordinary field, not a fresh one.
  forms::SetFieldOptions(1, 1, {}, {});
  for (int i = 0; i < c.rights; ++i) Key(input::kRight);
  if (c.end) Key(input::kEnd);
  headless::PushWait(50);  // the keys first
  headless::PushClick(c.arrow, kRow, c.holdMs);
  Keys({kSnapKey, input::kEsc});
  Run();
  const Snapshot& s = snaps.at(0);
  EXPECT_EQ(s.Text(kFirstText, kRow, 1)[0], c.firstShown) << s.Text(1, kRow, 40);
  EXPECT_EQ(s.cursorCol, c.cursorCol);
  // With m in the first column the text ends inside the view and the right arrow is blank. In the
  // other rows there is still text to the right.
  bool lastShows = c.firstShown == 'm';
  EXPECT_EQ(s.Text(kEnd, kRow, 1), lastShows ? " " : "\x10");
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollHoldTable, ::testing::ValuesIn(kScrollHoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollTest, AClickPlacesTheCursorInTheText) {
  ScrollForm(kForty);
  headless::PushClick(10, kRow);  // the fifth visible character
  Type("Z");
  Key(input::kEsc);
  Run();
  // Column 10 is 6 + 4, so the cursor lands on the e and the Z goes in before it. A click on the
  // text also ends the fresh state, otherwise the Z would have replaced everything.
  EXPECT_EQ(text.str(), kForty.substr(0, 4) + "Z" + kForty.substr(4));

  forms::Start();
  ScrollForm("ab");
  headless::PushClick(20, kRow);  // past the text: the cursor stays
  Type("Z");
  Key(input::kEsc);
  Run();
  EXPECT_EQ(text.str(), "Z") << "the field stays fresh, so the first key replaces the text";
}

}  // namespace
}  // namespace formtest
