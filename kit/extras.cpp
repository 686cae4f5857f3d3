// The kit components the editor never reaches: their start-ups and error-text routines only.
#include "kit/extras.h"

namespace strlist {
// Gives each component its own state and a start-up that replaces it with fresh defaults.
// Components with an error-text hook install their own routine after that reset, and most of those
// routines look the number up through misc::MessageFor.
State state;
void Start() {
  state = State();
}
}  // namespace strlist

namespace datetime {
State state;
void Start() {
  // Assigning a fresh state drops the old hook, so ErrorText is installed second.
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
  // The row for 0 is needed: without it, 0 would fall through to the fallback like 1004 does.
  return misc::MessageFor(code,
                          {{0, ""},
                           {1001, "DOW number is out-of-range"},
                           {1002, "Invalid date format"},
                           {1003, "Invalid time format"}},
                          "Internal date error");
}
}  // namespace datetime

namespace listbrowse {
State state;
void Start() {
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
  // Numbers overlap between modules: 1002 is a memory message here but a date format in datetime,
  // so a number must go to the ErrorText of the module that recorded it.
  return misc::MessageFor(code,
                          {{0, ""},
                           {1001, "Unable to load file for browsing"},
                           {1002, "Not enough memory to load entire file"},
                           {1003, "Header/Footer out of range"},
                           {1004, "Unable to create the browse/list window"}},
                          "Internal List error");
}
}  // namespace listbrowse

namespace grid {
State state;
void Start() {
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
  // Zero yields a visible text here, so an empty result can't serve as the test for no error.
  return code == 0 ? "OK" : "Internal Grid error";
}
}  // namespace grid

namespace calendar {
State state;
void Start() {
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
  // Numbering starts at 1, so 1001 gets the fallback.
  return misc::MessageFor(code, {{0, ""}, {1, "Not enough memory to draw calendar window"}},
                          "Internal calendar error");
}
}  // namespace calendar

namespace memo {
State state;
void Start() {
  state = State();
}
}  // namespace memo

namespace filepick {
State state;
void Start() {
  // Titles changed before this call are lost.
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
  return misc::MessageFor(code,
                          {{0, ""},
                           {1, "Insufficient memory to display files"},
                           {2, "Passed parameter can't be located"},
                           {3, "Unable to reset original path"},
                           {4, "Error testing selected directory"}},
                          "Internal directory error");
}
}  // namespace filepick
