// Tests of the colour scheme tables, box styles, bevels and push buttons.
#include <sstream>
#include <string>
#include <vector>

#include "tests/kit_screen/fixture.h"

namespace {

// The printed tables, row by row (entries 0-14, 15-29, ...), colour then monochrome.
const char* const kPrinted[][2] = {
    {"0F 3F 3F 3F 9F 70 7F 4F 9F 9A 4F 78 4F 4E 17",
     "0F 0F 0F 0F 70 70 70 70 0F 0F 70 0F 0F 0F 07"},
    {"3F 30 4F 31 30 3F 71 79 2F 1B 1F 1B 1E 1F 1F",
     "70 70 70 0F 70 0F 70 7F 70 70 0F 70 0F 0F 0F"},
    {"1B 1F 1F 1F 1F 1A 1E 10 1D 3E 70 70 70 7E 7A",
     "0F 07 70 70 70 0F 0F 07 07 70 70 70 70 7E 70"},
    {"0F 7A 7A 4F 2F 30 1F 78 20 2E 2E 2E 60 2B 2E",
     "0F 70 70 F0 70 0F 70 07 0F 70 70 70 07 70 70"},
    {"00 70 7E 7F 7E 78 7F 70 7F 7F 7A 70 30 3F 3E",
     "00 07 0F 0F 0F 07 0F 0F 70 0F 70 70 0F 0F 0F"},
    {"30 3E 38 20 1A 1F 1E 3F 30 3E 78 3F 7F 70 1F",
     "0F 07 0F 00 0F 0F 07 70 07 0F 00 00 0F 07 70"},
    {"1E 3F 30 3F 38 1F 30 30 3F 30 30 4F 31 34 1F",
     "70 3F 0F 07 07 0F 0F 07 0F 0F 0F 0F 0F 0F 0F"},
    {"30 71 1F 30 13 10 10 1E 19 1A 7F 7F 31 3F 3E",
     "07 70 0F 07 0F 0F 0F 0F 0F 0F 70 70 70 0F 0F"},
    {"1F 1E 17 1C 24 20 74 70 78 7F 70 70 7F 17 00",
     "0F 07 08 07 0F 07 0F 70 70 0F 7F 70 70 07 00"},
};

// Flattens one half of kPrinted into a single list in entry order: which is 0 for the colour
// strings and 1 for the monochrome ones, and no other index is valid. Entry i ends up being number
// i % 15 of row i / 15, so entry 17 is the third number of the second row, 4F in colour and 70 on
// monochrome.
std::vector<int> Parse(int which) {
  std::vector<int> out;
  for (const auto& row : kPrinted) {
    // A new stream for each row, because the last read of a row leaves its stream in a failed
    // state.
    std::istringstream in(row[which]);
    std::string hex;
    while (in >> hex) out.push_back(std::stoi(hex, nullptr, 16));
  }
  return out;
}

TEST(SchemeTables, MatchThePrintedTablesEntryByEntry) {
  // The sizes are asserted, not just expected, because the loop below indexes both lists: a number
  // lost from the printed rows must end the test before anything is read past the end.
  const std::vector<int> colour = Parse(0), mono = Parse(1);
  ASSERT_EQ(colour.size(), 135u);
  ASSERT_EQ(mono.size(), 135u);
  for (int i = 0; i < scheme::kSchemeEntries; ++i) {
    EXPECT_EQ(scheme::ColourDefaults[i], colour[i]) << "colour entry " << i;
    EXPECT_EQ(scheme::MonoDefaults[i], mono[i]) << "mono entry " << i;
  }
}

TEST_F(ScreenTest, SchemeFollowsTheDisplay) {
  EXPECT_EQ(scheme::state.ColourScheme, scheme::ColourDefaults);
  // Setting the flag is followed by a new selection, which refills the active table; the tests
  // that only set ForceMono pass their colours to the drawing call themselves.
  display::state.ForceMono = true;
  scheme::SelectColourScheme();
  EXPECT_EQ(scheme::state.ColourScheme, scheme::MonoDefaults);
  // A message box on monochrome: face and text 70, buttons 70 with hot keys and focus 0F.
  EXPECT_EQ(scheme::state.ColourScheme[15], 0x70);
  EXPECT_EQ(scheme::state.ColourScheme[19], 0x70);
  EXPECT_EQ(scheme::state.ColourScheme[26], 0x70);
  EXPECT_EQ(scheme::state.ColourScheme[27], 0x0F);
  EXPECT_EQ(scheme::state.ColourScheme[28], 0x0F);
}

TEST(AttrHelpers, MakeAttrTakesTheRightHalfOfEach) {
  // A background below 16 counts as a colour number, so 1 becomes 0x10, while a larger one is a
  // whole attribute whose high half is used. The foreground is the low half in either form, so
  // 0x4E gives 0x0E.
  EXPECT_EQ(attr::MakeAttr(14, 1), 0x1E);
  EXPECT_EQ(attr::MakeAttr(15, 0x1F), 0x1F);  // a whole attribute as background
  EXPECT_EQ(attr::MakeAttr(0x4E, 3), 0x3E);   // a whole attribute as foreground
  EXPECT_EQ(attr::MakeAttr(0, 0x9F), 0x90);   // the blink bit travels with the background
  EXPECT_EQ(attr::ForegroundOf(0x9E), 0x0E);
  // The high half comes back with the blink bit still in it: 9, not 1.
  EXPECT_EQ(attr::BackgroundOf(0x9E), 0x09);
}

// Box pictures: '.' untouched, and placeholders for code page 437 glyphs.
std::string Glyphs(const std::string& picture) {
  // Lower-case letters are the corners of a single frame and capitals those of a double one. The
  // letters a to d and A to D, H and the signs below therefore can't stand for themselves in a
  // picture; dots, blanks and "(" pass through unchanged.
  std::string s;
  for (char c : picture) {
    switch (c) {
      case '|':
        s += '\xB3';
        break;
      case 'a':
        s += '\xDA';
        break;
      case '-':
        s += '\xC4';
        break;
      case 'b':
        s += '\xBF';
        break;
      case 'c':
        s += '\xC0';
        break;
      case 'd':
        s += '\xD9';
        break;
      case 'H':
        s += '\xBA';
        break;
      case 'A':
        s += '\xC9';
        break;
      case '=':
        s += '\xCD';
        break;
      case 'B':
        s += '\xBB';
        break;
      case 'C':
        s += '\xC8';
        break;
      case 'D':
        s += '\xBC';
        break;
      case '^':
        s += '\xDF';
        break;
      // 0xDB is 219, so the frame of style 219 consists of the character with that number.
      case '#':
        s += '\xDB';
        break;
      default:
        s += c;
    }
  }
  return s;
}

TEST_F(ScreenTest, DrawBoxStyles) {
  // Styles 0, 1, 2, 4, 6 and 219 leave the interior untouched, styles 5, 7 and 9 blank it, and
  // style 3 writes the top row alone. Styles 1 and 4 give the same picture.
  struct Case {
    uint8_t style;
    std::vector<std::string> rows;  // screen rows 1-7, columns 1-12; the box is (2,2)-(11,6)
  } cases[] = {
      {0,
       {"............", ".          .", ". ........ .", ". ........ .", ". ........ .",
        ".          .", "............"}},
      {1,
       {"............", ".a--------b.", ".|........|.", ".|........|.", ".|........|.",
        ".c--------d.", "............"}},
      {4,
       {"............", ".a--------b.", ".|........|.", ".|........|.", ".|........|.",
        ".c--------d.", "............"}},
      {2,
       {"............", ".A========B.", ".H........H.", ".H........H.", ".H........H.",
        ".C========D.", "............"}},
      {3,
       {"............", ".          .", "............", "............", "............",
        "............", "............"}},
      {5,
       {"............", ".^^^^^^^^^^.", ".          .", ".----------.", ".          .",
        ".          .", "............"}},
      {6,
       {"............", ".          .", ".|........|.", ".|........|.", ".|........|.",
        ".c--------d.", "............"}},
      {7,
       {"............", ". a------b .", ". |      | .", ". |      | .", ". |      | .",
        ". c------d .", "............"}},
      {9,
       {"............", ".          .", ".          .", ".          .", ".-(-(-(-(-(.",
        ".          .", "............"}},
      {219,
       {"............", ".##########.", ".#........#.", ".#........#.", ".#........#.",
        ".##########.", "............"}},
  };
  for (const Case& c : cases) {
    // Refilled for each style, since a dot proves that a cell was not written only if no earlier
    // box is left there.
    FillVideo('.', 0x07);
    scheme::DrawBox(2, 2, 11, 6, 0x1F, c.style);
    // The pictures include one row and one column on every side of the box, so a write just
    // outside it fails too.
    for (uint8_t r = 0; r < 7; ++r)
      EXPECT_EQ(headless::Text(1, static_cast<uint8_t>(r + 1), 12), Glyphs(c.rows[r]))
          << "style " << int(c.style) << " row " << r + 1;
  }
}

TEST_F(ScreenTest, DrawBoxAttributes) {
  FillVideo('.', 0x07);
  scheme::DrawBox(2, 2, 11, 6, 0x1F, 1);
  EXPECT_EQ(headless::Attr(2, 2), 0x1F);
  EXPECT_EQ(headless::Attr(11, 4), 0x1F);
  EXPECT_EQ(headless::Attr(5, 4), 0x07);  // the interior keeps its colours

  // Raised bevel: white edges top and left, black right and bottom, on the face's background.
  FillVideo('.', 0x07);
  // The frame stands one column inside the box, at columns 3 and 10, with a blank face column on
  // either side. The yellow foreground of 0x1E is not used: the edges are built from its
  // background 1 as 0x1F and 0x10.
  scheme::DrawBox(2, 2, 11, 6, 0x1E, 7);
  EXPECT_EQ(headless::Attr(2, 2), 0x1F);   // face
  EXPECT_EQ(headless::Attr(3, 2), 0x1F);   // top-left corner
  EXPECT_EQ(headless::Attr(3, 4), 0x1F);   // left side
  EXPECT_EQ(headless::Attr(3, 6), 0x1F);   // bottom-left corner
  EXPECT_EQ(headless::Attr(10, 2), 0x10);  // top-right corner
  EXPECT_EQ(headless::Attr(10, 4), 0x10);  // right side
  EXPECT_EQ(headless::Attr(6, 6), 0x10);   // bottom line
  EXPECT_EQ(headless::Attr(6, 4), 0x1F);   // interior
  // Sunken: the other way round.
  scheme::DrawBox(2, 2, 11, 6, 0x1E, 8);
  // No refill is needed, because these edge cells have to change from what the raised bevel left
  // in them.
  EXPECT_EQ(headless::Attr(3, 2), 0x10);
  EXPECT_EQ(headless::Attr(10, 4), 0x1F);

  // Style 9's marks: the line in black on the background, the "(" in attribute 15.
  scheme::DrawBox(2, 2, 11, 6, 0x3E, 9);
  // Row 5 is the one above the bottom row. Line and "(" alternate from column 2, and the "(" drops
  // the background 3 of the box, while the line keeps it.
  EXPECT_EQ(headless::Attr(2, 5), 0x30);
  EXPECT_EQ(headless::Attr(3, 5), 0x0F);
  EXPECT_EQ(headless::Attr(4, 4), 0x3E);
}

TEST_F(ScreenTest, NarrowBevelOnlyFills) {
  FillVideo('.', 0x07);
  // Five columns still get no frame, only the face in the first attribute.
  scheme::DrawBevel(2, 2, 6, 6, 0x3F, 0x30);  // x2 - x1 = 4
  for (uint8_t r = 2; r <= 6; ++r) {
    EXPECT_EQ(headless::Text(1, r, 7), ".     .");
    EXPECT_EQ(headless::Attr(4, r), 0x3F);
  }
  FillVideo('.', 0x07);
  // Ten columns wide but two rows high: too little height alone also leaves the frame out.
  scheme::DrawBevel(2, 2, 11, 3, 0x3F, 0x30);  // y2 - y1 = 1
  EXPECT_EQ(headless::Text(1, 2, 12), ".          .");
}

TEST_F(ScreenTest, ButtonReleasedPressedAndReleasedAgain) {
  // The shadow takes its background from the screen beneath, so this 0x30 is what the shadow cells
  // are expected to show.
  screen::FastClear(1, 1, 80, 25, 0x30);
  scheme::DrawButton(10, 17, 5, 0x1E, 0x1B, "  ~O~K  ");
  // The six visible characters start at the left edge and are padded to the eight columns. The
  // shadow is a lower half block in column 18 and upper half blocks below, shifted one column
  // right to 11-18.
  EXPECT_EQ(headless::Text(10, 5, 9), "  OK    \xDC");
  EXPECT_EQ(AttrsOf(10, 5, 9), "\x1B\x1B\x1E\x1B\x1B\x1B\x1B\x1B\x30");
  EXPECT_EQ(headless::Text(10, 6, 10), " \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF ");
  EXPECT_EQ(headless::Attr(11, 6), 0x30);
  const std::string released = headless::Dump();
  // Attributes are kept separately so that the redrawn button can be compared in colour as well as
  // in text.
  std::vector<uint8_t> releasedAttrs;
  for (int i = 0; i < host::kScreenCells; ++i) releasedAttrs.push_back(host::VideoCells()[i].attr);

  scheme::DrawButtonPressed(10, 17, 5, 0x1E, 0x1B, "  ~O~K  ");
  // The face moves one column right, to 11-18, and covers the side shadow. The O goes from column
  // 12 to 14, two columns, because the pressed caption is centred in its face. Column 10 and the
  // row below return to the plain background.
  EXPECT_EQ(headless::Text(10, 5, 9), "    OK   ");
  EXPECT_EQ(AttrsOf(10, 5, 9), "\x30\x1B\x1B\x1B\x1E\x1B\x1B\x1B\x1B");
  EXPECT_EQ(headless::Text(10, 6, 10), std::string(10, ' '));
  EXPECT_EQ(AttrsOf(11, 6, 8), std::string(8, '\x30'));

  // Drawing the released state must undo the pressed one completely, with no clearing in between:
  // column 10 is covered again and both shadows return.
  scheme::DrawButton(10, 17, 5, 0x1E, 0x1B, "  ~O~K  ");
  EXPECT_EQ(headless::Dump(), released);
  for (int i = 0; i < host::kScreenCells; ++i)
    ASSERT_EQ(host::VideoCells()[i].attr, releasedAttrs[i]) << "cell " << i;
}

TEST_F(ScreenTest, ButtonShadowOnMonochromeIsDarkGrey) {
  display::state.ForceMono = true;
  screen::FastClear(1, 1, 80, 25, 0x70);
  scheme::DrawButton(10, 17, 5, 0x0F, 0x70, "~C~ancel");
  // Black on 0x70 would give 0x70; on monochrome the foreground becomes 8 instead, in the shadow
  // below and in the one at the side.
  EXPECT_EQ(headless::Attr(11, 6), 0x78);
  EXPECT_EQ(headless::Attr(18, 5), 0x78);
}

TEST_F(ScreenTest, ShapesAtTheScreenEdgeStayOnTheScreen) {
  // A button on the last row and column, a box reaching past the edges: nothing wraps around.
  FillVideo('.', 0x07);
  // The shadow would fall in column 81 and row 26. In a linear cell buffer, column 81 is the first
  // column of the next row, so it has to be clipped and not just written.
  scheme::DrawButton(75, 80, 25, 0x1E, 0x1B, "~O~K");
  EXPECT_EQ(headless::Text(75, 25, 6), "OK    ");
  EXPECT_EQ(headless::Text(1, 1, 80), std::string(80, '.'));
  // Entirely off the screen, and ending at 255, where a one-byte counter would wrap to 0.
  scheme::DrawBox(250, 250, 255, 255, 0x1F, 2);
  // Coordinates start at 1, so this frame surrounds the screen from outside on all four sides, and
  // the centre must keep its dot.
  scheme::DrawBox(0, 0, 255, 255, 0x1F, 219);
  EXPECT_EQ(headless::Text(40, 12, 1), ".");
}

}  // namespace
