// Display detection: on this host the display is a VGA, colour or monochrome as the host says.
#include "kit/screen/display.h"

namespace display {

State state;

uint8_t DetectAdapter() {
  // The terminal stands in for a VGA; its colour setting decides which display hangs on it.
  state.AdapterType = host::ColourDisplay() ? kVgaColour : kVgaMono;
  return state.AdapterType;
}

void Start() {
  state = State();
  DetectAdapter();
  // A monochrome display runs the monochrome text mode; the host keeps one cell buffer for both.
  state.ColourMode = host::ColourDisplay();
  state.VideoCells = host::VideoCells();
  state.ScreenRows = host::kScreenRows;
}

bool IsColourDisplay() {
  return state.ColourMode && !state.ForceMono;
}

}  // namespace display
