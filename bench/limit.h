// The physical limit of a frame: the changed cells' own bytes plus the shortest moves and
// colour changes between them, as an ideal renderer on the same terminal would send them.
#pragma once

#include <cstddef>

#include "bench/capture.h"

namespace bench {

// What the ideal renderer knows the terminal shows; starts unknown.
struct LimitState {
  bool valid = false;  // cells[] is on the terminal
  host::Cell cells[host::kScreenCells];
  bool pos_known = false;
  int row = 0, col = 0;  // 0-based
  bool pen_known = false;
  uint8_t pen = 0;   // attribute the terminal draws with
  int visible = -1;  // cursor shown: 1, hidden: 0, unknown: -1
};

// Bytes an ideal renderer needs to bring the terminal from state to s (UTF-8 glyphs, 16-colour
// SGR, xterm cursor movement); updates state. A first frame may clear in the dominant
// background and skip the blank cells.
size_t LimitBytes(LimitState& state, const Snapshot& s);

}  // namespace bench
