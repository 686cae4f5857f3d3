// The pty harness: runs a program on a pseudo-terminal of 80 x 25 and watches its screen.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace pty {

// Monotonic nanoseconds.
uint64_t NowNs();

struct Proc {
  pid_t pid = -1;
  int master = -1;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  uint64_t started_ns = 0;    // just before the fork
  uint64_t last_read_ns = 0;  // arrival of the latest output
  size_t bytes_read = 0;
  bool eof = false;
};

// Starts argv[0] in dir on a new pty with TERM=xterm-256color and the extra NAME=VALUE
// settings (the caller's TOLVANIK_* and colour settings are dropped). False on failure.
bool Spawn(Proc& p, const std::vector<std::string>& argv, const std::string& dir,
           const std::vector<std::string>& env, std::string& error);

// Reads what the program wrote, waiting at most timeout_ms for the first byte; answers the
// terminal queries the screen model answers. Returns the bytes read (0 on time-out or end).
size_t ReadSome(Proc& p, int timeout_ms);

// True when the screen's characters are those of want (code page 437, row after row).
bool ScreenIs(Proc& p, const std::string& want);

// The screen's characters, row after row, 80 a row: ASCII as it is, any other character '?'.
std::string ScreenText(Proc& p);
// Reads until the screen contains text somewhere; false when it did not within timeout_ms.
bool WaitForText(Proc& p, const std::string& text, int timeout_ms);

// Reads until the screen shows want; end_ns is the arrival of the read that completed it.
// False when it did not within timeout_ms.
bool WaitFor(Proc& p, const std::string& want, int timeout_ms, uint64_t& end_ns);

// Reads until the program ends its output (end of file) or timeout_ms passes.
bool WaitEof(Proc& p, int timeout_ms);

// Writes bytes to the program's input.
bool Send(Proc& p, const std::string& bytes);

// CPU time (user + system) of the process from /proc/PID/stat, in seconds; -1 on failure.
double CpuSeconds(pid_t pid);
// Time on a CPU from /proc/PID/task/*/schedstat (nanosecond resolution), every thread, in
// seconds; -1 on failure.
double SchedSeconds(pid_t pid);
// Voluntary context switches of the process's threads (their wake-ups from a wait); -1 on
// failure.
long VoluntarySwitches(pid_t pid);
// Peak resident memory (VmHWM) from /proc/PID/status in KiB; -1 on failure.
long PeakKiB(pid_t pid);

// Ends the program (SIGTERM, then SIGKILL after a bounded wait) and reaps it. Returns its
// peak resident memory from the kernel's account (KiB), or -1.
long Stop(Proc& p);
// Reaps a program that ends by itself within timeout_ms; returns its peak resident KiB or -1.
long Reap(Proc& p, int timeout_ms);

}  // namespace pty
