// The reference renderer: ncurses painting video-memory snapshots with colour pairs and wide chars.
#include "bench/ncurses_ref.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/term_cp437.h"

// Runs one ncurses screen whose output goes into a pipe, so that the bytes of each refresh can be
// counted or taken. WriteCells puts the cells that changed into stdscr, Update places the cursor
// and refreshes, and Drain or Take empties the pipe. They share the single state st, which Start
// has to set up first. Nothing reads the pipe during a refresh, so it should be emptied between
// updates.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace ncref {
namespace {

struct State {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  int read_fd = -1;
  bench::Snapshot written{};
  bool have_written = false;
  int visible = -1;
  size_t startup_bytes = 0;
};
State st;

// DOS colour numbers put blue in bit 0 and red in bit 2; curses the other way round.
short CursesColour(int dos) {
  // Swaps bits 0 and 2 and keeps bit 1: DOS 1 becomes 4, DOS 6 becomes 3, and DOS 12 becomes 1 + 8
  // = 9.
  int base = ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
  return static_cast<short>(base + ((dos & 8) ? 8 : 0));
}

void PutCell(int i, const host::Cell& c) {
  wchar_t w[2] = {static_cast<wchar_t>(term_cp437::ToUnicode(c.ch)), 0};
  cchar_t cc;
  attr_t a = (c.attr & 0x80) ? A_BLINK : A_NORMAL;
  // Pair 0 is reserved by curses, so the pairs are shifted by one, as in Start: attribute 0x1F
  // uses pair 32. Blink is not part of the pair.
  short pair = static_cast<short>((c.attr & 0x7F) + 1);
  setcchar(&cc, w, a, pair, nullptr);
  // This call neither advances the cursor nor wraps, so the bottom right cell can be written like
  // the others.
  mvwadd_wchnstr(stdscr, i / host::kScreenCols, i % host::kScreenCols, &cc, 1);
}

}  // namespace

bool Start(const char* term_type, std::string& error) {
  int out_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) {
    error = "pipe failed";
    return false;
  }
  fcntl(out_pipe[0], F_SETPIPE_SZ, 1 << 20);
  // Drain and Take read until nothing is left; a blocking read end would hang them on an empty
  // pipe.
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  st.read_fd = out_pipe[0];
  st.out = fdopen(out_pipe[1], "w");
  st.in = fdopen(in_pipe[0], "r");
  st.screen = newterm(term_type, st.out, st.in);
  if (!st.screen) {
    error = std::string("newterm failed for ") + term_type;
    return false;
  }
  set_term(st.screen);
  start_color();
  // The 128 pairs below are numbered 1 to 128, which takes 129 with pair 0. Both limits are set by
  // start_color, so the test must follow it.
  if (COLOR_PAIRS < 129 || COLORS < 16) {
    error = "terminal type has too few colours";
    return false;
  }
  for (int attr = 0; attr < 128; ++attr)
    init_pair(static_cast<short>(attr + 1), CursesColour(attr & 15), CursesColour((attr >> 4) & 7));
  noecho();
  raw();
  nonl();
  st.have_written = false;
  st.visible = -1;
  // Takes the start-up bytes out of the pipe, so that the first frame's count does not include
  // them.
  st.startup_bytes = Drain();
  return true;
}

void Stop() {
  if (st.screen) {
    endwin();
    delscreen(st.screen);
    st.screen = nullptr;
  }
  Drain();
}

// A blank (space, 0, 255) shows only its background and blink: a change of its foreground
// alone is not handed to ncurses, as the editor's renderer does not send it either.
bool LooksSame(const host::Cell& a, const host::Cell& b) {
  auto blank = [](const host::Cell& c) { return c.ch == ' ' || c.ch == 0 || c.ch == 255; };
  if (blank(a) && blank(b)) return (a.attr & 0xF0) == (b.attr & 0xF0);
  return a.ch == b.ch && a.attr == b.attr;
}

void WriteCells(const bench::Snapshot& s) {
  for (int i = 0; i < host::kScreenCells; ++i) {
    const host::Cell& c = s.cells[i];
    host::Cell& w = st.written.cells[i];
    // A skipped cell keeps its older attribute in written, which still looks the same.
    if (st.have_written && LooksSame(c, w)) continue;
    PutCell(i, c);
    w = c;
  }
  st.written.cursor = s.cursor;
  st.have_written = true;
}

size_t StartupBytes() {
  return st.startup_bytes;
}

Terminal Capabilities() {
  Terminal t;
  auto has = [](const char* name) {
    const char* v = tigetstr(name);
    // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
    return v != nullptr && v != reinterpret_cast<const char*>(-1);
  };
  t.bce = tigetflag("bce") > 0;
  t.ech = has("ech");
  t.el = has("el");
  t.rep = has("rep");
  t.ht = has("ht");
  t.hpa = has("hpa");
  t.vpa = has("vpa");
  t.autowrap = tigetflag("am") > 0;
  return t;
}

void Update(const bench::Snapshot& s) {
  const term_output::Cursor& cur = s.cursor;
  bool want = (cur.start & 0x20) == 0 && cur.col >= 1 && cur.col <= host::kScreenCols &&
              cur.row >= 1 && cur.row <= host::kScreenRows;
  // visible starts at -1, so the first Update sets the visibility in either case.
  if (st.visible != (want ? 1 : 0)) {
    curs_set(want ? 1 : 0);
    st.visible = want ? 1 : 0;
  }
  // A hidden cursor may stay wherever drawing left it.
  leaveok(stdscr, want ? FALSE : TRUE);
  if (want) wmove(stdscr, cur.row - 1, cur.col - 1);
  wnoutrefresh(stdscr);
  doupdate();
}

void ForgetScreen() {
  // The written copy stays as it is: stdscr still holds the cells, and only the terminal is
  // painted anew.
  clearok(curscr, TRUE);
  touchwin(stdscr);
}

size_t Drain() {
  size_t total = 0;
  char buf[65536];
  for (;;) {
    ssize_t n = read(st.read_fd, buf, sizeof buf);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  return total;
}

std::string Take() {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = read(st.read_fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace ncref
