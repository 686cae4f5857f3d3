// The colour-code writer: console output of texts with backtick colour codes and tilde commands.
//
// Backtick codes (` and one character) become tilde commands (~Cbf colours) while the
// translation switch is on; tilde commands (~B ~F ~C ~W ~X ~Y ~Z) are obeyed always, in the
// editor's texts and in data (player names) alike.
#pragma once

#include <cstdint>

#include "kit/base/short_string.h"

namespace textlib {

struct State {
  // Backtick codes are turned into colour commands only while this is on; off, they are
  // written as ordinary characters.
  bool TranslateBackticks = false;
};
extern State state;

// The text library's start-up: the translation switch starts off. This function can't fail.
void Start();

// The value of a hexadecimal digit ('0'-'9', 'A'-'F' either case); 0 for any other character.
uint8_t HexDigitValue(char c);

// Sets TextAttr from a background and a foreground digit: a background digit above 7 loses 8
// and turns blink on; otherwise blink is off. This function can't fail.
void SetColorPair(char background_digit, char foreground_digit);

// The text with every backtick code replaced by its command (or removed); what grows past 255
// characters is lost at the end. This function can't fail.
ShortString ExpandBacktickCodes(const ShortString& text);

// Writes the text at the cursor obeying its tilde commands (after expanding backtick codes when
// translation is on) and returns what the caller still has to write: the whole text when it
// holds no command, otherwise an empty text.
ShortString RenderCodedText(const ShortString& text);

// Writes the coded text at the cursor; the cursor stays after it.
void WriteText(const ShortString& text);
// Writes the coded text, then ends the line (scrolling at the bottom row).
void WriteLine(const ShortString& text);
// Moves to the column that centres the visible text on an 80-column row, then as WriteLine;
// for a visible length of 80 or more the line starts at the current column.
void WriteCentered(const ShortString& text);
// Moves the cursor to (col, row), then as WriteText.
void WriteAt(uint8_t col, uint8_t row, const ShortString& text);
// Moves the cursor; a position off the 80 x 25 screen is ignored.
void MoveTo(uint8_t col, uint8_t row);

// The text without colour codes and tilde commands: what WriteText would put on the screen.
ShortString StripCodes(const ShortString& text);

}  // namespace textlib
