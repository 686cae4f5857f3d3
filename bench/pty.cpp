// The pty harness: forkpty, a screen model (libvterm) fed with the output, bounded waits.
#include "bench/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/term_cp437.h"

namespace pty {

// Runs a program on an 80 by 25 pseudo-terminal and feeds its output to a libvterm screen, so that
// callers can wait for a picture and time it. Spawn fills a Proc, ReadSome alone takes output from
// the pty, and the waiting functions call it until a deadline on the monotonic clock. Reap or Stop
// ends the run, closing the pty and freeing the screen model. The figures read from /proc have to
// be fetched before that, while the process still exists.
uint64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

bool Spawn(Proc& p, const std::vector<std::string>& argv, const std::string& dir,
           const std::vector<std::string>& env, std::string& error) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  p = Proc();
  p.vt = vterm_new(25, 80);
  vterm_set_utf8(p.vt, 1);
  p.screen = vterm_obtain_screen(p.vt);
  vterm_screen_enable_altscreen(p.screen, 1);
  vterm_screen_reset(p.screen, 1);
  std::vector<char*> args;
  // The pointers refer to the caller's strings, which the child still has in its copy of memory
  // after the fork. execv needs the closing null.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Taken before the fork, so that times measured from here include creating and loading the
  // program.
  p.started_ns = NowNs();
  pid_t pid = forkpty(&p.master, nullptr, nullptr, &ws);
  if (pid < 0) {
    error = std::string("forkpty: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The child leaves with _exit, so that it does not flush the parent's copied stdio buffers or
    // run its exit handlers.
    if (chdir(dir.c_str()) != 0) _exit(126);
    // Removes inherited settings that could change the run. The entries of env come afterwards and
    // may set them, or TERM, again.
    for (const char* v : {"COLORTERM", "NO_COLOR", "TOLVANIK_MONO", "TOLVANIK_BLINK",
                          "TOLVANIK_CP437", "TOLVANIK_NOMOUSE", "TOLVANIK_SILENT",
                          "TOLVANIK_ESC_MS", "TOLVANIK_REP", "LINES", "COLUMNS"})
      unsetenv(v);
    setenv("TERM", "xterm-256color", 1);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    // Does no PATH search, so argv[0] must be a path. It returns only on failure, and the child
    // then ends with 127.
    execv(args[0], args.data());
    _exit(127);
  }
  p.pid = pid;
  fcntl(p.master, F_SETFL, O_NONBLOCK);
  return true;
}

// Returns 0 on a timeout as well as at the end of output; p.eof tells them apart.
size_t ReadSome(Proc& p, int timeout_ms) {
  if (p.eof) return 0;
  pollfd pfd{p.master, POLLIN, 0};
  if (poll(&pfd, 1, timeout_ms) <= 0) return 0;
  char buf[65536];
  ssize_t n = read(p.master, buf, sizeof buf);
  // Taken before the bytes are parsed, so that the model's own work does not count in the measured
  // time.
  uint64_t at = NowNs();
  if (n <= 0) {
    // Linux reports EIO on the master once the program's side is closed, so an error other than
    // EAGAIN also means the end.
    if (n == 0 || errno != EAGAIN) p.eof = true;
    return 0;
  }
  p.last_read_ns = at;
  p.bytes_read += static_cast<size_t>(n);
  vterm_input_write(p.vt, buf, static_cast<size_t>(n));
  // Answer what a terminal answers (device attributes, cursor reports).
  char reply[1024];
  size_t r;
  while ((r = vterm_output_read(p.vt, reply, sizeof reply)) > 0)
    if (write(p.master, reply, r) < 0) break;
  return static_cast<size_t>(n);
}

// Compares characters only, not colours. want must hold at least 2000 code page 437 bytes, row by
// row: row 2, column 5 is byte 165.
bool ScreenIs(Proc& p, const std::string& want) {
  VTermPos pos;
  VTermScreenCell cell;
  for (pos.row = 0; pos.row < 25; ++pos.row)
    for (pos.col = 0; pos.col < 80; ++pos.col) {
      vterm_screen_get_cell(p.screen, pos, &cell);
      char32_t have = cell.chars[0] ? cell.chars[0] : U' ';
      auto ch = static_cast<uint8_t>(want[static_cast<size_t>(pos.row * 80 + pos.col)]);
      if (have != term_cp437::ToUnicode(ch)) return false;
    }
  return true;
}

// Gives one byte per cell without line breaks, so row r starts at offset 80 * r and a search can
// match across a row's end.
std::string ScreenText(Proc& p) {
  std::string out;
  out.reserve(25 * 80);
  VTermPos pos;
  VTermScreenCell cell;
  for (pos.row = 0; pos.row < 25; ++pos.row)
    for (pos.col = 0; pos.col < 80; ++pos.col) {
      vterm_screen_get_cell(p.screen, pos, &cell);
      uint32_t ch = cell.chars[0] ? cell.chars[0] : ' ';
      out += ch < 128 ? static_cast<char>(ch) : '?';
    }
  return out;
}

bool WaitForText(Proc& p, const std::string& text, int timeout_ms) {
  uint64_t deadline = NowNs() + static_cast<uint64_t>(timeout_ms) * 1000000ull;
  // The text may already be there, in which case no further output need come.
  if (ScreenText(p).find(text) != std::string::npos) return true;
  for (;;) {
    uint64_t now = NowNs();
    if (now >= deadline || p.eof) return false;
    // Rounds up, so that a rest of 0.4 ms waits 1 ms instead of spinning with a timeout of 0.
    int left = static_cast<int>((deadline - now) / 1000000ull) + 1;
    if (ReadSome(p, left) > 0 && ScreenText(p).find(text) != std::string::npos) return true;
  }
}

// Unlike WaitForText it does not test the screen before reading: only a match after new output
// counts. end_ns is the time of the read that completed the picture, and is left alone on failure.
bool WaitFor(Proc& p, const std::string& want, int timeout_ms, uint64_t& end_ns) {
  uint64_t deadline = NowNs() + static_cast<uint64_t>(timeout_ms) * 1000000ull;
  for (;;) {
    uint64_t now = NowNs();
    if (now >= deadline || p.eof) return false;
    int left = static_cast<int>((deadline - now) / 1000000ull) + 1;
    if (ReadSome(p, left) > 0 && ScreenIs(p, want)) {
      end_ns = p.last_read_ns;
      return true;
    }
  }
}

bool WaitEof(Proc& p, int timeout_ms) {
  uint64_t deadline = NowNs() + static_cast<uint64_t>(timeout_ms) * 1000000ull;
  while (!p.eof) {
    uint64_t now = NowNs();
    if (now >= deadline) return false;
    ReadSome(p, static_cast<int>((deadline - now) / 1000000ull) + 1);
  }
  return true;
}

bool Send(Proc& p, const std::string& bytes) {
  // The master does not block, so a write may be cut short; that counts as failure.
  return write(p.master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The program's name stands in parentheses and may itself hold spaces or parentheses, so the
  // fields are counted from the last one.
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(all.substr(close + 2));
  std::string field;
  // After the name: state (3), ..., utime (14), stime (15).
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  // Clock ticks to seconds: 250 ticks at 100 per second give 2.5.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

// The process's threads: /proc/PID/task/TID for each (the process alone when they cannot be
// listed).
std::vector<std::string> TaskDirs(pid_t pid) {
  std::string base = "/proc/" + std::to_string(pid);
  std::vector<std::string> dirs;
  std::error_code ec;
  // With ec, a directory that cannot be opened gives an empty range instead of an exception, which
  // leads to the fallback below.
  for (const auto& e : std::filesystem::directory_iterator(base + "/task", ec))
    dirs.push_back(e.path().string());
  if (dirs.empty()) dirs.push_back(base);
  return dirs;
}

}  // namespace

double SchedSeconds(pid_t pid) {
  unsigned long long total = 0;
  bool any = false;
  for (const std::string& dir : TaskDirs(pid)) {
    std::ifstream f(dir + "/schedstat");
    unsigned long long ns = 0;
    // The first number is the time spent on the CPU in nanoseconds. A thread that has ended is no
    // longer listed, so its share is missing.
    if (f >> ns) total += ns, any = true;
  }
  return any ? static_cast<double>(total) / 1e9 : -1;
}

long VoluntarySwitches(pid_t pid) {
  long total = 0;
  bool any = false;
  for (const std::string& dir : TaskDirs(pid)) {
    std::ifstream f(dir + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        // 24 is the length of the label. The match is at the line's start, so the nonvoluntary
        // line is not counted.
        total += std::strtol(line.c_str() + 24, nullptr, 10);
        any = true;
      }
  }
  return any ? total : -1;
}

long PeakKiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

namespace {

void Close(Proc& p) {
  if (p.master >= 0) close(p.master);
  p.master = -1;
  // Frees the screen along with the terminal, so p.screen is only cleared.
  if (p.vt) vterm_free(p.vt);
  p.vt = nullptr;
  p.screen = nullptr;
}

// Returns the peak memory in KiB, or -2 when the process was not collected in time or the wait
// failed.
long ReapWithin(Proc& p, int timeout_ms) {
  uint64_t deadline = NowNs() + static_cast<uint64_t>(timeout_ms) * 1000000ull;
  for (;;) {
    int status;
    rusage ru{};
    pid_t r = wait4(p.pid, &status, WNOHANG, &ru);
    if (r == p.pid) {
      // The system may reuse the number once the process is collected, so it must not be signalled
      // later.
      p.pid = -1;
      return ru.ru_maxrss;
    }
    if (r < 0 || NowNs() >= deadline) return -2;
    // Keep the pty drained so that the program is never stuck writing.
    ReadSome(p, 2);
  }
}

}  // namespace

long Reap(Proc& p, int timeout_ms) {
  long kib = ReapWithin(p, timeout_ms);
  // A program that overstays is ended by Stop, which also closes p.
  if (kib == -2) return Stop(p);
  Close(p);
  return kib;
}

long Stop(Proc& p) {
  long kib = -1;
  // kill with -1 would signal every process it may reach, so a collected process must not get
  // there.
  if (p.pid > 0) {
    kill(p.pid, SIGTERM);
    kib = ReapWithin(p, 2000);
    // SIGTERM gets two seconds to work before SIGKILL, which cannot be caught.
    if (kib == -2 && p.pid > 0) {
      kill(p.pid, SIGKILL);
      kib = ReapWithin(p, 2000);
    }
    if (kib == -2) kib = -1;
  }
  Close(p);
  return kib;
}

}  // namespace pty
