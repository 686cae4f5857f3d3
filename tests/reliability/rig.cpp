// The reliability rig: strict terminal model, scripted back end, forked runs.
#include "tests/reliability/rig.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "editor/kitlink.h"
#include "editor/state.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/headless.h"
#include "platform/term_cp437.h"
#include "textlib/colorcode.h"

namespace rig {
namespace {

// Runs a program on scripted input and checks the terminal bytes its screens turn into. Install
// resets the one shared Script and hands the host a back end built on it. Pump then takes one step
// per call, and before each step Present renders a frame, plays it into the model through Apply
// and has Compare hold the model against video memory. Faults collect in the Script and do not
// stop the run. Waiting on with no steps left ends in ScriptExhausted, which Forked reports as
// exit code 97. Steps queued before Install are lost.
constexpr int kCols = host::kScreenCols;
constexpr int kRows = host::kScreenRows;

const std::map<char32_t, int>& GlyphSet() {
  static const std::map<char32_t, int> set = [] {
    std::map<char32_t, int> s;
    for (int i = 0; i < 256; ++i) s[term_cp437::ToUnicode(static_cast<uint8_t>(i))] = i;
    return s;
  }();
  return set;
}

// DOS colour number of an SGR colour parameter (30-37, 90-97 or 40-47, 100-107).
int DosOf(int ansi) {
  // Both schemes use three colour bits plus 8 for bright, but red and blue swap places, so bit 0
  // and bit 2 change over. SGR 91 arrives as 9 (1001) and leaves as 12 (1100), DOS light red.
  return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2) | (ansi & 8);
}

std::string At(size_t off, const std::string& what) {
  return "byte " + std::to_string(off) + ": " + what;
}

// Printable ASCII stays as it is and other bytes become \xNN, so an ESC in a fault message cannot
// act on the terminal that shows it.
std::string Hex(std::string_view s) {
  std::string out;
  char buf[8];
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Parameters of a CSI as numbers; false when one is not a plain number of at most 4 digits.
bool Numbers(std::string_view params, std::vector<int>& out) {
  out.clear();
  if (params.empty()) return true;
  size_t i = 0;
  for (;;) {
    size_t j = params.find(';', i);
    std::string_view p =
        params.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
    // With the digit check below, this keeps std::stoi from overflowing or throwing.
    if (p.size() > 4) return false;
    for (char c : p)
      if (c < '0' || c > '9') return false;
    out.push_back(p.empty() ? 0 : std::stoi(std::string(p)));  // empty: the default
    if (j == std::string_view::npos) return true;
    i = j + 1;
  }
}

void Clear(Model& m) {
  for (ModelCell& c : m.cells) c = ModelCell{};
}

// One whole CSI: private marker, parameters, intermediate, final byte.
std::string Csi(Model& m, bool priv, std::string_view params, char inter, char final) {
  std::vector<int> n;
  if (!Numbers(params, n)) return "CSI parameters not the renderer's: " + std::string(params);
  if (priv) {
    if (inter || (final != 'h' && final != 'l') || n.size() != 1) return "private CSI";
    int mode = n[0];
    if (mode == 25 || mode == 2026) return "";
    if (m.session && (mode == 1049 || mode == 7 || mode == 1000 || mode == 1002 || mode == 1006)) {
      // Leaving the alternate screen makes Apply ignore what follows, in this call and later ones.
      if (mode == 1049 && final == 'l') m.ended = true;
      if (mode == 1049 && final == 'h') Clear(m);
      return "";
    }
    return "private mode " + std::to_string(mode);
  }
  if (inter == ' ') {
    if (final == 'q' && n.size() == 1 && (n[0] == 1 || n[0] == 3 || (m.session && n[0] == 0)))
      return "";
    return "cursor shape";
  }
  if (inter) return "intermediate byte";
  switch (final) {
    case 'H': {
      // A missing or zero parameter means 1, and positions count from 1: 2;5 becomes row 1, col 4
      // in the model.
      int row = n.size() > 0 && n[0] ? n[0] : 1, col = n.size() > 1 && n[1] ? n[1] : 1;
      if (n.size() > 2 || row < 1 || row > kRows || col < 1 || col > kCols)
        return "cursor position " + std::string(params);
      m.row = row - 1;
      m.col = col - 1;
      return "";
    }
    case 'C':
    case 'D': {
      int k = n.empty() || !n[0] ? 1 : n[0];
      if (n.size() > 1 || k < 1 || k >= kCols) return "cursor move " + std::string(params);
      m.col += final == 'C' ? k : -k;
      if (m.col < 0 || m.col >= kCols) return "cursor moved off the screen";
      return "";
    }
    case 'J':
      if (params != "2") return "erase " + std::string(params);
      Clear(m);
      return "";
    case 'X':
    case 'K': {
      // Erase characters (ECH) or to the row's end (EL): blanks in the pen's background.
      int k = final == 'K' ? kCols - m.col : (n.empty() || !n[0] ? 1 : n[0]);
      // The cursor stays put while the blanks are written. At column index 70 of 80, EL clears 10
      // cells, and ECH may ask for at most 10.
      if (n.size() > 1 || (final == 'K' && !n.empty() && n[0] != 0) || m.col + k > kCols)
        return "erase " + std::string(params);
      for (int i = 0; i < k; ++i)
        m.cells[m.row * kCols + m.col + i] = ModelCell{U' ', m.fg, m.bg, false};
      return "";
    }
    case 'm': {
      if (n.empty()) n.push_back(0);
      // Parameters act left to right: 0;91;44 resets the pen, then sets foreground 12 and
      // background 1. A colour of -1 means the terminal's own default.
      for (int p : n) {
        if (p == 0) {
          m.fg = m.bg = -1;
          m.blink = false;
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
          m.fg = static_cast<int8_t>(DosOf(p >= 90 ? p - 90 + 8 : p - 30));
        } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
          m.bg = static_cast<int8_t>(DosOf(p >= 100 ? p - 100 + 8 : p - 40));
        } else if (p == 5 || p == 25) {
          m.blink = p == 5;
        } else if (!(p == 1 || p == 22 || p == 4 || p == 24 || p == 7 || p == 27)) {
          return "SGR " + std::to_string(p);
        }
      }
      return "";
    }
    default:
      return std::string("CSI final ") + final;
  }
}

void Put(Model& m, char32_t cp) {
  if (m.row >= 0 && m.row < kRows && m.col >= 0 && m.col < kCols)
    m.cells[m.row * kCols + m.col] = ModelCell{cp, m.fg, m.bg, m.blink};
  if (m.col < kCols - 1) ++m.col;  // autowrap is off: the cursor sticks at the last column
}

}  // namespace

std::string Apply(Model& m, std::string_view input) {
  std::string joined;
  // The start of a sequence cut by the last read goes in front of the new bytes. input then views
  // joined, so joined must outlive the loop, and offsets count from the joined text.
  if (!m.pending.empty()) {
    joined = m.pending + std::string(input);
    input = joined;
    m.pending.clear();
  }
  size_t i = 0;
  const size_t n = input.size();
  while (i < n) {
    if (m.ended) return "";
    unsigned char c = static_cast<unsigned char>(input[i]);
    size_t start = i;
    // In a session a read may end anywhere, so the tail from start is kept for the next call; a
    // frame has no next part, and there it is an error.
    auto cut = [&]() -> std::string {
      if (m.session) {
        m.pending = std::string(input.substr(start));
        return "";
      }
      return At(start, "sequence cut short: " + Hex(input.substr(start)));
    };
    if (c == 0x1B) {
      if (i + 1 >= n) return cut();
      if (input[i + 1] != '[') return At(i, "ESC not starting a CSI: " + Hex(input.substr(i, 8)));
      size_t j = i + 2;
      bool priv = j < n && input[j] == '?';
      if (priv) ++j;
      size_t p0 = j;
      while (j < n && ((input[j] >= '0' && input[j] <= '9') || input[j] == ';')) ++j;
      std::string_view params = input.substr(p0, j - p0);
      char inter = 0;
      if (j < n && input[j] >= 0x20 && input[j] <= 0x2F) inter = input[j++];
      if (j >= n) return cut();
      char final = input[j];
      if (final < 0x40 || final > 0x7E) return At(i, "malformed CSI: " + Hex(input.substr(i, 12)));
      std::string e = Csi(m, priv, params, inter, final);
      if (!e.empty()) return At(i, e + " in " + Hex(input.substr(i, j + 1 - i)));
      i = j + 1;
      continue;
    }
    if (c == '\r') {
      m.col = 0;
      ++i;
      continue;
    }
    if (c == '\n') {
      if (i == 0 || input[i - 1] != '\r') return At(i, "LF without CR");
      if (m.row + 1 >= kRows) return At(i, "line feed would scroll the screen");
      ++m.row;
      ++i;
      continue;
    }
    if (c == '\b') {
      if (m.col == 0) return At(i, "BS at column 1");
      --m.col;
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return At(i, "control code " + Hex(input.substr(i, 1)));
    if (c < 0x80) {
      Put(m, c);
      ++i;
      continue;
    }
    // UTF-8, strictly: no overlong forms, no surrogates, no C1 code points.
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4) return At(i, "not UTF-8: " + Hex(input.substr(i, 4)));
    if (i + len > n) return cut();
    // The mask keeps the lead byte's payload bits, and each continuation adds six. E2 96 88 goes
    // 2, 96, 2588, the full block.
    char32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(input[i + k]);
      if ((d & 0xC0) != 0x80) return At(i, "bad UTF-8 continuation");
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return At(i, "overlong UTF-8");
    if (cp >= 0x80 && cp <= 0x9F) return At(i, "C1 control code");
    if (!GlyphSet().count(cp)) return At(i, "code point not a code page 437 glyph");
    Put(m, cp);
    i += len;
  }
  m.bytes += n;
  return "";
}

// Expected colours come from PenOf with default Settings, the same that Present gives to Frame.
// Positions in the message count from 1: cell 165 is row 3, col 6.
std::string Compare(const Model& m, const host::Cell* cells) {
  term_output::Settings s;
  for (int i = 0; i < host::kScreenCells; ++i) {
    const host::Cell& c = cells[i];
    term_output::Pen p = term_output::PenOf(c.attr, s);
    char32_t want = term_cp437::ToUnicode(c.ch);
    const ModelCell& got = m.cells[i];
    // A blank shows only its background (and blink): its foreground is invisible.
    // The renderer takes the terminal's own background, after a reset, for black.
    bool blank = want == U' ' && got.cp == U' ';
    // Only a blank may pass -1 off as 0. A visible glyph on the default background still has to
    // match the pen exactly.
    int8_t bg = blank && got.bg < 0 ? 0 : got.bg;
    if (got.cp != want || (!blank && got.fg != p.fg) || bg != p.bg || got.blink != p.blink) {
      char buf[160];
      std::snprintf(buf, sizeof buf,
                    "row %d col %d: shows U+%04X fg %d bg %d blink %d, video %02X attr %02X",
                    i / kCols + 1, i % kCols + 1, static_cast<unsigned>(got.cp), got.fg, got.bg,
                    got.blink, c.ch, c.attr);
      return buf;
    }
  }
  return "";
}

// ---------------------------------------------------------------------------------------------

Script& Script::Get() {
  // Never deleted, so the callbacks can still reach it while static objects are destroyed at exit.
  static Script* s = new Script();
  return *s;
}

namespace {

void Present() {
  Script& s = Script::Get();
  term_output::Cursor cur;
  cur.col = host::CursorCol();
  cur.row = host::CursorRow();
  cur.start = host::CursorStart();
  cur.end = host::CursorEnd();
  term_output::Settings settings;
  std::string frame = term_output::Frame(s.shown, host::VideoCells(), cur, settings, 25, 80);
  if (frame.empty()) return;
  ++s.frames;
  std::string e = Apply(s.model, frame);
  if (e.empty()) e = Compare(s.model, host::VideoCells());
  if (e.empty()) return;
  if (s.faults.size() < 20) s.faults.push_back("frame " + std::to_string(s.frames) + ": " + e);
  term_output::Forget(s.shown);  // the next frame repaints all: one fault is reported once
  // The model restarts blank together with the forgotten frame; resetting one alone would make the
  // next frame's changes land on a screen it was not made for.
  s.model = Model();
}

// Delivers the next step, or throws when the script has run out and the program waits on.
void Pump(int timeout_ms) {
  Script& s = Script::Get();
  if (!s.steps.empty()) {
    Present();
    // Saved before the step runs, so at_key[i] is the screen that step i met.
    s.at_key.push_back(ScreenNow());
    Step st = s.steps.front();
    // Removed before it runs, so an action that waits for input itself gets the next step, not
    // this one again.
    s.steps.pop_front();
    s.idle = 0;
    if (st.action)
      st.action();
    else
      host::PushKeyStroke(st.key);
    return;
  }
  // A wait of 0 ms counts as 1, so a program that polls without waiting still uses up the idle
  // limit; a wait without limit counts as 60000 and throws at once.
  uint64_t step = timeout_ms < 0 ? 60000 : static_cast<uint64_t>(timeout_ms > 0 ? timeout_ms : 1);
  s.now += step;
  s.idle += step;
  // Waits of 50 ms throw on call 2401, when idle reaches 120050.
  if (timeout_ms < 0 || s.idle > 120000) throw headless::ScriptExhausted{};
}

}  // namespace

void Install() {
  Script& s = Script::Get();
  s.steps.clear();
  s.now = 0;
  s.idle = 0;
  term_output::Forget(s.shown);
  s.model = Model();
  s.faults.clear();
  s.frames = 0;
  s.at_key.clear();
  s.shut = false;
  host::Backend b;
  b.present = Present;
  b.pump = Pump;
  b.now_ms = [] { return Script::Get().now; };
  b.sleep = [](uint32_t ms) { Script::Get().now += ms; };
  b.tone = [](uint16_t) {};
  b.shutdown = [] {
    Script& sc = Script::Get();
    // Printed once however often shutdown runs; under Forked it lands in Run::err, where a test
    // can look for it.
    if (!sc.shut) std::fputs("[terminal restored]\n", stderr);
    sc.shut = true;
  };
  b.keep_screen_on_exit = [](bool) {};
  b.colour = true;
  b.mouse = false;
  host::InstallBackend(std::move(b));
}

void Key(uint8_t ch, uint8_t scan) {
  Script::Get().steps.push_back(Step{host::KeyStroke{ch, scan, 0}, {}});
}

void Type(std::string_view text) {
  // Each character goes unchanged with scan code 0, so a line feed in text is byte 10, not Enter.
  for (char c : text) Key(static_cast<uint8_t>(c));
}

void Enter() {
  Key(13, 0x1C);
}

void Esc() {
  Key(27, 0x01);
}

void Do(std::function<void()> action) {
  Script::Get().steps.push_back(Step{{}, std::move(action)});
}

void StartProgram() {
  console::Start();
  dosfile::Start();
}

std::vector<host::Cell> ScreenNow() {
  return std::vector<host::Cell>(host::VideoCells(), host::VideoCells() + host::kScreenCells);
}

std::string RowText(const std::vector<host::Cell>& s, int row) {
  std::string t;
  // row must be 1 to kRows, which is not checked. The bytes stay in code page 437 and the
  // attributes are dropped.
  for (int c = 0; c < kCols; ++c) t += static_cast<char>(s[(row - 1) * kCols + c].ch);
  return t;
}

// ---------------------------------------------------------------------------------------------

namespace {

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

Run Forked(const std::function<int()>& body, int timeout_ms) {
  Run run;
  int err[2], out[2];
  if (pipe(err) != 0) return run;
  if (pipe(out) != 0) {
    close(err[0]);
    close(err[1]);
    return run;
  }
  // Buffered output would be copied into the child by fork and written twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    dup2(out[1], 1);
    close(err[0]);
    close(out[0]);
    int code = 96;
    try {
      code = body();
    } catch (const headless::ScriptExhausted& e) {
      std::fprintf(stderr, "[script exhausted]\n%s\n", e.screen.c_str());
      code = 97;
    } catch (...) {
      std::fputs("[exception]\n", stderr);
      code = 98;
    }
    std::fflush(nullptr);
    // _exit skips static destructors and atexit handlers, which belong to the parent's test run.
    _exit(code);
  }
  close(err[1]);
  close(out[1]);
  // Non-blocking reads let the loop empty both pipes and still watch the clock; a full pipe would
  // otherwise stall the child.
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  const int64_t end = NowMs() + timeout_ms;
  int status = 0;
  bool reaped = false;
  for (;;) {
    char buf[4096];
    for (;;) {
      ssize_t k = read(err[0], buf, sizeof buf);
      if (k <= 0) break;
      run.err.append(buf, static_cast<size_t>(k));
    }
    for (;;) {
      ssize_t k = read(out[0], buf, sizeof buf);
      if (k <= 0) break;
      run.out.append(buf, static_cast<size_t>(k));
    }
    if (reaped) break;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      reaped = true;  // one more round of reading takes what is left in the pipes
      continue;
    }
    if (NowMs() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(err[0]);
      close(out[0]);
      // code stays at -1000, and the output read until now is returned with it.
      return run;  // not finished
    }
    pollfd p[2] = {{err[0], POLLIN, 0}, {out[0], POLLIN, 0}};
    poll(p, 2, 5);
  }
  close(err[0]);
  close(out[0]);
  run.finished = true;
  // Exit code 3 gives 3; death by signal 11 gives -11.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

int RuntimeErrorNumber(const std::string& text) {
  size_t at = text.find("Runtime error ");
  if (at == std::string::npos) return -1;
  // 14 is the length of the searched text. "Runtime error 103" gives 103, and no digits after it
  // give 0.
  return std::atoi(text.c_str() + at + 14);
}

std::string Slurp(const std::filesystem::path& p) {
  std::error_code ec;
  // The error_code overload does not throw. A missing path, a directory and an empty file all come
  // back as an empty string.
  if (!std::filesystem::is_regular_file(p, ec)) return "";
  std::ifstream in(p, std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace rig
