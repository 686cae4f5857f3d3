// The kit components the editor never reaches: their start-ups and error-text routines only.
#include "kit/extras.h"

namespace strlist {
State state;
void Start() {
  state = State();
}
}  // namespace strlist

namespace datetime {
State state;
void Start() {
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
  switch (code) {
    case 0:
      return ShortString();
    case 1001:
      return "DOW number is out-of-range";
    case 1002:
      return "Invalid date format";
    case 1003:
      return "Invalid time format";
    default:
      return "Internal date error";
  }
}
}  // namespace datetime

namespace listbrowse {
State state;
void Start() {
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
  switch (code) {
    case 0:
      return ShortString();
    case 1001:
      return "Unable to load file for browsing";
    case 1002:
      return "Not enough memory to load entire file";
    case 1003:
      return "Header/Footer out of range";
    case 1004:
      return "Unable to create the browse/list window";
    default:
      return "Internal List error";
  }
}
}  // namespace listbrowse

namespace grid {
State state;
void Start() {
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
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
  switch (code) {
    case 0:
      return ShortString();
    case 1:
      return "Not enough memory to draw calendar window";
    default:
      return "Internal calendar error";
  }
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
  state = State();
  state.ErrorTextProc = ErrorText;
}
ShortString ErrorText(int16_t code) {
  switch (code) {
    case 0:
      return ShortString();
    case 1:
      return "Insufficient memory to display files";
    case 2:
      return "Passed parameter can't be located";
    case 3:
      return "Unable to reset original path";
    case 4:
      return "Error testing selected directory";
    default:
      return "Internal directory error";
  }
}
}  // namespace filepick
