// Tests of the prompt dialogs' geometry: width, window placement and layout.
#include "tests/kit_prompt/fixture.h"

namespace {

using prompt::LayoutPrompt;
using prompt::PlacePromptWindow;
using prompt::PromptLayout;
using prompt::PromptRect;
using prompt::PromptWidth;

class LayoutTest : public PromptTest {};

// What one dialog's geometry comes out as, from its texts and settings.
struct Geometry {
  int16_t w;
  PromptRect rect;
  PromptLayout layout;
};

Geometry Compute(ShortString text, const ShortString& title, uint8_t f, uint8_t col = 0,
                 uint8_t row = 0) {
  bool above = prompt::ApplyAboveMark(text);
  Geometry g;
  g.w = PromptWidth(text, title, f, above);
  g.rect = PlacePromptWindow(col, row, g.w, above ? 7 : 6);
  g.layout = LayoutPrompt(g.rect, text.length(), f, above);
  return g;
}

TEST_F(LayoutTest, WorkedExampleComesOutAsDocumented) {
  prompt::state.PromptHelpProc = nullptr;  // as the editor runs its prompts
  Geometry g = Compute("Enter # of Strength (0-16,000)?", " Strength Change ", 9);
  EXPECT_EQ(g.w, 45);
  EXPECT_EQ(g.rect.Left, 15);
  EXPECT_EQ(g.rect.Right, 63);
  EXPECT_EQ(g.rect.Top, 9);
  EXPECT_EQ(g.rect.Bottom, 15);
  EXPECT_EQ(g.layout.InteriorWidth, 45);
  EXPECT_EQ(g.layout.FieldColumn, 35);
  EXPECT_EQ(g.layout.FieldRow, 2);
  EXPECT_EQ(g.layout.ButtonColumn, 22);
  EXPECT_EQ(g.layout.CancelColumn, 34);
  EXPECT_EQ(g.layout.ButtonRow, 4);
  EXPECT_EQ(g.layout.HelpColumn, 0);
}

// Each term of the width can be the widest; the button row's term grows by 12 with Help.
TEST_F(LayoutTest, WidthTakesTheWidestPart) {
  struct Case {
    const char* text;
    const char* title;
    uint8_t f;
    bool help;
    int16_t w;
  } cases[] = {
      {"Name?", "", 5, false, 26},                              // buttons: 8 + 8 + 4 + 2 + 4
      {"Name?", "", 5, true, 38},                               // + 8 + 2 + 2 for Help
      {"Name?", "", 30, false, 40},                             // beside: 5 + 1 + 30 + 4
      {"^Name?", "", 30, false, 34},                            // above: the field alone, 30 + 4
      {"^A rather long question above it?", "", 5, false, 36},  // above: the text, 32 + 4
      {"x", "A title of thirty characters..", 1, false, 36},    // title: 30 + 4 + 2 (bevel)
  };
  for (const Case& c : cases) {
    if (c.help)
      prompt::state.PromptHelpProc = [] {};
    else
      prompt::state.PromptHelpProc = nullptr;
    EXPECT_EQ(Compute(c.text, c.title, c.f).w, c.w) << c.text << " / " << c.title;
  }
}

TEST_F(LayoutTest, TitleTermCountsTheBevelOnlyForBevelStyles) {
  prompt::state.PromptHelpProc = nullptr;
  ShortString title = "A title of thirty characters..";
  prompt::state.PromptFrameStyle = 1;
  EXPECT_EQ(PromptWidth("x", title, 1, false), 34);
  prompt::state.PromptFrameStyle = 8;
  EXPECT_EQ(PromptWidth("x", title, 1, false), 36);
}

TEST_F(LayoutTest, HelpButtonFollowsCancel) {
  Geometry g = Compute("Enter # of Strength (0-16,000)?", " Strength Change ", 9);
  // The default help procedure does nothing but is set: three buttons, 12 columns more.
  EXPECT_EQ(g.w, 45);  // the prompt row is still the widest
  EXPECT_EQ(g.layout.ButtonColumn, 45 - 33 - 2);
  EXPECT_EQ(g.layout.CancelColumn, g.layout.ButtonColumn + 12);
  EXPECT_EQ(g.layout.HelpColumn, g.layout.CancelColumn + 12);
  // The Help face (10 columns) and its shadow end the margin before the right edge.
  EXPECT_EQ(g.layout.HelpColumn + 10, g.layout.InteriorWidth - 2 + 1);
}

TEST_F(LayoutTest, AboveMarkMakesTheWindowTallerAndMovesTheField) {
  prompt::state.PromptHelpProc = nullptr;
  ShortString text = "^Your name?";
  EXPECT_TRUE(prompt::ApplyAboveMark(text));
  EXPECT_EQ(text, "Your name?");
  Geometry g = Compute("^Your name?", "", 20);
  EXPECT_EQ(g.rect.Bottom - g.rect.Top, 7);
  EXPECT_EQ(g.layout.FieldColumn, 3);
  EXPECT_EQ(g.layout.FieldRow, 3);
  EXPECT_EQ(g.layout.ButtonRow, 5);

  // Only a first character counts, and the empty text has none.
  ShortString plain = "Mark ^ inside";
  EXPECT_FALSE(prompt::ApplyAboveMark(plain));
  ShortString empty;
  EXPECT_FALSE(prompt::ApplyAboveMark(empty));
  prompt::state.PromptAboveMark = '>';
  ShortString other = ">Below";
  EXPECT_TRUE(prompt::ApplyAboveMark(other));
  EXPECT_EQ(other, "Below");
}

TEST_F(LayoutTest, PlacementByColumnAndRow) {
  prompt::state.PromptHelpProc = nullptr;
  struct Case {
    uint8_t col, row;
    int16_t left, top, right, bottom;
  } cases[] = {
      {10, 5, 10, 5, 59, 11},    // where asked: W + 2 wider, H taller
      {31, 17, 31, 17, 80, 23},  // just fits: 31 + 47 + 2 = 80, 17 + 6 + 2 = 25
      {32, 18, 31, 17, 80, 25},  // one more: pushed to end at the last column and row
      {70, 0, 31, 9, 80, 15},    // far right: the window ends at column 80
  };
  for (const Case& c : cases) {
    PromptRect r = PlacePromptWindow(c.col, c.row, 45, 6);
    EXPECT_EQ(r.Left, c.left) << int(c.col) << "," << int(c.row);
    EXPECT_EQ(r.Top, c.top) << int(c.col) << "," << int(c.row);
    EXPECT_EQ(r.Right, c.right) << int(c.col) << "," << int(c.row);
    EXPECT_EQ(r.Bottom, c.bottom) << int(c.col) << "," << int(c.row);
  }
}

TEST_F(LayoutTest, FrameStyleAdjustsTheSize) {
  prompt::state.PromptHelpProc = nullptr;
  prompt::state.PromptFrameStyle = 1;  // a plain frame: the window is W + 2 wide
  PromptRect r = PlacePromptWindow(0, 0, 45, 6);
  EXPECT_EQ(r.Right - r.Left, 46);
  EXPECT_EQ(LayoutPrompt(r, 31, 9, false).InteriorWidth, 45);
  EXPECT_EQ(LayoutPrompt(r, 31, 9, false).ButtonRow, 4);

  prompt::state.PromptFrameStyle = 0;  // no frame: two columns and rows fewer
  r = PlacePromptWindow(0, 0, 45, 6);
  EXPECT_EQ(r.Right - r.Left, 44);
  EXPECT_EQ(r.Bottom - r.Top, 4);
  PromptLayout l = LayoutPrompt(r, 31, 9, false);
  // The interior is the whole window; the buttons stay off the field's row.
  EXPECT_EQ(l.FieldRow, 2);
  EXPECT_EQ(l.ButtonRow, 4);

  prompt::state.PromptFrameStyle = 5;  // no bottom edge: the buttons on the last interior row
  r = PlacePromptWindow(0, 0, 45, 6);
  EXPECT_EQ(r.Bottom - r.Top, 6);
  EXPECT_EQ(LayoutPrompt(r, 31, 9, false).ButtonRow, 4);
  EXPECT_EQ(LayoutPrompt(r, 31, 9, true).ButtonRow, 4);

  prompt::state.PromptFrameStyle = 9;  // a four-row header: three rows more
  r = PlacePromptWindow(0, 0, 45, 6);
  EXPECT_EQ(r.Bottom - r.Top, 9);
  EXPECT_EQ(LayoutPrompt(r, 31, 9, false).ButtonRow, 4);
}

TEST_F(LayoutTest, CentredField) {
  prompt::state.PromptHelpProc = nullptr;
  prompt::state.PromptCentreField = true;
  Geometry g = Compute("Enter # of Strength (0-16,000)?", " Strength Change ", 9);
  EXPECT_EQ(g.layout.FieldColumn, 45 / 2 - (9 + 5) / 2);
}

}  // namespace
