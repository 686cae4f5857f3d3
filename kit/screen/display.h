// Display detection: the adapter, the video mode, the screen's cell buffer and size.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace display {

// Adapter codes, as the rest of the kit expects to see them.
enum Adapter : uint8_t {
  kNoAdapter = 0,
  kMda = 1,
  kCga = 2,
  kMcgaMono = 3,
  kMcgaColour = 4,
  kEgaMono = 5,
  kEgaColour = 6,
  kVgaMono = 7,
  kVgaColour = 8,
};

struct State {
  uint8_t AdapterType = kVgaColour;  // an Adapter code
  bool ColourMode = true;            // the text mode is not the monochrome mode 7
  bool ForceMono = false;            // setting: treat the display as monochrome
  host::Cell* VideoCells = nullptr;  // the visible screen's cells
  uint8_t ScreenCols = 80;           // always 80
  uint8_t ScreenRows = 25;           // text rows of the console
  uint16_t ButtonPressMs = 100;      // how long a pushed button stays drawn pressed
};
extern State state;

// Detects the display and fills state: ForceMono false, ButtonPressMs 100, the adapter
// (a VGA with a colour display when the host shows colour, else a VGA with a monochrome
// display), ColourMode, VideoCells, ScreenCols 80 and ScreenRows. This function can't fail.
void Start();

// The adapter code of the attached display (see Adapter); also stores it in state.
// This function can't fail.
uint8_t DetectAdapter();

// ColourMode and not ForceMono. This function can't fail.
bool IsColourDisplay();

// Shorthands for the state fields of the same names. These functions can't fail.
inline uint8_t AdapterType() {
  return state.AdapterType;
}
inline bool ColourMode() {
  return state.ColourMode;
}
inline uint8_t ScreenCols() {
  return state.ScreenCols;
}
inline uint8_t ScreenRows() {
  return state.ScreenRows;
}
inline uint16_t ButtonPressMs() {
  return state.ButtonPressMs;
}

}  // namespace display
