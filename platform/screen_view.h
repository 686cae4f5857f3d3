// What a window too small for the screen shows: a 24-row view of the 25 rows, or a notice that
// asks for a larger one. Pure: the VT renderer (term_output) and the Windows console's cells
// both draw by it.
#pragma once

#include <array>
#include <string>

#include "platform/host.h"

namespace screen_view {

// The screen's first row (0-based) that a window of rows rows shows on its first: 1 in a
// 24-row window while row 25 holds something to see (a window's frame, the running lines of a
// report; blanks of any colour, a shadow among them, do not count), else 0. A window of 25 rows
// or more, or of an unknown size (0 or less), shows them all. This function can't fail.
int Top(const host::Cell* cells, int rows);
// How many of the screen's rows such a window shows: 24 or 25. This function can't fail.
int Rows(int rows);

// The notice's three lines for a window of rows x cols ("Please enlarge ...", the size now,
// how to quit), each cut to the width, and the row (0-based) the first goes on, the whole
// centred. This function can't fail.
struct Notice {
  std::array<std::string, 3> lines;
  int top = 0;
};
Notice NoticeFor(int rows, int cols);
// The column (0-based) that centres a line of the notice in cols columns. This function can't
// fail.
int NoticeColumn(const std::string& line, int cols);

}  // namespace screen_view
