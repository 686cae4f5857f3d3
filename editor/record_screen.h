// The record screen: CurrentRecord on the 80 x 25 screen, its values, the menu and the input line.
#pragma once

#include "kit/base/short_string.h"

namespace editor {

// The coded text of the value shown for a key (upper-cased first): names in their colours,
// None for a zero number of keys 4 to E, Yes!/Nope! for the flags, N/A yet for O, P and R; an
// empty text for any other key. It ends by hiding the text cursor.
ShortString FormatFieldValue(char key);

// The coded text "record n of count" of the header, the count asked afresh; or given, when it
// was measured just now (with the record's read).
ShortString RecordLine();
ShortString RecordLine(uint16_t count);

// Clears the screen and draws everything from CurrentRecord, RecordIndex, the record count
// (asked afresh, or given as for RecordLine) and DebugMode. The cursor is left on row 23,
// hidden.
void DrawRecordScreen();
void DrawRecordScreen(uint16_t count);

// Leaves the screen exactly as DrawRecordScreen(count) would, but when the screen still holds
// the last record draw untouched it writes only the values that changed and the record line.
void ShowRecordScreen(uint16_t count);

// Blanks the value of one key (1 to 9, 0, A to N) at its place and writes it again; keys
// without a value place are left alone.
void RepaintFieldValue(char key);

}  // namespace editor
