// Colour scheme and drawn shapes: the kit's colour table, boxes, bevels and push buttons.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace scheme {

inline constexpr int kSchemeEntries = 135;
using SchemeTable = std::array<uint8_t, kSchemeEntries>;

// Entries that components read besides a window's elements (entries 4-14, one to one) and a
// form's colour slots (entries 49-86).
inline constexpr uint8_t kHintEntry = 12;          // the keyboard-move hint box
inline constexpr uint8_t kHintKeyEntry = 13;       // the key name highlighted in it
inline constexpr uint8_t kDialogFaceEntry = 15;    // dialog frame and bevel face (elements 4, 6)
inline constexpr uint8_t kDialogShadeEntry = 16;   // the bevel's dark edge (element 5)
inline constexpr uint8_t kDialogTitleEntry = 17;   // title (element 7; message boxes also 10)
inline constexpr uint8_t kDialogSymbolEntry = 18;  // frame symbols of prompts (element 9)
inline constexpr uint8_t kDialogTextEntry = 19;    // interior, message text, prompt labels
inline constexpr uint8_t kDialogHotEntry = 20;     // highlighted message text, label hot keys
inline constexpr uint8_t kPromptFreshEntry = 23;   // a prompt field's just-entered text
inline constexpr uint8_t kPromptInactiveEntry = 24;
inline constexpr uint8_t kPromptActiveEntry = 25;
inline constexpr uint8_t kButtonEntry = 26;  // button caption and its hot-key letter
inline constexpr uint8_t kButtonHotEntry = 27;
inline constexpr uint8_t kFocusButtonEntry = 28;  // focused or pressed button, and its letter
inline constexpr uint8_t kFocusButtonHotEntry = 29;
inline constexpr uint8_t kDefaultButtonEntry = 30;  // a prompt's default button, and its letter
inline constexpr uint8_t kDefaultButtonHotEntry = 31;

// The start values of the scheme for colour and for monochrome displays.
extern const SchemeTable ColourDefaults;
extern const SchemeTable MonoDefaults;

// Frame character sets, 8 characters each: left side, top-left, top line, top-right, right
// side, bottom-left, bottom line, bottom-right (code page 437).
inline constexpr std::string_view kBlankFrame = "        ";
inline constexpr std::string_view kSingleFrame = "\xB3\xDA\xC4\xBF\xB3\xC0\xC4\xD9";
inline constexpr std::string_view kDoubleFrame = "\xBA\xC9\xCD\xBB\xBA\xC8\xCD\xBC";

// Frame styles of DrawBox, and of the windows whose frames it draws. Styles from
// kFirstCharFrame up draw the outline in the style's own character.
inline constexpr uint8_t kFrameBlank = 0;  // the outline in blanks
inline constexpr uint8_t kFrameSingle = 1;
inline constexpr uint8_t kFrameDouble = 2;
inline constexpr uint8_t kFrameBar = 3;        // only the top row, blanked: a title bar
inline constexpr uint8_t kFrameSingleAlt = 4;  // drawn as single; windows place the number apart
inline constexpr uint8_t kFrameHeader = 5;     // cleared, half-block top row, line under a header
inline constexpr uint8_t kFrameBarSingle = 6;  // a title bar over single sides and bottom
inline constexpr uint8_t kFrameRaised = 7;     // bevel
inline constexpr uint8_t kFrameSunken = 8;     // bevel
inline constexpr uint8_t kFrameBanner = 9;     // cleared, a marked line under a three-row banner
inline constexpr uint8_t kFirstCharFrame = 10;

// The bevel styles, and the two whose top row is a title bar.
inline constexpr bool IsBevelFrame(uint8_t style) {
  return style == kFrameRaised || style == kFrameSunken;
}
inline constexpr bool IsBarFrame(uint8_t style) {
  return style == kFrameBar || style == kFrameBarSingle;
}

struct State {
  SchemeTable ColourScheme{};  // components copy their entries when they create objects
};
extern State state;

// Runs SelectColourScheme. Call after display detection. This function can't fail.
void Start();

// Fills ColourScheme from ColourDefaults when the display is a colour one
// (display::IsColourDisplay), else from MonoDefaults. This function can't fail.
void SelectColourScheme();

// Draws a box on the current output target in attr. Styles: 0 blank outline, 1 and 4 single,
// 2 double, 3 row y1 blanked, 5 cleared with a half-block top row and a line on row y1 + 2,
// 6 blank top row with single sides and bottom, 7 raised bevel, 8 sunken bevel, 9 cleared with
// a marked line on row y1 + 3, 10-255 the outline in that character. The interior is kept
// unless the style says otherwise. Needs x2 > x1 and y2 > y1 (else the pieces fall where the
// arithmetic puts them, clipped like every write).
void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t style);

// Clears the rectangle in lightAttr; when x2 - x1 > 4 and y2 - y1 > 1 draws a single frame
// one column in from the left and right edges, top and left lines light (characters only),
// right and bottom lines in darkAttr.
void DrawBevel(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t lightAttr, uint8_t darkAttr);

// A released push button on row y from x1 to x2: the face in attr, the hot-key caption from
// x1, and a half-block shadow below (shifted one column right) and beside it, black (dark grey
// on monochrome) on the background found below. The caption's length without markers must not
// exceed x2 - x1 + 1.
void DrawButton(uint8_t x1, uint8_t x2, uint8_t y, uint8_t hotAttr, uint8_t attr,
                std::string_view caption);

// The same button pressed: the face moved one column right into its shadow, the caption
// centred on it, the shadow row and the face's old first cell in the background below.
// Drawing the released button again brings back the cells as before the press.
void DrawButtonPressed(uint8_t x1, uint8_t x2, uint8_t y, uint8_t hotAttr, uint8_t attr,
                       std::string_view caption);

}  // namespace scheme
