// The physical limit of a frame, counted the way an ideal renderer would send it.
#include "bench/limit.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/term_cp437.h"

namespace bench {
namespace {

constexpr int kCols = host::kScreenCols;
constexpr int kRows = host::kScreenRows;

size_t Digits(int n) {
  return std::to_string(n).size();
}

size_t GlyphBytes(uint8_t ch) {
  char buf[4];
  return static_cast<size_t>(term_cp437::EncodeUtf8(term_cp437::ToUnicode(ch), buf));
}

// Shortest SGR from pen `from` (known or not) to attribute `to`; 0 when nothing changes.
size_t PenBytes(bool known, uint8_t from, uint8_t to) {
  if (!known) return 10;  // ESC [ 0 ; 3x ; 4x m, or ESC [ 3x ; 4x ; 5 m
  if (from == to) return 0;
  size_t params = 0, count = 0;
  if ((from & 0x0F) != (to & 0x0F)) params += 2, ++count;
  if ((from & 0x70) != (to & 0x70)) params += 2, ++count;
  if ((from & 0x80) != (to & 0x80)) params += (to & 0x80) ? 1 : 2, ++count;
  if (count == 0) return 0;
  return 3 + params + (count - 1);
}

size_t CupBytes(int row, int col) {
  size_t n = 3;  // ESC [ H
  if (row > 0) n += Digits(row + 1);
  if (col > 0) n += 1 + Digits(col + 1);
  return n;
}

// Relative moves of n cells: 1 byte for BS or LF where they do, else ESC [ n X.
size_t Rel(int n, bool single_byte) {
  if (n == 0) return 0;
  if (n == 1 && single_byte) return 1;
  return n == 1 ? 3 : 3 + Digits(n);
}

bool Blank(const host::Cell& c, uint8_t bg) {
  return (c.ch == ' ' || c.ch == 0 || c.ch == 255) && (c.attr & 0x70) == (bg & 0x70);
}

struct Sim {
  LimitState& st;
  const Snapshot& s;
  size_t bytes = 0;

  // Cheapest move from the known or unknown position to (row, col).
  size_t MoveCost(int row, int col) const {
    if (!st.pos_known) return CupBytes(row, col);
    if (st.row == row && st.col == col) return 0;
    size_t best = CupBytes(row, col);
    int dr = row - st.row, dc = col - st.col;
    size_t vert = dr > 0 ? Rel(dr, true) : Rel(-dr, false);   // LF down, ESC [ n A up
    size_t horiz = dc > 0 ? Rel(dc, false) : Rel(-dc, true);  // ESC [ n C right, BS left
    best = std::min(best, vert + horiz);
    if (col == 0)
      best = std::min(best, vert + 1);  // CR
    else
      best = std::min(best, vert + 1 + Rel(col, false));
    // Rewriting unchanged cells of the same row with the pen they need.
    if (dr == 0 && dc > 0 && dc <= 8 && st.valid) {
      size_t over = 0;
      bool known = st.pen_known;
      uint8_t pen = st.pen;
      for (int c = st.col; c < col; ++c) {
        const host::Cell& cell = s.cells[row * kCols + c];
        over += PenBytes(known, pen, cell.attr) + GlyphBytes(cell.ch);
        known = true;
        pen = cell.attr;
      }
      // Only worth it when the pen it leaves costs no more to change than it saved.
      size_t after = PenBytes(known, pen, s.cells[row * kCols + col].attr);
      size_t direct = PenBytes(st.pen_known, st.pen, s.cells[row * kCols + col].attr);
      // The caller adds the direct pen change: return the difference, never below nothing.
      if (over + after < best + direct) best = over + after > direct ? over + after - direct : 0;
    }
    return best;
  }

  void Put(int row, int col) {
    bytes += MoveCost(row, col);
    const host::Cell& c = s.cells[row * kCols + col];
    bytes += PenBytes(st.pen_known, st.pen, c.attr) + GlyphBytes(c.ch);
    st.pen = c.attr;
    st.pen_known = true;
    st.cells[row * kCols + col] = c;
    st.row = row;
    st.col = std::min(col + 1, kCols - 1);  // the last column keeps the cursor
    st.pos_known = true;
  }

  void Cursor() {
    const term_output::Cursor& cur = s.cursor;
    bool want = (cur.start & 0x20) == 0 && cur.col >= 1 && cur.col <= kCols && cur.row >= 1 &&
                cur.row <= kRows;
    if (want) {
      bytes += MoveCost(cur.row - 1, cur.col - 1);
      st.row = cur.row - 1;
      st.col = cur.col - 1;
      st.pos_known = true;
    }
    int v = want ? 1 : 0;
    if (st.visible != v) bytes += 6;  // ESC [ ? 25 h / l
    st.visible = v;
  }
};

// A blank shows only its background: its foreground and blink bit are invisible.
bool VisBlank(const host::Cell& c) {
  return c.ch == ' ' || c.ch == 0 || c.ch == 255;
}
bool VisEq(const host::Cell& a, const host::Cell& b) {
  if (VisBlank(a) && VisBlank(b)) return (a.attr & 0x70) == (b.attr & 0x70);
  return a.ch == b.ch && a.attr == b.attr;
}

// Cost of a pen whose background is bg (any foreground will do for erasing).
size_t BgBytes(const LimitState& st, uint8_t bg) {
  if (!st.pen_known) return 10;
  return (st.pen & 0x70) == bg ? 0 : 5;  // ESC [ 4 x m
}

size_t Changed(LimitState& st, const Snapshot& s) {
  Sim sim{st, s};
  for (int row = 0; row < kRows; ++row) {
    const host::Cell* want = s.cells + row * kCols;
    int col = 0;
    while (col < kCols) {
      if (VisEq(want[col], st.cells[row * kCols + col])) {
        st.cells[row * kCols + col] = want[col];
        ++col;
        continue;
      }
      if (!VisBlank(want[col])) {
        sim.Put(row, col++);
        continue;
      }
      // A run of blanks of one background: erase it (ECH, EL or EL 1) or write it.
      uint8_t bg = want[col].attr & 0x70;
      int end = col;
      while (end < kCols && VisBlank(want[end]) && (want[end].attr & 0x70) == bg) ++end;
      int last = col;
      for (int c = col; c < end; ++c)
        if (!VisEq(want[c], st.cells[row * kCols + c])) last = c;
      bool from_start = true;
      for (int c = 0; c < col && from_start; ++c)
        from_start = VisBlank(want[c]) && (want[c].attr & 0x70) == bg;
      size_t pen = BgBytes(st, bg);
      size_t erase = end == kCols ? sim.MoveCost(row, col) + pen + 3  // ESC [ K
                                  : sim.MoveCost(row, col) + pen + Rel(last - col + 1, false);
      int erase_at = col;
      if (from_start && sim.MoveCost(row, last) + pen + 4 < erase) {  // ESC [ 1 K
        erase = sim.MoveCost(row, last) + pen + 4;
        erase_at = last;
      }
      LimitState saved = st;
      size_t before = sim.bytes;
      for (int c = col; c <= last; ++c)
        if (!VisEq(want[c], st.cells[row * kCols + c])) sim.Put(row, c);
      size_t write = sim.bytes - before;
      if (erase < write) {
        st = saved;
        sim.bytes = before + erase;
        st.pen = st.pen_known ? static_cast<uint8_t>((st.pen & 0x8F) | bg)
                              : static_cast<uint8_t>(0x07 | bg);
        st.pen_known = true;
        st.row = row;
        st.col = erase_at;
        st.pos_known = true;
      }
      for (int c = col; c <= last; ++c) st.cells[row * kCols + c] = want[c];
      col = last + 1;
    }
  }
  sim.Cursor();
  return sim.bytes;
}

}  // namespace

size_t LimitBytes(LimitState& state, const Snapshot& s) {
  if (state.valid) return Changed(state, s);
  // First frame: either every cell, or a clear in the commonest blank background (the
  // terminal erases in the current colours) and then only the other cells.
  LimitState all = state;
  size_t all_bytes = 0;
  {
    Sim sim{all, s};
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kCols; ++col) sim.Put(row, col);
    sim.Cursor();
    all.valid = true;
    all_bytes = sim.bytes;
  }
  std::map<uint8_t, int> blanks;
  for (const host::Cell& c : s.cells)
    if (c.ch == ' ' || c.ch == 0 || c.ch == 255) ++blanks[c.attr & 0x70];
  uint8_t bg = 0;
  int most = -1;
  for (const auto& [b, n] : blanks)
    if (n > most) bg = b, most = n;
  LimitState cleared = state;
  size_t clear_bytes = 0;
  {
    // Any blank cell of that background looks the same, whatever its foreground.
    uint8_t pen = static_cast<uint8_t>(bg | 0x07);
    clear_bytes = PenBytes(false, 0, pen) + 3 + 4;  // pen, ESC [ H, ESC [ 2 J
    cleared.pen = pen;
    cleared.pen_known = true;
    cleared.pos_known = true;
    cleared.row = cleared.col = 0;
    cleared.valid = true;
    for (int i = 0; i < host::kScreenCells; ++i) cleared.cells[i] = {' ', pen};
    Sim sim{cleared, s};
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kCols; ++col) {
        const host::Cell& c = s.cells[row * kCols + col];
        if (Blank(c, bg))
          cleared.cells[row * kCols + col] = c;  // already right on the terminal
        else
          sim.Put(row, col);
      }
    sim.Cursor();
    clear_bytes += sim.bytes;
  }
  if (clear_bytes < all_bytes) {
    state = cleared;
    return clear_bytes;
  }
  state = all;
  return all_bytes;
}

}  // namespace bench
