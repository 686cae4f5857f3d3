// The view of a small window and the notice of one too small.
#include "platform/screen_view.h"

namespace screen_view {

int Top(const host::Cell* cells, int rows) {
  if (rows <= 0 || rows >= host::kScreenRows) return 0;
  const host::Cell* last = cells + (host::kScreenRows - 1) * host::kScreenCols;
  for (int col = 0; col < host::kScreenCols; ++col)
    if (last[col].ch != ' ' && last[col].ch != 0 && last[col].ch != 255) return 1;
  return 0;
}

int Rows(int rows) {
  return rows > 0 && rows < host::kScreenRows ? host::kScreenRows - 1 : host::kScreenRows;
}

Notice NoticeFor(int rows, int cols) {
  Notice n;
  n.lines[0] = "Please enlarge the terminal to at least 80 x 24";
  if (static_cast<int>(n.lines[0].size()) > cols) n.lines[0] = "Need 80 x 24";
  n.lines[1] = "(now " + std::to_string(cols) + " x " + std::to_string(rows) + ")";
  // Keys are dropped while the screen is hidden; Ctrl+C still ends the program.
  n.lines[2] = "Ctrl+C quits";
  for (std::string& line : n.lines)
    if (static_cast<int>(line.size()) > cols) line.resize(static_cast<size_t>(cols < 0 ? 0 : cols));
  n.top = (rows - 3) / 2;
  if (n.top < 0) n.top = 0;
  return n;
}

int NoticeColumn(const std::string& line, int cols) {
  int col = (cols - static_cast<int>(line.size())) / 2;
  return col < 0 ? 0 : col;
}

}  // namespace screen_view
