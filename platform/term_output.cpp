// The frame renderer: diffs video memory against what the terminal shows and emits the bytes.
#include "platform/term_output.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/term_cp437.h"

namespace term_output {
namespace {

constexpr int kCols = host::kScreenCols;
constexpr int kRows = host::kScreenRows;

// Gaps up to this many cells may be rewritten instead of jumped over.
constexpr int kMaxOverwriteGap = 8;
// Frames longer than this are wrapped in synchronized output, so they appear at once.
constexpr size_t kSyncThreshold = 1024;

// The VGA palette, in DOS colour order.
constexpr uint8_t kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// DOS numbers blue in bit 0 and red in bit 2; ANSI the other way round.
int AnsiOf(int dos) {
  return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
}

int Luminance(int dos) {
  const uint8_t* c = kVgaRgb[dos & 15];
  return 299 * c[0] + 587 * c[1] + 114 * c[2];
}

// Stand-ins for the control-range symbols on a terminal that takes code page 437 bytes but would
// act on control codes: the arrows and triangles keep their direction, the rest shows as '?'.
char RawControlStandIn(uint8_t ch) {
  switch (ch) {
    case 0:
      return ' ';
    case 16:
    case 26:
      return '>';
    case 17:
    case 27:
      return '<';
    case 24:
    case 30:
      return '^';
    case 25:
    case 31:
      return 'v';
    default:
      return '?';
  }
}

struct GlyphTables {
  std::array<std::string, 256> utf8, raw;
};

const GlyphTables& Glyphs() {
  static const GlyphTables t = [] {
    GlyphTables g;
    for (int i = 0; i < 256; ++i) {
      char buf[4];
      int n = term_cp437::EncodeUtf8(term_cp437::ToUnicode(static_cast<uint8_t>(i)), buf);
      g.utf8[static_cast<size_t>(i)].assign(buf, static_cast<size_t>(n));
      bool control = i < 32 || i == 127;
      g.raw[static_cast<size_t>(i)] = std::string(
          1, control ? RawControlStandIn(static_cast<uint8_t>(i)) : static_cast<char>(i));
    }
    return g;
  }();
  return t;
}

const std::string& GlyphRef(uint8_t ch, const Settings& s) {
  return s.raw_cp437 ? Glyphs().raw[ch] : Glyphs().utf8[ch];
}

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

void AppendParam(std::string& params, std::string_view p) {
  if (!params.empty()) params += ';';
  params += p;
}

std::string FgParam(int fg, const Settings& s) {
  if (s.truecolour) {
    const uint8_t* c = kVgaRgb[fg];
    return "38;2;" + std::to_string(c[0]) + ";" + std::to_string(c[1]) + ";" + std::to_string(c[2]);
  }
  return std::to_string((fg & 8 ? 90 : 30) + AnsiOf(fg & 7));
}

std::string BgParam(int bg, const Settings& s) {
  if (s.truecolour) {
    const uint8_t* c = kVgaRgb[bg];
    return "48;2;" + std::to_string(c[0]) + ";" + std::to_string(c[1]) + ";" + std::to_string(c[2]);
  }
  return std::to_string((bg & 8 ? 100 : 40) + AnsiOf(bg & 7));
}

bool CellEq(const host::Cell& a, const host::Cell& b) {
  return a.ch == b.ch && a.attr == b.attr;
}

// "ESC [ row ; col H" with the defaults of 1 left out.
std::string Cup(int row, int col) {
  std::string s = "\x1b[";
  if (row > 0) AppendNumber(s, row + 1);
  if (col > 0) {
    s += ';';
    AppendNumber(s, col + 1);
  }
  s += 'H';
  return s;
}

// Builds one frame, tracking the terminal's cursor and pen as the bytes would leave them.
struct Builder {
  Shown& shown;
  const host::Cell* cells;
  const Settings& settings;
  std::string out;

  void SetPen(const Pen& p) {
    out += PenChange(shown.pen_known ? &shown.pen : nullptr, p, settings);
    shown.pen = p;
    shown.pen_known = true;
  }

  // Draws one cell at the terminal's cursor, which must be at (row, col).
  void Put(int row, int col) {
    const host::Cell& c = cells[row * kCols + col];
    Pen p = PenOf(c.attr, settings);
    SetPen(p);
    out += p.hidden ? std::string(" ") : GlyphRef(c.ch, settings);
    shown.cells[row * kCols + col] = c;
    // With autowrap off the cursor sticks at the last column, a wider terminal moves on: the
    // column is unknown there (-1), the row is not.
    shown.col = col + 1 < kCols ? col + 1 : -1;
  }

  // The bytes that redraw cells [from, to) of a row, which the terminal already shows, with the
  // pen they leave behind.
  std::string Overwrite(int row, int from, int to, Pen& pen, bool& pen_known) const {
    std::string s;
    for (int c = from; c < to; ++c) {
      const host::Cell& cell = cells[row * kCols + c];
      Pen p = PenOf(cell.attr, settings);
      s += PenChange(pen_known ? &pen : nullptr, p, settings);
      pen = p;
      pen_known = true;
      s += p.hidden ? std::string(" ") : GlyphRef(cell.ch, settings);
    }
    return s;
  }

  // Moves the terminal's cursor to (row, col) the cheapest way.
  void MoveTo(int row, int col) {
    if (shown.pos_known && shown.row == row && shown.col == col) return;
    std::string best = Cup(row, col);
    bool overwrite = false;
    Pen over_pen = shown.pen;
    bool over_known = shown.pen_known;
    if (shown.pos_known && shown.row == row && shown.col < 0) {
      if (col == 0) best = "\r";
    } else if (shown.pos_known && shown.row == row) {
      int gap = col - shown.col;
      auto consider = [&best](std::string s) {
        if (s.size() < best.size()) best = std::move(s);
      };
      if (col == 0) consider("\r");
      if (gap == 1) consider("\x1b[C");
      if (gap > 1) consider("\x1b[" + std::to_string(gap) + "C");
      if (gap == -1) consider("\b");
      if (gap < -1) consider("\x1b[" + std::to_string(-gap) + "D");
      if (gap > 0 && gap <= kMaxOverwriteGap && shown.valid) {
        bool same = true;
        for (int c = shown.col; c < col && same; ++c)
          same = CellEq(shown.cells[row * kCols + c], cells[row * kCols + c]);
        if (same) {
          Pen p = shown.pen;
          bool known = shown.pen_known;
          std::string s = Overwrite(row, shown.col, col, p, known);
          if (s.size() < best.size()) {
            best = std::move(s);
            overwrite = true;
            over_pen = p;
            over_known = known;
          }
        }
      }
    } else if (shown.pos_known && shown.row + 1 == row && col == 0 && row < kRows) {
      best = "\r\n";
    }
    out += best;
    if (overwrite) {
      shown.pen = over_pen;
      shown.pen_known = over_known;
    }
    shown.row = row;
    shown.col = col;
    shown.pos_known = true;
  }
};

bool WantVisible(const Cursor& c) {
  return (c.start & 0x20) == 0 && c.col >= 1 && c.col <= kCols && c.row >= 1 && c.row <= kRows;
}

bool TooSmall(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return false;
  return rows < kRows || cols < kCols;
}

std::string Notice(Shown& shown, int rows, int cols) {
  std::string out = "\x1b[0m\x1b[?25l\x1b[2J";
  std::string first = "Please enlarge the terminal to at least 80 x 25";
  if (static_cast<int>(first.size()) > cols) first = "Need 80 x 25";
  std::string second = "(now " + std::to_string(cols) + " x " + std::to_string(rows) + ")";
  std::string lines[2] = {first, second};
  int top = (rows - 2) / 2;
  if (top < 0) top = 0;
  for (int i = 0; i < 2 && top + i < rows; ++i) {
    std::string& t = lines[i];
    if (static_cast<int>(t.size()) > cols) t.resize(static_cast<size_t>(cols));
    out += Cup(top + i, (cols - static_cast<int>(t.size())) / 2);
    out += t;
  }
  Forget(shown);
  shown.visible = 0;
  shown.notice_rows = rows;
  shown.notice_cols = cols;
  return out;
}

}  // namespace

void Forget(Shown& shown) {
  shown.valid = false;
  shown.notice_rows = shown.notice_cols = 0;
  shown.pos_known = false;
  shown.pen_known = false;
  shown.visible = -1;
  shown.shape = -1;
}

bool Changed(const Shown& shown, const host::Cell* cells, const Cursor& cursor, int term_rows,
             int term_cols) {
  if (TooSmall(term_rows, term_cols))
    return shown.notice_rows != term_rows || shown.notice_cols != term_cols;
  if (!shown.valid) return true;
  if (std::memcmp(shown.cells, cells, sizeof shown.cells) != 0) return true;
  bool want = WantVisible(cursor);
  if (shown.visible != (want ? 1 : 0)) return true;
  if (!want) return false;
  return !shown.pos_known || shown.row != cursor.row - 1 || shown.col != cursor.col - 1 ||
         (shown.shape != CursorShapeParam(cursor.start, cursor.end) && shown.shape != 0);
}

std::string Frame(Shown& shown, const host::Cell* cells, const Cursor& cursor,
                  const Settings& settings, int term_rows, int term_cols) {
  if (TooSmall(term_rows, term_cols)) {
    if (shown.notice_rows == term_rows && shown.notice_cols == term_cols) return "";
    return Notice(shown, term_rows, term_cols);
  }
  if (!Changed(shown, cells, cursor, term_rows, term_cols)) return "";
  Builder b{shown, cells, settings, {}};
  const bool full = !shown.valid;
  const bool want = WantVisible(cursor);
  // Hide the cursor while a whole screen is drawn, and when it is to be hidden anyway.
  if (shown.visible != 0 && (full || !want)) {
    b.out += "\x1b[?25l";
    shown.visible = 0;
  }
  if (full) {
    // Clear once in the terminal's own colours: a larger terminal keeps the rest blank.
    b.out += "\x1b[0m\x1b[2J";
    shown.pen_known = false;
    shown.pos_known = false;
    shown.notice_rows = shown.notice_cols = 0;
  }
  for (int row = 0; row < kRows; ++row) {
    const host::Cell* want_row = cells + row * kCols;
    const host::Cell* have_row = shown.cells + row * kCols;
    if (!full && std::memcmp(want_row, have_row, kCols * sizeof(host::Cell)) == 0) continue;
    for (int col = 0; col < kCols; ++col) {
      if (!full && CellEq(want_row[col], have_row[col])) continue;
      b.MoveTo(row, col);
      b.Put(row, col);
    }
  }
  shown.valid = true;
  if (want) {
    b.MoveTo(cursor.row - 1, cursor.col - 1);
    int shape = CursorShapeParam(cursor.start, cursor.end);
    if (!settings.cursor_shape) {
      shown.shape = 0;
    } else if (shown.shape != shape) {
      b.out += "\x1b[" + std::to_string(shape) + " q";
      shown.shape = shape;
    }
    if (shown.visible != 1) {
      b.out += "\x1b[?25h";
      shown.visible = 1;
    }
  }
  if (settings.sync_output && b.out.size() > kSyncThreshold)
    return "\x1b[?2026h" + b.out + "\x1b[?2026l";
  return std::move(b.out);
}

std::string Glyph(uint8_t ch, const Settings& settings) {
  return GlyphRef(ch, settings);
}

Pen PenOf(uint8_t attr, const Settings& settings) {
  Pen p;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  bool blink = (attr & 0x80) != 0;
  if (settings.blink_as_bright && blink) {
    bg |= 8;
    blink = false;
  }
  p.blink = blink;
  if (!settings.mono) {
    p.fg = static_cast<int8_t>(fg);
    p.bg = static_cast<int8_t>(bg);
    return p;
  }
  // A monochrome display, as the PC's mono adapter shows colour attributes: a background
  // brighter than the text is reverse video, a bright text is intense, blue on black underlined.
  p.reverse = Luminance(bg) > Luminance(fg);
  p.bold = (fg & 8) != 0;
  p.underline = (attr & 0x77) == 0x01;
  p.hidden = fg == bg;
  return p;
}

std::string PenChange(const Pen* from, const Pen& to, const Settings& settings) {
  std::string params;
  const Pen blank;
  const Pen& f = from ? *from : blank;
  if (!from) params = "0";
  if (to.fg >= 0 && (!from || f.fg != to.fg)) AppendParam(params, FgParam(to.fg, settings));
  if (to.bg >= 0 && (!from || f.bg != to.bg)) AppendParam(params, BgParam(to.bg, settings));
  if (f.bold != to.bold) AppendParam(params, to.bold ? "1" : "22");
  if (f.underline != to.underline) AppendParam(params, to.underline ? "4" : "24");
  if (f.blink != to.blink) AppendParam(params, to.blink ? "5" : "25");
  if (f.reverse != to.reverse) AppendParam(params, to.reverse ? "7" : "27");
  if (params.empty()) return "";
  return "\x1b[" + params + "m";
}

int CursorShapeParam(uint8_t start, uint8_t end) {
  int s = start & 0x1F, e = end & 0x1F;
  // A shape that wraps round (end above start) fills most of the cell on the PC: a block.
  if (e < s) return 1;
  return e - s + 1 <= 3 ? 3 : 1;
}

std::string KeepScreenText(const host::Cell* cells, const Settings& settings) {
  auto visible = [&settings](const host::Cell& c) {
    bool blank_char = c.ch == 0 || c.ch == ' ' || c.ch == 255;
    if (!blank_char) return true;
    if (settings.mono) return PenOf(c.attr, settings).reverse;
    return PenOf(c.attr, settings).bg != 0;
  };
  int last_row = -1;
  int row_end[kRows];
  for (int row = 0; row < kRows; ++row) {
    int end = 0;
    for (int col = 0; col < kCols; ++col)
      if (visible(cells[row * kCols + col])) end = col + 1;
    row_end[row] = end;
    if (end > 0) last_row = row;
  }
  std::string out;
  for (int row = 0; row <= last_row; ++row) {
    Pen pen;
    bool known = false;
    for (int col = 0; col < row_end[row]; ++col) {
      const host::Cell& c = cells[row * kCols + col];
      Pen p = PenOf(c.attr, settings);
      out += PenChange(known ? &pen : nullptr, p, settings);
      pen = p;
      known = true;
      out += p.hidden ? std::string(" ") : GlyphRef(c.ch, settings);
    }
    // Reset before the line end, so that a scrolling terminal fills no new line with colour.
    if (known) out += "\x1b[0m";
    out += "\r\n";
  }
  return out;
}

}  // namespace term_output
