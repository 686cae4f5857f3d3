// The terminal session: descriptors, raw mode, screen modes, signals and the host back end.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/environment.h"
#include "platform/host.h"
#include "platform/posix_calls.h"
#include "platform/term_cp437.h"
#include "platform/term_glyphs.h"
#include "platform/term_input.h"
#include "platform/term_output.h"
#include "platform/terminfo.h"

namespace terminal {
namespace {

// The signals that end the program through the pump, and those that end it at once.
constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kControlSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
// Besides the faults, every signal whose default action ends the process (and that nothing of
// ours uses; the real-time ones are added at run time): it still ends the process, but not
// with the terminal left raw.
constexpr int kFatalSignals[] = {
    SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGTRAP, SIGSYS, SIGXCPU,
    SIGXFSZ,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The fatal-signal handler's own stack, so that a stack overflow can still restore the terminal.
constexpr size_t kAltStackBytes = 64 * 1024;

// Mouse reports still under way when reporting is switched off: read and dropped at exit
// until the line has been quiet this long, but never longer than the cap.
constexpr int kDrainQuietMs = 25;
constexpr int kDrainCapMs = 150;
// A terminal that takes no output for this long at shutdown has stopped reading.
constexpr int kStalledMs = 100;
// Writes at shutdown give up after this long (a terminal that takes nothing any more).
constexpr int kShutdownWriteMs = 500;

enum ModeBits : uint32_t {
  kAltScreen = 1,
  kNoAutowrap = 2,
  kMouseClicks = 4,   // 1000
  kMouseDrags = 8,    // 1002
  kMouseSgr = 16,     // 1006
  kCursorShape = 32,  // DECSCUSR was used: the terminal's default shape is put back
  kLineDrawing = 64,  // glyphs may leave the line-drawing set on: it is switched off
};

struct Session {
  bool active = false;
  bool own_fd = false;
  int in = -1, out = -1;
  bool have_termios = false;
  termios saved{}, raw{};
  uint32_t modes = 0;
  term_output::Settings out_settings;
  term_output::GlyphSet glyphs;  // in a locale's set that is neither UTF-8 nor code page 437
  term_output::Shown shown;
  term_input::Decoder decoder;
  int rows = 0, cols = 0;
  bool keep_screen = false;
  bool silent = false;
  bool beeping = false;
  bool dead = false;        // input ended or the terminal failed: exit at the next pump
  bool backlogged = false;  // the last frame was cut short: the terminal had stopped reading
  bool handlers = false;
  timespec epoch{};
  struct sigaction old_actions[NSIG];  // by signal number, while our handlers are in place
  std::vector<term_input::Event> events;
};

Session& S() {
  // Never destroyed: the exit handler may still need it after static destructors ran.
  static Session* s = new Session();
  return *s;
}

// State the signal handlers read. The restore string has two buffers so that it can be rebuilt
// while a fatal signal could look at it: the handler reads the one g_restore_index names.
volatile sig_atomic_t g_armed = 0;  // the terminal is set up: a fatal signal must restore it
volatile sig_atomic_t g_restore_index = 0;
char g_restore[2][256];
size_t g_restore_len[2] = {0, 0};
int g_in = -1, g_out = -1;
bool g_have_termios = false;
termios g_saved{};
int g_pipe[2] = {-1, -1};

void OnSignal(int sig) {
  int saved_errno = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  if (g_pipe[1] >= 0) {
    ssize_t n = write(g_pipe[1], &b, 1);
    (void)n;
  }
  errno = saved_errno;
}

void OnFatal(int sig) {
  if (g_armed) {
    g_armed = 0;
    int i = g_restore_index;
    ssize_t n = write(g_out, g_restore[i], g_restore_len[i]);
    if (n < static_cast<ssize_t>(g_restore_len[i]) && g_have_termios) {
      // Frames a stalled terminal never took keep the restore out: they go instead.
      tcflush(g_out, TCOFLUSH);
      n = write(g_out, g_restore[i], g_restore_len[i]);
    }
    (void)n;
    if (g_have_termios) tcsetattr(g_in, TCSANOW, &g_saved);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

uint64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  const timespec& e = S().epoch;
  int64_t ms = (t.tv_sec - e.tv_sec) * 1000 + (t.tv_nsec - e.tv_nsec) / 1000000;
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

void SleepMs(int ms) {
  if (ms <= 0) return;
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Writes all of data: short writes and EINTR are resumed; a full non-blocking descriptor is
// waited for (at most timeout_ms; -1 without limit). With yield_to_signals a wait also ends
// (false) when a signal has come, so that a stalled terminal cannot hold off a termination
// signal. A failed terminal marks the session dead.
bool WriteAll(std::string_view data, int timeout_ms, bool yield_to_signals = false) {
  Session& s = S();
  if (s.out < 0) return false;
  uint64_t start = NowMs();
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(s.out, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int wait = -1;
      if (timeout_ms >= 0) {
        int64_t left = static_cast<int64_t>(start) + timeout_ms - static_cast<int64_t>(NowMs());
        if (left <= 0) return false;
        wait = static_cast<int>(left);
      }
      pollfd p[2] = {{s.out, POLLOUT, 0}, {yield_to_signals ? g_pipe[0] : -1, POLLIN, 0}};
      if (poll(p, 2, wait) < 0 && errno != EINTR) return false;
      if (p[1].revents & POLLIN) return false;
      continue;
    }
    s.dead = true;
    return false;
  }
  return true;
}

std::string EnterString(uint32_t modes) {
  std::string e;
  if (modes & kAltScreen) e += "\x1b[?1049h";
  if (modes & kNoAutowrap) e += "\x1b[?7l";
  // One sequence per mode: some terminals ignore a combined one.
  if (modes & kMouseClicks) e += "\x1b[?1000h";
  if (modes & kMouseDrags) e += "\x1b[?1002h";
  if (modes & kMouseSgr) e += "\x1b[?1006h";
  return e;
}

std::string RestoreString(uint32_t modes) {
  // Mouse reporting goes first, so that reports stop as early as possible.
  std::string r = "\x1b[?2026l\x1b[0m";
  if (modes & kMouseSgr) r += "\x1b[?1006l";
  if (modes & kMouseDrags) r += "\x1b[?1002l";
  if (modes & kMouseClicks) r += "\x1b[?1000l";
  if (modes & kNoAutowrap) r += "\x1b[?7h";
  if (modes & kCursorShape) r += "\x1b[0 q";
  if (modes & kLineDrawing) r += S().glyphs.line_off;
  r += "\x1b[?25h";
  if (modes & kAltScreen) r += "\x1b[?1049l";
  return r;
}

// Precomputes the restore string for the fatal-signal handler.
void ArmRestore() {
  std::string r = RestoreString(S().modes);
  int next = 1 - g_restore_index;
  size_t n = r.size() < sizeof g_restore[0] ? r.size() : sizeof g_restore[0];
  std::memcpy(g_restore[next], r.data(), n);
  g_restore_len[next] = n;
  // The buffer is complete before a handler can find it named.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_restore_index = next;
}

void QuerySize() {
  Session& s = S();
  winsize ws{};
  if (ioctl(s.out, TIOCGWINSZ, &ws) == 0 || ioctl(s.in, TIOCGWINSZ, &ws) == 0) {
    s.rows = ws.ws_row;
    s.cols = ws.ws_col;
  } else {
    s.rows = s.cols = 0;  // unknown: taken as 80 x 25
  }
}

void Present() {
  Session& s = S();
  if (!s.active || s.dead) return;
  term_output::Cursor c;
  c.col = host::CursorCol();
  c.row = host::CursorRow();
  c.start = host::CursorStart();
  c.end = host::CursorEnd();
  const host::Cell* cells = host::VideoCells();
  if (!term_output::Changed(s.shown, cells, c, s.rows, s.cols)) return;
  std::string frame = term_output::Frame(s.shown, cells, c, s.out_settings, s.rows, s.cols);
  if (s.shown.shape > 0 && !(s.modes & kCursorShape)) {
    s.modes |= kCursorShape;
    ArmRestore();
  }
  // A frame cut short (a signal came while the terminal took nothing) is repainted in full.
  s.backlogged = !WriteAll(frame, -1, true);
  if (s.backlogged) term_output::Forget(s.shown);
}

// Switches the terminal into the program's modes (raw input, alternate screen, mouse).
void Enter() {
  Session& s = S();
  if (s.have_termios) tcsetattr(s.in, TCSADRAIN, &s.raw);
  WriteAll(EnterString(s.modes) + (s.out_settings.glyphs ? s.glyphs.line_enable : ""), -1);
  QuerySize();
  term_output::Forget(s.shown);
  g_armed = 1;
}

// Reads and drops what the terminal still sends (late mouse reports), briefly.
void Drain() {
  Session& s = S();
  uint64_t start = NowMs();
  uint64_t quiet_until = start + kDrainQuietMs;
  char buf[512];
  for (;;) {
    uint64_t now = NowMs();
    if (now >= quiet_until || now >= start + kDrainCapMs) break;
    pollfd p{s.in, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(quiet_until - now));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (!(p.revents & POLLIN)) break;
    ssize_t n = read(s.in, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    quiet_until = NowMs() + kDrainQuietMs;
  }
  if (s.have_termios) tcflush(s.in, TCIFLUSH);
}

// Undoes Enter(): the modes, then the saved terminal settings.
void Leave(bool drain, const std::string& after) {
  Session& s = S();
  g_armed = 0;
  // A terminal that has stopped reading (a stalled connection) would get the queued frames
  // first, or, with its queue full, no restore at all: those frames only showed the alternate
  // screen being left, so they go.
  const std::string restore = RestoreString(s.modes) + after;
  if (s.backlogged && s.have_termios) tcflush(s.out, TCOFLUSH);
  if (!WriteAll(restore, kStalledMs) && s.have_termios && !s.dead) {
    tcflush(s.out, TCOFLUSH);
    WriteAll(restore, kShutdownWriteMs);
  }
  s.backlogged = false;
  if (drain && !s.dead) Drain();
  if (s.have_termios) tcsetattr(s.in, TCSANOW, &s.saved);
}

// Every signal that ends the process at once through OnFatal.
std::vector<int> FatalSignals() {
  std::vector<int> v(std::begin(kFatalSignals), std::end(kFatalSignals));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) v.push_back(sig);
  return v;
}

void InstallHandlers() {
  Session& s = S();
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  // Restarted system calls: a file write under way when a signal comes finishes undisturbed.
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = OnSignal;
  for (int sig : kTerminateSignals) sigaction(sig, &sa, &s.old_actions[sig]);
  for (int sig : kControlSignals) sigaction(sig, &sa, &s.old_actions[sig]);
  // An alternate stack of our own unless one is in place already (a sanitizer's).
  static char* alt_stack = nullptr;
  stack_t cur{};
  if (sigaltstack(nullptr, &cur) == 0 && (cur.ss_flags & SS_DISABLE)) {
    if (!alt_stack) alt_stack = new char[kAltStackBytes];
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = kAltStackBytes;
    sigaltstack(&ss, nullptr);
  }
  struct sigaction fa = {};
  sigemptyset(&fa.sa_mask);
  fa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  fa.sa_handler = OnFatal;
  for (int sig : FatalSignals()) sigaction(sig, &fa, &s.old_actions[sig]);
  // A write to a closed pipe fails with EPIPE instead of ending the process, so that a report
  // on a standard error nobody reads still ends with its exit code. Left so after the session:
  // that report comes after the terminal is given back.
  signal(SIGPIPE, SIG_IGN);
  s.handlers = true;
}

void RemoveHandlers() {
  Session& s = S();
  if (!s.handlers) return;
  for (int sig : kTerminateSignals) sigaction(sig, &s.old_actions[sig], nullptr);
  for (int sig : kControlSignals) sigaction(sig, &s.old_actions[sig], nullptr);
  for (int sig : FatalSignals()) sigaction(sig, &s.old_actions[sig], nullptr);
  s.handlers = false;
}

void Shutdown() {
  Session& s = S();
  if (!s.active) return;
  s.active = false;
  std::string after;
  if (s.keep_screen)
    after = term_output::KeepScreenText(host::VideoCells(), s.out_settings) + "\x1b[0m";
  Leave(true, after);
  RemoveHandlers();
  if (s.own_fd) close(s.in);
  s.in = s.out = g_in = g_out = -1;
}

[[noreturn]] void Exit(int code) {
  Shutdown();
  std::exit(code);
}

// Restores the terminal, stops the process as the shell asked, and takes the terminal back when
// the process continues.
void Suspend() {
  Leave(true, "");  // drained too: late mouse reports must not land in the shell
  struct sigaction dfl = {};
  struct sigaction ours = {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);  // stops here; an orphaned process group does not stop and goes on at once
  sigaction(SIGTSTP, &ours, nullptr);
}

// Bytes waiting in the self-pipe, as the set of signals that came.
struct Pending {
  int terminate = 0;
  bool suspend = false, resume = false, resize = false;
};

void ReadSignals(Pending& p) {
  unsigned char buf[64];
  for (;;) {
    ssize_t n = read(g_pipe[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      int sig = buf[i];
      if (sig == SIGTSTP)
        p.suspend = true;
      else if (sig == SIGCONT)
        p.resume = true;
      else if (sig == SIGWINCH)
        p.resize = true;
      else if (!p.terminate)
        p.terminate = sig;
    }
  }
}

void HandleSignals() {
  Pending p;
  ReadSignals(p);
  if (p.terminate) Exit(kExitSignalBase + p.terminate);
  if (p.suspend) {
    Suspend();
    ReadSignals(p);  // the SIGCONT that woke us, and whatever came meanwhile
    if (p.terminate) Exit(kExitSignalBase + p.terminate);
    p.resume = true;
  }
  if (p.resume) {
    Enter();
    Present();
  } else if (p.resize) {
    // Whatever the new size, the terminal may have reflowed or cleared: repaint everything.
    QuerySize();
    term_output::Forget(S().shown);
    Present();
  }
}

constexpr uint8_t kCtrlC = 3;

// True while the terminal is known to be too small for the screen (the size notice is up).
bool ScreenHidden(const Session& s) {
  return term_output::TooSmall(s.rows, s.cols);
}

// While the size notice hides the screen, keys and clicks are dropped: the operator cannot see
// what they would do to live data. Ctrl+C, which the notice offers, ends the program as SIGINT
// would. Mouse reports still arrive as released buttons, so that no button stays held in a
// tracking loop. A 24-row terminal shows the screen from the row the renderer put at its top:
// the mouse's rows count from there.
void Deliver() {
  Session& s = S();
  const bool hidden = ScreenHidden(s);
  for (const term_input::Event& e : s.events) {
    if (e.kind == term_input::Event::kKey) {
      if (hidden && e.key.ch == kCtrlC) Exit(kExitSignalBase + SIGINT);
      if (!hidden) host::PushKeyStroke(e.key);
    } else {
      const int row = e.row + s.shown.top;
      host::MouseReport(hidden ? 0 : e.buttons, e.col,
                        static_cast<uint8_t>(row > host::kScreenRows ? host::kScreenRows : row),
                        e.shift);
    }
  }
}

// Waits at most timeout_ms (-1: no limit) on the terminal, the signal pipe and, when it is not
// -1, extra_fd; decoded input goes to the host and signals are acted on (a termination ends the
// program). Returns true as soon as extra_fd is readable (or at its end); false when the time is
// up, or, with until_input, once some input has been delivered.
bool Wait(int timeout_ms, int extra_fd, bool until_input) {
  Session& s = S();
  const int64_t start = static_cast<int64_t>(NowMs());
  const int64_t until = timeout_ms < 0 ? -1 : start + timeout_ms;
  char buf[4096];
  for (;;) {
    if (s.dead) Exit(kExitTerminalLost);
    int64_t now = static_cast<int64_t>(NowMs());
    int64_t wake = until;
    int64_t due = term_input::Deadline(s.decoder);
    if (due >= 0 && (wake < 0 || due < wake)) wake = due;
    int wait = wake < 0 ? -1 : static_cast<int>(wake > now ? wake - now : 0);
    pollfd fds[3] = {{s.in, POLLIN, 0}, {g_pipe[0], POLLIN, 0}, {extra_fd, POLLIN, 0}};
    int r = poll(fds, extra_fd >= 0 ? 3 : 2, wait);
    if (r < 0 && errno != EINTR) Exit(kExitTerminalLost);
    if (r > 0 && (fds[1].revents & POLLIN)) {
      HandleSignals();
      if (!s.active) return false;
    }
    s.events.clear();
    bool read_any = false;
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      if (fds[0].revents & POLLNVAL) Exit(kExitTerminalLost);
      ssize_t n = read(s.in, buf, sizeof buf);
      if (n > 0) {
        read_any = true;
        term_input::Feed(s.decoder, std::string_view(buf, static_cast<size_t>(n)), NowMs(),
                         s.events);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        Exit(kExitTerminalLost);  // end of input, or the terminal is gone (EIO)
      }
    }
    if (!read_any) term_input::Expire(s.decoder, NowMs(), s.events);
    if (!s.events.empty()) {
      Deliver();
      if (until_input) return false;
    }
    if (r > 0 && extra_fd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
      return true;
    if (until >= 0 && static_cast<int64_t>(NowMs()) >= until) return false;
  }
}

// Reads input for at most timeout_ms (-1: until some arrives); decoded input goes to the host.
void Pump(int timeout_ms) {
  if (!S().active) {
    // After the shutdown there is nothing to read: wait without spinning.
    SleepMs(timeout_ms < 0 || timeout_ms > 100 ? 100 : timeout_ms);
    return;
  }
  Wait(timeout_ms, -1, true);
}

// Waits for fd or the time while the terminal and the signals are still watched.
void WaitReadable(int fd, int32_t timeout_ms) {
  if (S().active) {
    Wait(timeout_ms, fd, false);
    return;
  }
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, fd >= 0 ? 1 : 0, timeout_ms) < 0 && errno == EINTR) {
  }
}

void Sleep(uint32_t ms) {
  if (!S().active) {
    SleepMs(static_cast<int>(ms));
    return;
  }
  const uint64_t end = NowMs() + ms;
  Pump(0);
  for (uint64_t now = NowMs(); now < end; now = NowMs()) Pump(static_cast<int>(end - now));
}

void Tone(uint16_t hz) {
  Session& s = S();
  if (hz == 0) {
    s.beeping = false;
    return;
  }
  if (s.beeping) return;  // one bell per beep, however many tones it has
  s.beeping = true;
  if (s.active && !s.silent && !s.dead) WriteAll("\a", -1, true);
}

void ReadSettings(bool& mono, bool& mouse) {
  Session& s = S();
  std::string term = environment::Text("TERM");
  std::string colorterm = environment::Text("COLORTERM");
  mono = environment::Flag("TOLVANIK_MONO") || term == "dumb" || EndsWith(term, "-m") ||
         EndsWith(term, "-mono") || !environment::Text("NO_COLOR").empty();
  mouse = !environment::Flag("TOLVANIK_NOMOUSE");
  term_output::Settings o;
  o.mono = mono;
  o.truecolour = !mono && (colorterm == "truecolor" || colorterm == "24bit");
  o.blink_as_bright = environment::Text("TOLVANIK_BLINK") == "bright";
  o.cursor_shape = term != "linux";
  const terminfo::Caps caps = terminfo::Read(term, s.out);
  terminfo::ApplyTo(caps, environment::Flag("TOLVANIK_REP"), o);
  // The locale's character set: UTF-8 as it is, code page 437 as raw bytes, any other through
  // a glyph set of its own characters, the line-drawing set and look-alikes.
  const charset::Charset set = charset::Chosen();
  o.raw_cp437 = set.kind == charset::Kind::kCp437;
  const bool own_set =
      set.kind == charset::Kind::kSingleByte || set.kind == charset::Kind::kMultiByte;
  if (own_set) {
    s.glyphs = term_glyphs::Make(set, caps);
    o.glyphs = &s.glyphs;
  }
  s.out_settings = o;
  term_input::Settings i;
  std::string esc = environment::Text("TOLVANIK_ESC_MS");
  if (!esc.empty()) {
    int v = std::atoi(esc.c_str());
    if (v >= 5 && v <= 2000) i.esc_ms = v;
  }
  if (i.sequence_ms < i.esc_ms) i.sequence_ms = i.esc_ms;
  i.raw_cp437 = o.raw_cp437;
  i.single_byte = own_set;
  for (size_t b = 0; b < i.high.size(); ++b) {
    int ch = set.high[b] ? term_cp437::FromUnicode(set.high[b]) : -1;
    i.high[b] = ch > 0 ? static_cast<uint8_t>(ch) : 0;
  }
  i.c1_controls = set.c1_controls;
  i.keys = caps.keys;
  term_input::Reset(s.decoder, i);
  s.silent = environment::Flag("TOLVANIK_SILENT");
}

Failure g_start_failure = Failure::kNone;

// Notes why Start failed (err: the errno of the call that did) and returns false.
bool Failed(int err) {
  g_start_failure = err == EMFILE || err == ENFILE ? Failure::kNoDescriptors : Failure::kNoTerminal;
  return false;
}

}  // namespace

bool Active() {
  return S().active;
}

Failure StartFailure() {
  return g_start_failure;
}

bool Start(const Options& options) {
  Session& s = S();
  if (s.active) Shutdown();
  g_start_failure = Failure::kNone;
  int in = options.in_fd, out = options.out_fd;
  bool own = false;
  if (in < 0) {
    in = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return Failed(errno);
    own = true;
    out = in;
  } else if (out < 0) {
    out = in;
  }
  if (fcntl(in, F_GETFD) < 0 || fcntl(out, F_GETFD) < 0) {
    if (own) close(in);
    return Failed(EBADF);
  }
  if (g_pipe[0] < 0 && posixcalls::MakePipe(g_pipe) != 0) {
    int err = errno;
    if (own) close(in);
    return Failed(err);
  }
  // Signals of an earlier session must not end this one.
  Pending stale;
  ReadSignals(stale);

  // The Esc wait and the dialogs' ticks end when due, not a timer slack later.
  posixcalls::PreciseTimers();
  clock_gettime(CLOCK_MONOTONIC, &s.epoch);
  s.in = in;
  s.out = out;
  s.own_fd = own;
  s.dead = false;
  s.keep_screen = false;
  s.beeping = false;
  s.have_termios = tcgetattr(in, &s.saved) == 0;
  if (s.have_termios) {
    s.raw = s.saved;
    // Raw: every key arrives as typed, Ctrl+C, Ctrl+S and Ctrl+Z included, nothing echoes.
    s.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    s.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    s.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    s.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    s.raw.c_cflag |= CS8;
    s.raw.c_cc[VMIN] = 1;
    s.raw.c_cc[VTIME] = 0;
  }
  bool mono = false, mouse = true;
  ReadSettings(mono, mouse);
  s.modes = kAltScreen | kNoAutowrap;
  if (mouse) s.modes |= kMouseClicks | kMouseDrags | kMouseSgr;
  if (s.out_settings.glyphs && !s.glyphs.line_off.empty()) s.modes |= kLineDrawing;

  g_in = in;
  g_out = out;
  g_have_termios = s.have_termios;
  g_saved = s.saved;
  ArmRestore();
  if (options.install_signal_handlers) InstallHandlers();
  static bool at_exit = false;
  if (!at_exit) {
    at_exit = true;
    std::atexit([] { Shutdown(); });
  }
  s.active = true;
  Enter();

  host::Backend b;
  b.present = Present;
  b.pump = Pump;
  b.now_ms = NowMs;
  b.sleep = Sleep;
  b.tone = Tone;
  b.shutdown = Shutdown;
  b.keep_screen_on_exit = [](bool keep) { S().keep_screen = keep; };
  b.wait_readable = WaitReadable;
  b.colour = !mono;
  b.mouse = mouse;
  host::InstallBackend(std::move(b));
  return true;
}

}  // namespace terminal
