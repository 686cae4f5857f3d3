// Figures 3, 4, 5 and 8: the real program on a pseudo-terminal, and its system calls.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/capture.h"
#include "bench/parts.h"
#include "bench/pty.h"
#include "bench/report.h"

namespace bench {
namespace {

constexpr int kEscMs = 5;  // the shortest Esc wait the program takes
const std::vector<std::string> kEnv = {"TOLVANIK_ESC_MS=5"};

double RealNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Reads whatever the program writes for ms milliseconds.
void Settle(pty::Proc& p, int ms) {
  uint64_t end = pty::NowNs() + static_cast<uint64_t>(ms) * 1000000ull;
  while (pty::NowNs() < end) pty::ReadSome(p, 5);
}

// Start-up of a reference program: fork to the end of its output; its peak memory.
bool RefStartup(const std::vector<std::string>& argv, double& ms, long& kib, std::string& error) {
  pty::Proc p;
  if (!pty::Spawn(p, argv, "/", {}, error)) return false;
  if (!pty::WaitEof(p, 5000)) {
    pty::Stop(p);
    error = "no end of output";
    return false;
  }
  ms = static_cast<double>(p.last_read_ns - p.started_ns) / 1e6;
  kib = pty::Reap(p, 2000);
  return true;
}

// The pty's own round trip: a program that echoes each byte at once.
struct Echo {
  pty::Proc e;
  bool ok = false;
  std::vector<double> us;

  bool Start() {
    std::string err;
    if (!pty::Spawn(e, {"/bin/sh", "-c", "stty raw -echo; echo ready; exec cat"}, "/", {}, err))
      return false;
    uint64_t dl = pty::NowNs() + 2000000000ull;
    while (e.bytes_read < 6 && pty::NowNs() < dl) pty::ReadSome(e, 50);
    ok = e.bytes_read >= 6;
    return ok;
  }
  // One round trip of one byte, kept with the others.
  void Sample() {
    if (!ok) return;
    size_t before = e.bytes_read;
    uint64_t t0 = pty::NowNs();
    pty::Send(e, "F");
    while (e.bytes_read == before && !e.eof && pty::NowNs() - t0 < 1000000000ull)
      pty::ReadSome(e, 100);
    if (e.bytes_read > before) us.push_back(static_cast<double>(e.last_read_ns - t0) / 1e3);
  }
  ~Echo() { pty::Stop(e); }
};

// The screens each key of the cycle leads to, from the editor run in process in dir.
struct Step {
  const char* name;
  const char* key;
  std::string screen;
};

bool CycleScreens(const std::string& dir, std::vector<Step>& steps, std::string& first) {
  std::vector<ScriptKey> keys;
  for (const Step& s : steps) keys.push_back({s.name, s.key});
  std::string error;
  std::vector<StepFrames> frames = CaptureFrames(dir, keys, error);
  std::string last;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].frames.empty()) last = SnapshotText(frames[i].frames.back());
    if (i == 0)
      first = last;
    else
      steps[i - 1].screen = last;
  }
  return !first.empty();
}

// Idle figures of one process over a window: wake-ups (voluntary switches) per second and CPU.
struct Idle {
  pid_t pid;
  long switches0 = -1;
  double cpu0 = -1;
  double wakeups = -1, cpu_pct = -1;
};

void IdleBegin(Idle& i) {
  i.switches0 = pty::VoluntarySwitches(i.pid);
  i.cpu0 = pty::SchedSeconds(i.pid);
}
void IdleEnd(Idle& i, double seconds) {
  long s1 = pty::VoluntarySwitches(i.pid);
  double c1 = pty::SchedSeconds(i.pid);
  if (i.switches0 >= 0 && s1 >= 0) i.wakeups = static_cast<double>(s1 - i.switches0) / seconds;
  if (i.cpu0 >= 0 && c1 >= 0) i.cpu_pct = 100 * (c1 - i.cpu0) / seconds;
}

// Waits seconds while the programs sit idle, keeping their lines drained.
void IdleWindow(const std::vector<pty::Proc*>& procs, std::vector<Idle>& idle, double seconds) {
  for (Idle& i : idle) IdleBegin(i);
  uint64_t t0 = pty::NowNs();
  uint64_t end = t0 + static_cast<uint64_t>(seconds * 1e9);
  while (pty::NowNs() < end) {
    std::vector<pollfd> fds;
    for (pty::Proc* p : procs) fds.push_back({p->master, POLLIN, 0});
    int left = static_cast<int>((end - pty::NowNs()) / 1000000ull) + 1;
    if (poll(fds.data(), fds.size(), left) > 0)
      for (size_t k = 0; k < fds.size(); ++k)
        if (fds[k].revents) pty::ReadSome(*procs[k], 0);
  }
  double wall = static_cast<double>(pty::NowNs() - t0) / 1e9;
  for (Idle& i : idle) IdleEnd(i, wall);
}

// ---------------------------------------------------------------------------------------------
// System calls from an strace log (strace -f -ttt): "PID SECONDS.MICROS name(args) = result".

struct Call {
  double at;
  std::string name;
  int fd;  // first argument when it is a number, else -1
  std::string args;
};

std::vector<Call> ReadTrace(const std::string& path) {
  std::vector<Call> calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string pid, stamp;
    if (!(ls >> pid >> stamp)) continue;
    std::string rest;
    std::getline(ls, rest);
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    rest = rest.substr(start);
    if (rest.rfind("---", 0) == 0 || rest.rfind("+++", 0) == 0) continue;
    if (rest.rfind("<... ", 0) == 0) continue;  // the end of a call already counted
    size_t paren = rest.find('(');
    if (paren == std::string::npos) continue;
    Call c;
    c.at = std::strtod(stamp.c_str(), nullptr);
    c.name = rest.substr(0, paren);
    c.args = rest.substr(paren + 1);
    c.fd = std::isdigit(static_cast<unsigned char>(c.args[0])) ? std::atoi(c.args.c_str()) : -1;
    calls.push_back(c);
  }
  return calls;
}

// The descriptors of the terminal: 0 to 2 and whatever /dev/tty was opened as.
std::set<int> TerminalFds(const std::vector<Call>& calls) {
  std::set<int> fds = {0, 1, 2};
  for (const Call& c : calls) {
    if (c.name != "openat" || c.args.find("\"/dev/tty\"") == std::string::npos) continue;
    size_t eq = c.args.rfind("= ");
    if (eq != std::string::npos) fds.insert(std::atoi(c.args.c_str() + eq + 2));
  }
  return fds;
}

// A call on the file system: a path or a file descriptor that is not the terminal's.
bool FileCall(const Call& c, const std::set<int>& tty) {
  static const std::set<std::string> kPathCalls = {"open",
                                                   "openat",
                                                   "openat2",
                                                   "creat",
                                                   "stat",
                                                   "lstat",
                                                   "newfstatat",
                                                   "statx",
                                                   "access",
                                                   "faccessat",
                                                   "faccessat2",
                                                   "getcwd",
                                                   "readlink",
                                                   "readlinkat",
                                                   "getdents64",
                                                   "rename",
                                                   "renameat",
                                                   "renameat2",
                                                   "unlink",
                                                   "unlinkat",
                                                   "mkdir",
                                                   "mkdirat",
                                                   "chdir",
                                                   "inotify_init1",
                                                   "inotify_add_watch",
                                                   "inotify_rm_watch"};
  static const std::set<std::string> kFdCalls = {
      "close", "fcntl",     "flock", "pread64",   "pwrite64",  "read",  "write", "lseek",
      "fstat", "fdatasync", "fsync", "ftruncate", "fadvise64", "readv", "writev"};
  if (kPathCalls.count(c.name)) return true;
  return kFdCalls.count(c.name) && c.fd >= 0 && !tty.count(c.fd);
}

size_t CountIn(const std::vector<Call>& calls, double from, double to, const std::set<int>* tty) {
  size_t n = 0;
  for (const Call& c : calls)
    if (c.at >= from && c.at <= to && (!tty || FileCall(c, *tty))) ++n;
  return n;
}

// A first-record name fragment that the search finds at record 1: three letters of its name.
std::string FoundNeedle(const std::string& dir) {
  std::ifstream in(dir + "/igm/HALVORNE.DAT", std::ios::binary);
  char rec[107];
  if (!in.read(rec, sizeof rec)) return "";
  size_t len = std::min<size_t>(static_cast<uint8_t>(rec[0]), 50);
  std::string name(rec + 1, len);
  return name.substr(0, std::min<size_t>(3, name.size()));
}

}  // namespace

int PollReference(int timeout_ms) {
  pollfd p{0, POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, timeout_ms);
    if (n < 0) return 1;
    char buf[256];
    if (n > 0 && read(0, buf, sizeof buf) <= 0) return 0;
  }
}

int PartPty(const std::string& mkdemo, const std::string& tolvanik, const std::string& self) {
  const std::string f3 = "3 key-to-screen", f4 = "4 idle", f5 = "5 start-up", f8 = "8 syscalls";
  const std::string g3 = "<= 1.2x echo", g5t = "< 10 ms", g5m = "< 4 MiB";
  const std::string g4d = "<= 20 wake-ups/s, < 0.2 %", g4r = "0 wake-ups/s, < 0.2 %";
  auto all_na = [&](const std::string& why) {
    NaRow(f3, "every command", g3, why);
    NaRow(f4, "every wait", g4d, why);
    NaRow(f5, "to first record screen", g5t, why);
    NaRow(f8, "every count", "-", why);
  };
  if (access(tolvanik.c_str(), X_OK) != 0) {
    all_na("the program does not build");
    return 0;
  }
  // The session runs where a sync costs nothing (tmpfs) when there is one, so that a writing
  // command's figure leaves its sync out; the sync is measured on its own on the disk.
  std::string shm = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "";
  std::string dir = ScratchDir("demo", shm);
  std::string disk_dir = ScratchDir("demo");
  if (dir.empty() || disk_dir.empty() || !MakeDemo(mkdemo, dir) || !MakeDemo(mkdemo, disk_dir) ||
      !FillDatabase(dir + "/igm/HALVORNE.DAT", 255) ||
      !FillDatabase(disk_dir + "/igm/HALVORNE.DAT", 255)) {
    all_na("cannot write the demo database");
    return 1;
  }
  std::vector<Step> cycle = {
      {"flag toggle (F)", "F", ""},
      {"flag toggle back (F)", "F", ""},
      {"next record (])", "]", ""},
      {"previous record ([)", "[", ""},
      {"open Max HitPoints prompt (5)", "5", ""},
      {"a digit in the prompt (7)", "7", ""},
      {"close the prompt (Esc)", "\x1b", ""},
  };
  std::string s0;
  if (!CycleScreens(dir, cycle, s0)) {
    all_na("no record screen in process");
    return 1;
  }
  const std::vector<std::string> argv = {tolvanik};

  // Figure 5: start-up, and the reference program's.
  std::vector<double> start_ms;
  long hwm_kib = -1;
  std::string why;
  for (int run = 0; run < 15; ++run) {
    pty::Proc p;
    if (!pty::Spawn(p, argv, dir, kEnv, why)) break;
    uint64_t end = 0;
    if (!pty::WaitFor(p, s0, 3000, end)) {
      why = p.eof ? "the program ended before its record screen" : "no record screen in 3 s";
      pty::Stop(p);
      break;
    }
    start_ms.push_back(static_cast<double>(end - p.started_ns) / 1e6);
    hwm_kib = std::max(hwm_kib, pty::PeakKiB(p.pid));
    pty::Stop(p);
  }
  std::vector<double> ref_ms;
  long ref_kib = -1;
  std::string ref_err;
  for (int run = 0; run < 15; ++run) {
    double ms;
    long kib;
    if (!RefStartup({"/usr/bin/tput", "clear"}, ms, kib, ref_err)) break;
    ref_ms.push_back(ms);
    ref_kib = std::max(ref_kib, kib);
  }
  if (start_ms.size() < 15) {
    all_na(why.empty() ? "the program does not start" : why);
    RemoveScratch(dir);
    RemoveScratch(disk_dir);
    return 0;
  }
  double sm = Median(start_ms), rm = Median(ref_ms);
  Row(f5, "to first record screen (median of 15)", Fmt("%.2f ms", sm),
      ref_ms.empty() ? "tput clear n/a" : Fmt("tput clear %.2f ms", rm), Ratio(sm, rm), g5t,
      Verdict(sm < 10));
  Row(f5, "peak resident (VmHWM)", Fmt("%.2f MiB", static_cast<double>(hwm_kib) / 1024),
      ref_kib > 0 ? Fmt("tput clear %.2f MiB", static_cast<double>(ref_kib) / 1024) : "n/a",
      Ratio(static_cast<double>(hwm_kib), static_cast<double>(ref_kib)), g5m,
      Verdict(hwm_kib > 0 && hwm_kib < 4096));

  // Figure 3: each command of the record screen, 100 rounds of the cycle, each key after one
  // echo round trip, so that both see the machine alike.
  Echo echo_proc;
  echo_proc.Start();
  pty::Proc p;
  uint64_t end = 0;
  if (!pty::Spawn(p, argv, dir, kEnv, why) || !pty::WaitFor(p, s0, 3000, end)) {
    all_na("the session did not start");
    pty::Stop(p);
    RemoveScratch(dir);
    RemoveScratch(disk_dir);
    return 0;
  }
  std::vector<std::vector<double>> lat(cycle.size());
  bool ok = true;
  for (int round = 0; round < 100 && ok; ++round)
    for (size_t k = 0; k < cycle.size() && ok; ++k) {
      echo_proc.Sample();
      uint64_t t0 = pty::NowNs();
      pty::Send(p, cycle[k].key);
      ok = pty::WaitFor(p, cycle[k].screen, 2000, end);
      if (ok) lat[k].push_back(static_cast<double>(end - t0) / 1e3);
      if (!ok) std::fprintf(stderr, "pty: no screen after %s\n", cycle[k].name);
    }
  double echo = Median(echo_proc.us);
  std::string echo_ref = echo > 0 ? Fmt("pty echo %.0f us", echo) : "pty echo n/a";
  for (size_t k = 0; k < cycle.size(); ++k) {
    if (lat[k].empty()) {
      NaRow(f3, cycle[k].name, g3, "the expected screen did not come in 2 s");
      continue;
    }
    bool esc = cycle[k].key[0] == '\x1b';
    double med = Median(lat[k]);
    std::string name = std::string(cycle[k].name) + ", p90 " +
                       Fmt("%.0f us", Percentile(lat[k], 0.9) - (esc ? kEscMs * 1000.0 : 0));
    if (esc) {
      // The Esc wait is the program's own timer, not work: left out, and shown beside.
      double work = med - kEscMs * 1000.0;
      Row(f3, name + ", less its " + std::to_string(kEscMs) + " ms wait", Fmt("%.0f us", work),
          echo_ref, Ratio(work, echo), g3, Verdict(work <= 1.2 * echo));
    } else {
      Row(f3, name, Fmt("%.0f us", med), echo_ref, Ratio(med, echo), g3,
          Verdict(med <= 1.2 * echo));
    }
  }

  // Figure 4: idle, beside a program blocked in poll on a pty of its own, in the same windows;
  // and one that wakes on every 55 ms tick, to show what the count sees.
  pty::Proc ref, tick;
  std::string ref_why;
  bool have_ref = pty::Spawn(ref, {self, "poll"}, "/", {}, ref_why) &&
                  pty::Spawn(tick, {self, "poll", "55"}, "/", {}, ref_why);
  if (have_ref) {
    Settle(ref, 100);
    Settle(tick, 10);
  }
  auto idle_row = [&](const char* name, bool dialog) {
    std::vector<pty::Proc*> procs = {&p};
    std::vector<Idle> idle = {Idle{p.pid}};
    if (have_ref) {
      procs.push_back(&ref);
      procs.push_back(&tick);
      idle.push_back(Idle{ref.pid});
      idle.push_back(Idle{tick.pid});
    }
    IdleWindow(procs, idle, 3.0);
    const Idle& a = idle[0];
    std::string value = Fmt("%.1f wake-ups/s", a.wakeups) + Fmt(", %.3f %%", a.cpu_pct);
    std::string refs = have_ref ? "poll " + Fmt("%.1f/s", idle[1].wakeups) +
                                      Fmt(", %.3f %%", idle[1].cpu_pct) + "; 55 ms tick " +
                                      Fmt("%.1f/s", idle[2].wakeups)
                                : "poll reference n/a";
    bool met = a.wakeups >= 0 && a.cpu_pct >= 0 && a.cpu_pct < 0.2 &&
               (dialog ? a.wakeups <= 20 : a.wakeups < 0.5);
    Row(f4, std::string(name) + ", 3 s", value, refs,
        have_ref ? Ratio(a.wakeups, idle[1].wakeups) : "-", dialog ? g4d : g4r, Verdict(met));
  };
  idle_row("record screen", false);
  pty::Send(p, "5");
  if (pty::WaitFor(p, cycle[4].screen, 2000, end)) {
    Settle(p, 100);
    idle_row("number prompt", true);
  } else {
    NaRow(f4, "number prompt", g4d, "the prompt did not open");
  }
  pty::Send(p, "\x1b");
  bool back = pty::WaitFor(p, s0, 2000, end);
  pty::Send(p, "S");
  bool asked = back && pty::WaitForText(p, "Player Search", 2000);
  if (asked) {
    Settle(p, 50);
    pty::Send(p, "ZZZ\r");
  }
  if (asked && pty::WaitForText(p, "No match found", 5000)) {
    Settle(p, 100);
    idle_row("message box", true);
    pty::Send(p, "\r");
  } else {
    NaRow(f4, "message box", g4d, "the no-match box did not come");
  }
  std::string needle = FoundNeedle(dir);
  bool back2 = pty::WaitFor(p, s0, 2000, end);
  pty::Send(p, "S");
  if (back2 && !needle.empty() && pty::WaitForText(p, "Player Search", 2000)) {
    Settle(p, 50);
    pty::Send(p, needle + "\r");
  }
  if (back2 && pty::WaitForText(p, "Are you looking for", 3000)) {
    Settle(p, 100);
    idle_row("yes/no box", true);
  } else {
    NaRow(f4, "yes/no box", g4d, "the question did not come");
  }
  pty::Stop(p);
  if (have_ref) {
    pty::Stop(ref);
    pty::Stop(tick);
  }

  // Figure 3's writing command on the disk, with its sync: toggles in a session there.
  {
    pty::Proc d;
    std::string s0_disk;
    std::vector<Step> toggles = {{"F", "F", ""}, {"F", "F", ""}};
    if (CycleScreens(disk_dir, toggles, s0_disk) && pty::Spawn(d, argv, disk_dir, kEnv, why) &&
        pty::WaitFor(d, s0_disk, 3000, end)) {
      std::vector<double> us;
      bool good = true;
      for (int i = 0; i < 100 && good; ++i) {
        echo_proc.Sample();
        uint64_t t0 = pty::NowNs();
        pty::Send(d, "F");
        good = pty::WaitFor(d, toggles[i % 2].screen, 2000, end);
        if (good) us.push_back(static_cast<double>(end - t0) / 1e3);
      }
      double med = Median(us);
      Row(f3, "flag toggle (F) on disk, sync included, p90 " + Fmt("%.0f us", Percentile(us, 0.9)),
          Fmt("%.0f us", med), echo_ref, Ratio(med, echo), "(reported)", "-");
    }
    pty::Stop(d);
  }

  // Figure 8: system calls under strace, the poll reference beside.
  if (access("/usr/bin/strace", X_OK) != 0) {
    NaRow(f8, "every count", "-", "strace is not installed");
  } else {
    // The logs live away from the database's directories: the program watches those, and a
    // log file appearing there would count as a change to them.
    std::string logs = ScratchDir("logs");
    std::filesystem::create_directories(logs);
    std::string log = logs + "/strace.log", ref_log = logs + "/strace-ref.log";
    pty::Proc t, tr;
    std::vector<std::string> targv = {"/usr/bin/strace", "-f", "-qq", "-ttt", "-o", log, tolvanik};
    bool started = pty::Spawn(t, targv, dir, kEnv, why) && pty::WaitFor(t, s0, 10000, end);
    bool ref_started =
        pty::Spawn(tr, {"/usr/bin/strace", "-f", "-qq", "-ttt", "-o", ref_log, self, "poll"}, "/",
                   {}, ref_why);
    struct Window {
      const char* name;
      double from = 0, to = 0;
      bool ok = false;
    };
    Window idle[4] = {{"record screen"}, {"number prompt"}, {"message box"}, {"yes/no box"}};
    Window next{"]"}, search{"S"};
    auto idle_window = [&](Window& w) {
      Settle(t, 200);
      w.from = RealNow();
      Settle(t, 2000);
      w.to = RealNow();
      w.ok = true;
    };
    if (started) {
      Settle(t, 300);
      idle_window(idle[0]);
      next.from = RealNow();
      pty::Send(t, "]");
      next.ok = pty::WaitFor(t, cycle[2].screen, 5000, end);
      Settle(t, 200);
      next.to = RealNow();
      pty::Send(t, "[");
      pty::WaitFor(t, s0, 5000, end);
      pty::Send(t, "5");
      if (pty::WaitFor(t, cycle[4].screen, 5000, end)) idle_window(idle[1]);
      pty::Send(t, "\x1b");
      pty::WaitFor(t, s0, 5000, end);
      pty::Send(t, "S");
      if (pty::WaitForText(t, "Player Search", 5000)) {
        Settle(t, 100);
        pty::Send(t, "ZZZ");
        Settle(t, 200);
        search.from = RealNow();
        pty::Send(t, "\r");
        search.ok = pty::WaitForText(t, "No match found", 20000);
        Settle(t, 200);
        search.to = RealNow();
        if (search.ok) idle_window(idle[2]);
        pty::Send(t, "\r");
      }
      pty::WaitFor(t, s0, 5000, end);
      pty::Send(t, "S");
      if (pty::WaitForText(t, "Player Search", 5000)) {
        Settle(t, 100);
        pty::Send(t, needle + "\r");
        if (pty::WaitForText(t, "Are you looking for", 5000)) idle_window(idle[3]);
      }
    }
    pty::Stop(t);
    if (ref_started) pty::Stop(tr);
    // With BENCH_DUMP=DIR set, the log stays as DIR/strace.log, with the windows beside it.
    if (const char* keep = std::getenv("BENCH_DUMP"); keep && *keep) {
      std::error_code ec;
      std::filesystem::copy_file(log, std::string(keep) + "/strace.log",
                                 std::filesystem::copy_options::overwrite_existing, ec);
      std::ofstream w(std::string(keep) + "/strace-windows.txt");
      w.precision(17);
      w << "] " << next.from << " " << next.to << "\nS " << search.from << " " << search.to << "\n";
    }
    std::vector<Call> calls = ReadTrace(log), ref_calls = ReadTrace(ref_log);
    RemoveScratch(logs);
    std::set<int> tty = TerminalFds(calls);
    if (!started || calls.empty()) {
      NaRow(f8, "every count", "-", "the program did not start under strace");
    } else {
      if (next.ok) {
        size_t n = CountIn(calls, next.from, next.to, &tty);
        Row(f8, "file system calls for one ]", std::to_string(n),
            "stat, open-lock-pread-close, stat: 6", Ratio(double(n), 6), "<= 16", Verdict(n <= 16));
      } else {
        NaRow(f8, "file system calls for one ]", "<= 16", "the next record did not come");
      }
      if (search.ok) {
        double per = static_cast<double>(CountIn(calls, search.from, search.to, &tty)) / 255;
        Row(f8, "file system calls a record in S", Fmt("%.1f", per),
            "open-lock-pread-close, stat: 5", Ratio(per, 5), "<= 6", Verdict(per <= 6));
      } else {
        NaRow(f8, "file system calls per record in S", "<= 6", "the search did not end");
      }
      for (const Window& w : idle) {
        std::string name = std::string("system calls a second, ") + w.name;
        bool dialog = &w != &idle[0];
        if (!w.ok) {
          NaRow(f8, name, dialog ? "<= 40/s" : "0/s", "the state was not reached");
          continue;
        }
        double secs = w.to - w.from;
        double rate = static_cast<double>(CountIn(calls, w.from, w.to, nullptr)) / secs;
        double ref_rate =
            ref_calls.empty()
                ? -1
                : static_cast<double>(CountIn(ref_calls, w.from, w.to, nullptr)) / secs;
        Row(f8, name, Fmt("%.1f", rate),
            ref_rate >= 0 ? Fmt("poll under strace %.1f", ref_rate) : "poll reference n/a",
            Ratio(rate, ref_rate), dialog ? "<= 40/s" : "0/s",
            Verdict(dialog ? rate <= 40 : rate < 0.5));
      }
    }
  }
  RemoveScratch(dir);
  RemoveScratch(disk_dir);
  return 0;
}

}  // namespace bench
