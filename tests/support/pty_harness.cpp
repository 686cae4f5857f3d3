// A pseudo-terminal with a program on it: a stand-in shell runs the body as its foreground job.
#include "tests/support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pty_harness {
namespace {

struct Report {
  char kind;  // 'P' pid, 'S' stopped, 'C' continued, 'X' exited (value: wait status)
  int value;
  termios modes;  // the terminal's settings as the job left them
};

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void Send(int fd, char kind, int value) {
  Report r{kind, value, {}};
  tcgetattr(STDIN_FILENO, &r.modes);
  ssize_t n = write(fd, &r, sizeof r);
  (void)n;
}

// The session leader: starts the job, hands it the terminal and reports on it until it ends.
[[noreturn]] void Leader(const std::function<int()>& body, int report_fd) {
  signal(SIGHUP, SIG_IGN);  // outlive the terminal, to report the job's end
  signal(SIGTTOU, SIG_IGN);
  pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGHUP, SIG_DFL);
    signal(SIGTTOU, SIG_DFL);
    close(report_fd);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);  // the fatal-signal tests leave no core files
    _exit(body());
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  Send(report_fd, 'P', job);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(job, &st, WUNTRACED | WCONTINUED);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) _exit(1);
    if (WIFSTOPPED(st)) {
      Send(report_fd, 'S', WSTOPSIG(st));
    } else if (WIFCONTINUED(st)) {
      Send(report_fd, 'C', 0);
    } else {
      Send(report_fd, 'X', st);
      _exit(0);
    }
  }
}

// Reads what is there from master and the reports, waiting at most wait_ms.
void PollOnce(Child& c, int wait_ms, bool read_output = true) {
  pollfd fds[2] = {{c.master_eof || !read_output ? -1 : c.master, POLLIN, 0},
                   {c.reports, POLLIN, 0}};
  int r = poll(fds, 2, wait_ms);
  if (r <= 0) return;
  if (!c.master_eof && read_output && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char buf[8192];
    ssize_t n = read(c.master, buf, sizeof buf);
    if (n > 0) {
      c.output.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      c.master_eof = true;  // the terminal's last user has gone
    }
  }
  if (c.reports >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
    Report rep;
    ssize_t n = read(c.reports, &rep, sizeof rep);
    if (n == static_cast<ssize_t>(sizeof rep)) {
      c.modes = rep.modes;
      if (rep.kind == 'P') c.pid = rep.value;
      if (rep.kind == 'S') c.stopped = true;
      if (rep.kind == 'C') c.stopped = false;
      if (rep.kind == 'X') {
        c.exited = true;
        c.status = rep.value;
      }
    } else if (n == 0) {
      close(c.reports);
      c.reports = -1;
    }
  }
}

template <typename Done>
bool Until(Child& c, int timeout_ms, Done done, bool read_output = true) {
  const int64_t end = NowMs() + timeout_ms;
  while (!done()) {
    int64_t left = end - NowMs();
    if (left <= 0) return false;
    if ((c.master < 0 || c.master_eof) && c.reports < 0) return done();
    PollOnce(c, static_cast<int>(left < 20 ? left : 20), read_output);
  }
  return true;
}

}  // namespace

bool Spawn(Child& c, const std::function<int()>& body, int rows, int cols) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return false;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  std::fflush(nullptr);  // nothing buffered may come out twice
  pid_t leader = forkpty(&master, nullptr, nullptr, &ws);
  if (leader < 0) {
    close(pipefd[0]);
    close(pipefd[1]);
    return false;
  }
  if (leader == 0) {
    close(pipefd[0]);
    // The same terminal whatever the caller's environment: a plain 16-colour xterm. A test that
    // wants a setting sets it in its body.
    setenv("TERM", "xterm", 1);
    for (const char* v : {"COLORTERM", "NO_COLOR", "TOLVANIK_CP437", "TOLVANIK_NOMOUSE",
                          "TOLVANIK_BLINK", "TOLVANIK_MONO", "TOLVANIK_SILENT", "TOLVANIK_ESC_MS"})
      unsetenv(v);
    Leader(body, pipefd[1]);
  }
  close(pipefd[1]);
  c = Child();
  c.master = master;
  c.leader = leader;
  c.reports = pipefd[0];
  fcntl(c.master, F_SETFD, FD_CLOEXEC);
  fcntl(c.reports, F_SETFD, FD_CLOEXEC);
  return Until(c, 2000, [&c] { return c.pid > 0; });
}

bool WaitFor(Child& c, std::string_view needle, int timeout_ms, size_t from) {
  return Until(c, timeout_ms, [&] {
    return c.output.size() >= from && c.output.find(needle, from) != std::string::npos;
  });
}

void Type(Child& c, std::string_view bytes) {
  if (c.master < 0 || c.master_eof) return;
  ssize_t n = write(c.master, bytes.data(), bytes.size());
  (void)n;
}

bool WaitStopped(Child& c, bool stop, int timeout_ms) {
  return Until(c, timeout_ms, [&] { return c.stopped == stop; });
}

bool WaitExit(Child& c, int timeout_ms, bool read_output) {
  return Until(
      c, timeout_ms, [&] { return c.exited; }, read_output);
}

void Finish(Child& c) {
  if (!c.exited && c.pid > 0) {
    kill(c.pid, SIGKILL);
    WaitExit(c, 1000);
  }
  if (c.master >= 0) close(c.master);
  if (c.reports >= 0) close(c.reports);
  c.master = c.reports = -1;
  if (c.leader > 0) {
    kill(c.leader, SIGKILL);
    waitpid(c.leader, nullptr, 0);
    c.leader = -1;
  }
}

}  // namespace pty_harness
