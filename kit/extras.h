// The kit components the editor never reaches: their start-ups and error-text routines only.
//
// For the modules whose number 0 has no message, ErrorText(0) gives the empty text; a caller
// that wants its own text kept for 0 keeps it.
#pragma once

#include <cstdint>
#include <functional>

#include "kit/base/misc.h"
#include "kit/base/short_string.h"

// String lists (a text list the message box could take in place of a text).
namespace strlist {
struct State {
  ShortString NoFilesText = "No Files";
  ShortString EmptyText = "Empty";
};
extern State state;
// Clears the module's variables and sets the two texts. This function can't fail.
void Start();
}  // namespace strlist

// Date and time utilities for date fields.
namespace datetime {
using State = misc::ErrorState;
extern State state;
// Clears LastError and installs ErrorText. This function can't fail.
void Start();
// 1001-1003 name the DOW, date and time format errors; 0 the empty text; any other number
// "Internal date error".
ShortString ErrorText(int16_t code);
}  // namespace datetime

// File browser and list window.
namespace listbrowse {
using State = misc::ErrorState;
extern State state;
// Clears LastError and installs ErrorText. This function can't fail.
void Start();
// 1001-1004 name the load, memory, header/footer and window errors; 0 the empty text; any
// other number "Internal List error".
ShortString ErrorText(int16_t code);
}  // namespace listbrowse

// Grid.
namespace grid {
using State = misc::ErrorState;
extern State state;
// Clears LastError and installs ErrorText. This function can't fail.
void Start();
// "OK" for 0, "Internal Grid error" for any other number.
ShortString ErrorText(int16_t code);
}  // namespace grid

// Calendar pop-up.
namespace calendar {
using State = misc::ErrorState;
extern State state;
// Clears LastError and installs ErrorText. This function can't fail.
void Start();
// 1: the calendar window's memory error; 0 the empty text; any other "Internal calendar error".
ShortString ErrorText(int16_t code);
}  // namespace calendar

// Memo editor's clipboard: nothing of it is kept in this program.
namespace memo {
struct State {};
extern State state;
// Resets the (empty) state. This function can't fail.
void Start();
}  // namespace memo

// File picker.
namespace filepick {
struct State {
  ShortString PickTitle = " Pick a File ";
  ShortString ChangeDirTitle = " Change directory ";
  int16_t LastError = 0;
  std::function<ShortString(int16_t)> ErrorTextProc;
};
extern State state;
// Sets the two titles, clears LastError and installs ErrorText. This function can't fail.
void Start();
// 1-4 name the memory, parameter, path and directory errors; 0 the empty text; any other
// number "Internal directory error".
ShortString ErrorText(int16_t code);
}  // namespace filepick
