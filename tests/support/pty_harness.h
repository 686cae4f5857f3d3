// A pseudo-terminal with a program on it, for tests of the terminal back end (bounded waits only).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

namespace pty_harness {

// One run: our side of the terminal, the process under test and its session leader.
struct Child {
  int master = -1;          // the terminal as its user sees it: output to read, keys to type
  pid_t pid = -1;           // the process running the body
  pid_t leader = -1;        // the session leader (a stand-in shell) that reports on pid
  int reports = -1;         // pipe from the leader
  std::string output;       // everything read from master so far
  bool master_eof = false;  // nothing more to read: every process on the terminal is gone
  termios modes{};          // the terminal's settings at the leader's last report
  bool stopped = false;
  bool exited = false;
  int status = 0;  // wait status once exited
};

// Starts body in a new session on a new pseudo-terminal of rows x cols, as the foreground job
// under a session leader, as a shell would run it (so that stop signals stop it). body's result
// is its exit code; it may also exit on its own. Returns false when no terminal could be made.
bool Spawn(Child& c, const std::function<int()>& body, int rows = 25, int cols = 80);

// Reads output until needle appears at or after offset `from`, at most timeout_ms.
bool WaitFor(Child& c, std::string_view needle, int timeout_ms, size_t from = 0);

// Types bytes on the terminal.
void Type(Child& c, std::string_view bytes);

// Waits until the process has stopped (stop = true) or continued, reading output meanwhile.
bool WaitStopped(Child& c, bool stop, int timeout_ms);

// Waits for the process to end, reading output meanwhile unless read_output is false (a
// terminal whose reader has stalled); c.status is its wait status.
bool WaitExit(Child& c, int timeout_ms, bool read_output = true);

// Kills whatever is left and closes the descriptors.
void Finish(Child& c);

}  // namespace pty_harness
