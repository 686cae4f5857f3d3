// libvterm as the terminal on the other side of a pseudo-terminal: bytes in, cells out.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "tests/support/pty_harness.h"

namespace testing_support {

// An xterm of rows x cols as the program's user would see it: UTF-8, the alternate screen, and
// whether the cursor is shown. Positions are 1-based columns and rows.
class VtScreen {
 public:
  explicit VtScreen(int rows = 25, int cols = 80);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  // Feeds bytes to the terminal. A character whose UTF-8 bytes are still to come waits for the
  // rest (libvterm would show U+FFFD for one split across two writes).
  void Feed(std::string_view bytes);
  // Feeds what the child has printed since the last call.
  void FeedFrom(const pty_harness::Child& c);
  void Resize(int rows, int cols);

  // One cell; outside the screen, an empty cell.
  VTermScreenCell At(int col, int row) const;
  // What a cell shows: an erased cell (no character) shows a blank.
  static char32_t Glyph(const VTermScreenCell& c) { return c.chars[0] ? c.chars[0] : U' '; }
  // A row's glyphs as UTF-8 text.
  std::string RowText(int row) const;
  // Every row, one a line, for failure messages.
  std::string Dump() const;
  // The foreground's colour index (ANSI order), -1 when the colour is not indexed.
  int FgIndex(int col, int row) const;

  bool CursorShown() const { return cursor_shown_; }
  int CursorCol() const;
  int CursorRow() const;

  // The ANSI colour index of a DOS colour (red and blue change places).
  static int AnsiOf(int dos) { return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2) | (dos & 8); }
  // A code point as UTF-8.
  static std::string Utf8(char32_t cp);

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_shown_ = true;
  int rows_, cols_;
  std::string partial_;  // the start of a character whose other bytes are still to come
  size_t fed_ = 0;       // how much of the child's output has been fed
};

}  // namespace testing_support
