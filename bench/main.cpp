// The benchmark driver: each part measures figures beside their references and prints table rows.
//
// Usage: bench_tool frames|db|pty MKDEMO [TOLVANIK]. Rows go to standard output as
// "ROW<TAB>figure<TAB>case<TAB>value<TAB>reference<TAB>ratio<TAB>goal<TAB>verdict"; notes go
// to standard error. bench/run.sh gathers the rows of every part into one table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/capture.h"
#include "bench/limit.h"
#include "bench/ncurses_ref.h"
#include "bench/pty.h"
#include "editor/database.h"
#include "editor/state.h"
#include "platform/dosfile.h"
#include "platform/term_output.h"

namespace {

using bench::Snapshot;
using bench::StepFrames;

// ---------------------------------------------------------------------------------------------
// Output.

std::string Fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

void Row(const std::string& figure, const std::string& name, const std::string& value,
         const std::string& reference, const std::string& ratio, const std::string& goal,
         const std::string& verdict) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), name.c_str(), value.c_str(),
              reference.c_str(), ratio.c_str(), goal.c_str(), verdict.c_str());
  std::fflush(stdout);
}

void NaRow(const std::string& figure, const std::string& name, const std::string& goal,
           const std::string& reason) {
  Row(figure, name, "n/a (" + reason + ")", "-", "-", goal, "n/a");
}

std::string Verdict(bool met) {
  return met ? "met" : "MISSED";
}

// A fresh scratch directory under the system's temporary directory.
std::string ScratchDir(const char* tag) {
  std::string templ = (std::filesystem::temp_directory_path() / "tolvanik-bench-XXXXXX").string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return "";
  std::string dir = std::string(buf.data()) + "/" + tag;
  return dir;
}

void RemoveScratch(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(dir).parent_path(), ec);
}

// ---------------------------------------------------------------------------------------------
// Google Benchmark: medians collected by name instead of its own table.

class Collect : public benchmark::BenchmarkReporter {
 public:
  std::map<std::string, double> median_ns;
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (median || single) median_ns[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
  }
};

std::map<std::string, double> RunBenchmarks() {
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  benchmark::Initialize(&argc, argv);
  Collect c;
  benchmark::RunSpecifiedBenchmarks(&c);
  benchmark::ClearRegisteredBenchmarks();
  return c.median_ns;
}

// A pipe that stands in for the terminal line; drained outside the timed part.
struct Line {
  int r = -1, w = -1;
  bool Open() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    r = fds[0];
    w = fds[1];
    fcntl(r, F_SETPIPE_SZ, 1 << 20);
    fcntl(w, F_SETPIPE_SZ, 1 << 20);
    fcntl(r, F_SETFL, O_NONBLOCK);
    return true;
  }
  void Drain() const {
    char buf[65536];
    while (read(r, buf, sizeof buf) > 0) {
    }
  }
};

// With BENCH_DUMP=DIR set, each frame's bytes go to DIR/<step>-<renderer>.bin (appended).
void Dump(size_t step, const char* who, const std::string& bytes) {
  const char* dir = std::getenv("BENCH_DUMP");
  if (!dir || !*dir) return;
  std::ofstream f(std::string(dir) + "/" + std::to_string(step) + "-" + who + ".bin",
                  std::ios::binary | std::ios::app);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// Figures 1 and 2: bytes and render time of the editor's frames.

const std::vector<bench::ScriptKey> kFrameKeys = {
    {"flag toggle (F)", "F"},
    {"next record (])", "]"},
    {"open Max HitPoints prompt (5)", "5"},
    {"type a digit in it (7)", "7"},
    {"close the prompt (Esc)", "\x1b"},
};

int PartFrames(const std::string& mkdemo) {
  const std::string f1 = "1 bytes/frame", f2 = "2 render time";
  const std::string g1 = "<= ncurses", g1b = "<= ncurses, <= 2x limit";
  const std::string g2 = "< ncurses";
  std::string dir = ScratchDir("demo");
  if (dir.empty() || !bench::MakeDemo(mkdemo, dir)) {
    NaRow(f1, "all frames", g1, "cannot write the demo database");
    return 1;
  }
  std::string error;
  std::vector<StepFrames> steps = bench::CaptureFrames(dir, kFrameKeys, error);
  RemoveScratch(dir);
  steps[0].name = "first record screen";
  if (!error.empty()) std::fprintf(stderr, "frames: %s\n", error.c_str());

  std::string nerr;
  if (!ncref::Start("xterm-256color", nerr)) {
    std::fprintf(stderr, "frames: ncurses: %s\n", nerr.c_str());
  }
  bool have_ncurses = nerr.empty();

  term_output::Settings settings;  // what the session picks for xterm-256color
  term_output::Shown shown;
  term_output::Forget(shown);
  bench::LimitState limit;

  struct StepCost {
    bool has = false;
    size_t ours = 0, theirs = 0, ideal = 0;
    term_output::Shown before;
    const Snapshot* from = nullptr;
    const Snapshot* to = nullptr;
  };
  std::vector<StepCost> cost(steps.size());
  const Snapshot* prev = nullptr;
  for (size_t i = 0; i < steps.size(); ++i) {
    StepCost& c = cost[i];
    c.before = shown;
    c.from = prev;
    for (const Snapshot& s : steps[i].frames) {
      c.has = true;
      std::string out = term_output::Frame(shown, s.cells, s.cursor, settings, 25, 80);
      c.ours += out.size();
      c.ideal += bench::LimitBytes(limit, s);
      if (have_ncurses) {
        ncref::WriteCells(s);
        ncref::Update(s);
        std::string theirs = ncref::Take();
        c.theirs += theirs.size();
        Dump(i, "ncurses", theirs);
      }
      Dump(i, "ours", out);
      prev = &s;
      c.to = &s;
    }
  }

  // Figure 1 rows.
  for (size_t i = 0; i < steps.size(); ++i) {
    const StepCost& c = cost[i];
    bool one_field = i == 1 || i == 4;  // the toggle and the digit repaint one field
    const std::string& goal = one_field ? g1b : g1;
    if (!c.has) {
      NaRow(f1, steps[i].name, goal, i >= 3 ? "the prompt dialog is not built yet" : "no frame");
      continue;
    }
    bool met = (!have_ncurses || c.ours <= c.theirs) && (!one_field || c.ours <= 2 * c.ideal);
    std::string ref = (have_ncurses ? "ncurses " + std::to_string(c.theirs) : "ncurses n/a") +
                      ", limit " + std::to_string(c.ideal);
    std::string ratio =
        (have_ncurses && c.theirs ? Fmt("%.2f", double(c.ours) / double(c.theirs)) : "-") + " / " +
        (c.ideal ? Fmt("%.2f", double(c.ours) / double(c.ideal)) : "-");
    Row(f1,
        steps[i].name + (steps[i].frames.size() > 1
                             ? " [" + std::to_string(steps[i].frames.size()) + " flushes]"
                             : ""),
        std::to_string(c.ours) + " B", ref, ratio, goal, Verdict(met));
  }

  // Figure 2: time of the change from the frame before each step to its last frame.
  Line ours_line;
  if (!ours_line.Open()) return 1;
  for (size_t i = 0; i < steps.size(); ++i) {
    const StepCost& c = cost[i];
    if (!c.has) continue;
    std::string name = std::to_string(i);
    benchmark::RegisterBenchmark(
        ("ours/" + name).c_str(),
        [&c, &settings, &ours_line](benchmark::State& st) {
          term_output::Shown work;
          for (auto _ : st) {
            work = c.before;
            auto t0 = std::chrono::steady_clock::now();
            std::string out = term_output::Frame(work, c.to->cells, c.to->cursor, settings, 25, 80);
            if (write(ours_line.w, out.data(), out.size()) < 0) st.SkipWithError("write failed");
            auto t1 = std::chrono::steady_clock::now();
            st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            ours_line.Drain();
          }
        })
        ->UseManualTime()
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.02)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    if (!have_ncurses) continue;
    benchmark::RegisterBenchmark(
        ("ncurses/" + name).c_str(),
        [&c](benchmark::State& st) {
          for (auto _ : st) {
            // Untimed: bring ncurses to the frame before and write the new cells into its screen.
            if (c.from) {
              ncref::WriteCells(*c.from);
              ncref::Update(*c.from);
              ncref::Drain();
              ncref::WriteCells(*c.to);
            } else {
              ncref::WriteCells(*c.to);
              ncref::ForgetScreen();
            }
            auto t0 = std::chrono::steady_clock::now();
            ncref::Update(*c.to);
            auto t1 = std::chrono::steady_clock::now();
            st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            ncref::Drain();
          }
        })
        ->UseManualTime()
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.02)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  std::map<std::string, double> t = RunBenchmarks();
  for (size_t i = 0; i < steps.size(); ++i) {
    if (!cost[i].has) {
      NaRow(f2, steps[i].name, g2, i >= 3 ? "the prompt dialog is not built yet" : "no frame");
      continue;
    }
    std::string name = std::to_string(i);
    double ours = t.count("ours/" + name) ? t["ours/" + name] : -1;
    double theirs = t.count("ncurses/" + name) ? t["ncurses/" + name] : -1;
    if (ours < 0) {
      NaRow(f2, steps[i].name, g2, "benchmark failed");
      continue;
    }
    if (theirs <= 0) {
      Row(f2, steps[i].name, Fmt("%.2f us", ours / 1000), "ncurses n/a", "-", g2, "n/a");
      continue;
    }
    Row(f2, steps[i].name, Fmt("%.2f us", ours / 1000), Fmt("ncurses %.2f us", theirs / 1000),
        Fmt("%.2f", ours / theirs), g2, Verdict(ours < theirs));
  }
  if (have_ncurses) ncref::Stop();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Figure 6: database work, against the plain system calls on the same file.

bool LockedOpen(const char* path, int& fd) {
  fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lk) != 0) {
    close(fd);
    return false;
  }
  return true;
}

bool Contains(const uint8_t* rec, size_t off, size_t cap, const std::string& needle_upper) {
  size_t len = std::min<size_t>(rec[off], cap);
  std::string s(reinterpret_cast<const char*>(rec + off + 1), len);
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return s.find(needle_upper) != std::string::npos;
}

int PartDb(const std::string& mkdemo) {
  const std::string f6 = "6 database";
  const std::string goal = "(reference: syscalls)";
  std::string dir = ScratchDir("demo");
  if (dir.empty() || !bench::MakeDemo(mkdemo, dir)) {
    NaRow(f6, "all operations", goal, "cannot write the demo database");
    return 1;
  }
  // 255 records: the demo's records over and over.
  std::string file = dir + "/igm/HALVORNE.DAT";
  std::string demo;
  {
    std::ifstream in(file, std::ios::binary);
    demo.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  const size_t rs = editor::RecordSize;
  std::string db;
  for (size_t i = 0; i < 255; ++i) db += demo.substr((i % (demo.size() / rs)) * rs, rs);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(db.data(), static_cast<std::streamsize>(db.size()));
  }
  editor::Start();
  editor::state.DataPath = ShortString(dir + "/igm/");
  editor::BuildDatabasePath();
  if (editor::CountRecords() != 255) {
    NaRow(f6, "all operations", goal, "the editor does not see 255 records");
    RemoveScratch(dir);
    return 1;
  }
  const std::string needle = "ZZZ";  // never found: the search reads every record
  uint8_t buf[107];
  int n = 0;
  auto add = [](const char* name, std::function<void(benchmark::State&)> fn) {
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.05)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  };
  add("load", [&](benchmark::State& st) {
    for (auto _ : st) {
      editor::state.RecordIndex = static_cast<uint8_t>(n++ % 255);
      editor::LoadCurrentRecord();
    }
  });
  add("load_ref", [&](benchmark::State& st) {
    for (auto _ : st) {
      int fd;
      if (!LockedOpen(file.c_str(), fd)) st.SkipWithError("open");
      if (pread(fd, buf, rs, static_cast<off_t>((n++ % 255) * rs)) != (ssize_t)rs)
        st.SkipWithError("pread");
      close(fd);
    }
  });
  add("save", [&](benchmark::State& st) {
    for (auto _ : st) editor::SaveCurrentRecord();
  });
  add("save_ref", [&](benchmark::State& st) {
    for (auto _ : st) {
      int fd;
      if (!LockedOpen(file.c_str(), fd)) st.SkipWithError("open");
      if (pwrite(fd, buf, rs, static_cast<off_t>(editor::state.RecordIndex * rs)) != (ssize_t)rs)
        st.SkipWithError("pwrite");
      close(fd);
    }
  });
  add("search", [&](benchmark::State& st) {
    for (auto _ : st) {
      int found = 0;
      uint16_t count = editor::CountRecords();
      for (uint16_t i = 0; i < count; ++i) {
        editor::LoadSearchRecord(i);
        const uint8_t* r = editor::state.SearchRecord.bytes.data();
        found += Contains(r, 0, 50, needle) || Contains(r, 51, 20, needle);
      }
      benchmark::DoNotOptimize(found);
    }
  });
  add("search_ref", [&](benchmark::State& st) {
    for (auto _ : st) {
      int found = 0;
      struct stat sb;
      if (stat(file.c_str(), &sb) != 0) st.SkipWithError("stat");
      for (size_t i = 0; i < static_cast<size_t>(sb.st_size) / rs; ++i) {
        int fd;
        if (!LockedOpen(file.c_str(), fd)) st.SkipWithError("open");
        if (pread(fd, buf, rs, static_cast<off_t>(i * rs)) != (ssize_t)rs)
          st.SkipWithError("pread");
        close(fd);
        found += Contains(buf, 0, 50, needle) || Contains(buf, 51, 20, needle);
      }
      benchmark::DoNotOptimize(found);
    }
  });
  // Part of every access: the DOS name of the upper-cased path mapped onto the file system.
  std::string dos_name = editor::state.DatabasePath.str();
  add("resolve", [&](benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(dosfile::ResolvePath(dos_name));
  });
  std::map<std::string, double> t = RunBenchmarks();
  struct Op {
    const char* key;
    const char* name;
  };
  for (const Op& op : {Op{"load", "record load"}, Op{"save", "record save"},
                       Op{"search", "search over 255 records"}}) {
    std::string k = op.key;
    if (!t.count(k) || !t.count(k + "_ref")) {
      NaRow(f6, op.name, goal, "benchmark failed");
      continue;
    }
    double ours = t[k], ref = t[k + "_ref"];
    bool us = ours >= 100000;
    auto show = [us](double ns) {
      return us ? Fmt("%.0f us", ns / 1000) : Fmt("%.2f us", ns / 1000);
    };
    Row(f6, op.name, show(ours), "open-lock-pread/pwrite-close " + show(ref),
        Fmt("%.2f", ours / ref), goal, "-");
  }
  if (t.count("resolve") && t.count("load"))
    Row(f6, "of which the name look-up (ResolvePath)", Fmt("%.2f us", t["resolve"] / 1000),
        Fmt("record load %.2f us", t["load"] / 1000), Fmt("%.2f", t["resolve"] / t["load"]), goal,
        "-");
  RemoveScratch(dir);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Figures 3, 4 and 5: the real program on a pty.

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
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

// CPU use of the program over 5 s of waiting: /proc/PID/stat (clock ticks) for the figure,
// schedstat (nanoseconds) beside it for the finer reading.
void IdleRow(pty::Proc& p, const std::string& figure, const char* name, const std::string& goal) {
  double c0 = pty::CpuSeconds(p.pid), n0 = pty::SchedSeconds(p.pid);
  uint64_t t0 = pty::NowNs();
  while (pty::NowNs() - t0 < 5000000000ull) pty::ReadSome(p, 100);
  double c1 = pty::CpuSeconds(p.pid), n1 = pty::SchedSeconds(p.pid);
  double wall = static_cast<double>(pty::NowNs() - t0) / 1e9;
  double pct = 100 * (c1 - c0) / wall;
  std::string fine = n0 >= 0 && n1 >= 0 ? Fmt(" (schedstat %.2f %%)", 100 * (n1 - n0) / wall) : "";
  Row(figure, name, Fmt("%.2f %%", pct) + fine, "goal 1 %", Fmt("%.2f", pct / 1), goal,
      Verdict(c0 >= 0 && pct < 1));
}

int PartPty(const std::string& mkdemo, const std::string& tolvanik) {
  const std::string f3 = "3 key-to-screen", f4 = "4 idle CPU", f5 = "5 start-up";
  const std::string g3 = "median < 2 ms", g4 = "< 1 % of a core", g5t = "< 10 ms", g5m = "< 4 MiB";
  auto all_na = [&](const std::string& why) {
    NaRow(f3, "flag toggle (F)", g3, why);
    NaRow(f3, "open prompt (5)", g3, why);
    NaRow(f4, "record screen, 5 s", g4, why);
    NaRow(f4, "prompt dialog, 5 s", g4, why);
    NaRow(f5, "to first record screen", g5t, why);
    NaRow(f5, "peak resident (VmHWM)", g5m, why);
  };
  if (access(tolvanik.c_str(), X_OK) != 0) {
    all_na("the program does not build yet");
    return 0;
  }
  std::string dir = ScratchDir("demo");
  if (dir.empty() || !bench::MakeDemo(mkdemo, dir)) {
    all_na("cannot write the demo database");
    return 1;
  }
  // The screens to wait for, from the same editor run in process in the same directory; the
  // two toggles and the cancelled prompt leave the file as it was.
  std::string error;
  std::vector<StepFrames> steps =
      bench::CaptureFrames(dir, {{"F", "F"}, {"F", "F"}, {"5", "5"}, {"Esc", "\x1b"}}, error);
  auto last = [&](size_t i) -> std::string {
    for (size_t j = i + 1; j-- > 0;)
      if (!steps[j].frames.empty()) return bench::SnapshotText(steps[j].frames.back());
    return "";
  };
  std::string s0 = last(0), s1 = last(1), s2 = last(2), s3 = last(3), s4 = last(4);
  bool have_prompt = !steps[3].frames.empty() && s3 != s2;
  if (s0.empty() || s1 == s0) {
    all_na("no record screen in process");
    RemoveScratch(dir);
    return 1;
  }
  const std::vector<std::string> env = {"TOLVANIK_ESC_MS=5"};
  const std::vector<std::string> argv = {tolvanik};

  // Figure 5: start-up, and the reference program's.
  std::vector<double> start_ms;
  long hwm_kib = -1;
  std::string why;
  for (int run = 0; run < 15; ++run) {
    pty::Proc p;
    if (!pty::Spawn(p, argv, dir, env, why)) break;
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
    return 0;
  }
  double sm = Median(start_ms), rm = Median(ref_ms);
  Row(f5, "to first record screen (median of 15)", Fmt("%.2f ms", sm),
      ref_ms.empty() ? "tput clear n/a" : Fmt("tput clear %.2f ms", rm),
      ref_ms.empty() ? "-" : Fmt("%.2f", sm / rm), g5t, Verdict(sm < 10));
  Row(f5, "peak resident (VmHWM)", Fmt("%.2f MiB", static_cast<double>(hwm_kib) / 1024),
      ref_kib > 0 ? Fmt("tput clear %.2f MiB", static_cast<double>(ref_kib) / 1024) : "n/a",
      ref_kib > 0 ? Fmt("%.2f", static_cast<double>(hwm_kib) / static_cast<double>(ref_kib)) : "-",
      g5m, Verdict(hwm_kib > 0 && hwm_kib < 4096));

  // The pty's own round trip: a program that echoes each byte at once.
  std::vector<double> echo_us;
  {
    pty::Proc e;
    std::string err;
    if (pty::Spawn(e, {"/bin/sh", "-c", "stty raw -echo; echo ready; exec cat"}, "/", {}, err)) {
      uint64_t dl = pty::NowNs() + 2000000000ull;
      while (e.bytes_read < 6 && pty::NowNs() < dl) pty::ReadSome(e, 50);
      for (int i = 0; i < 200; ++i) {
        size_t before = e.bytes_read;
        uint64_t t0 = pty::NowNs();
        pty::Send(e, "F");
        while (e.bytes_read == before && !e.eof && pty::NowNs() - t0 < 1000000000ull)
          pty::ReadSome(e, 100);
        if (e.bytes_read > before)
          echo_us.push_back(static_cast<double>(e.last_read_ns - t0) / 1e3);
      }
      pty::Stop(e);
    }
  }
  double echo = Median(echo_us);
  std::string echo_ref = echo > 0 ? Fmt("pty echo %.0f us", echo) : "pty echo n/a";

  // Figures 3 and 4 in one session.
  pty::Proc p;
  uint64_t end = 0;
  if (!pty::Spawn(p, argv, dir, env, why) || !pty::WaitFor(p, s0, 3000, end)) {
    all_na("the session did not start");
    pty::Stop(p);
    RemoveScratch(dir);
    return 0;
  }
  // Idle at the record screen.
  IdleRow(p, f4, "record screen, 5 s", g4);
  // Toggles, in pairs so that the record ends as it began.
  std::vector<double> toggle_us;
  bool toggle_ok = true;
  for (int i = 0; i < 200 && toggle_ok; ++i) {
    uint64_t t0 = pty::NowNs();
    pty::Send(p, "F");
    toggle_ok = pty::WaitFor(p, i % 2 == 0 ? s1 : s2, 2000, end);
    if (toggle_ok) toggle_us.push_back(static_cast<double>(end - t0) / 1e3);
  }
  if (!toggle_ok) {
    NaRow(f3, "flag toggle (F)", g3, "the toggled screen did not come in 2 s");
  } else {
    double med = Median(toggle_us);
    Row(f3, "flag toggle (F), 200 keys, p90 " + Fmt("%.0f us", Percentile(toggle_us, 0.9)),
        Fmt("%.0f us", med), echo_ref, echo > 0 ? Fmt("%.2f", med / echo) : "-", g3,
        Verdict(med < 2000));
  }
  if (!have_prompt) {
    NaRow(f3, "open prompt (5)", g3, "the prompt dialog is not built yet");
    NaRow(f4, "prompt dialog, 5 s", g4, "the prompt dialog is not built yet");
  } else {
    std::vector<double> open_us;
    bool ok = toggle_ok;
    for (int i = 0; i < 40 && ok; ++i) {
      uint64_t t0 = pty::NowNs();
      pty::Send(p, "5");
      ok = pty::WaitFor(p, s3, 2000, end);
      if (!ok) break;
      open_us.push_back(static_cast<double>(end - t0) / 1e3);
      pty::Send(p, "\x1b");
      ok = pty::WaitFor(p, s4, 2000, end);
    }
    if (!ok) {
      NaRow(f3, "open prompt (5)", g3, "the prompt did not open or close in 2 s");
    } else {
      double med = Median(open_us);
      Row(f3, "open prompt (5), 40 keys, p90 " + Fmt("%.0f us", Percentile(open_us, 0.9)),
          Fmt("%.0f us", med), echo_ref, echo > 0 ? Fmt("%.2f", med / echo) : "-", g3,
          Verdict(med < 2000));
    }
    if (ok) {
      pty::Send(p, "5");
      ok = pty::WaitFor(p, s3, 2000, end);
    }
    if (!ok) {
      NaRow(f4, "prompt dialog, 5 s", g4, "the prompt did not open");
    } else {
      IdleRow(p, f4, "prompt dialog, 5 s", g4);
      pty::Send(p, "\x1b");
      pty::WaitFor(p, s4, 2000, end);
    }
  }
  long session_kib = pty::PeakKiB(p.pid);
  pty::Stop(p);
  std::fprintf(stderr, "pty: peak resident after the session %.2f MiB\n",
               static_cast<double>(session_kib) / 1024);
  RemoveScratch(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: bench_tool frames|db|pty MKDEMO [TOLVANIK]\n", stderr);
    return 2;
  }
  std::string part = argv[1];
  std::string mkdemo = std::filesystem::absolute(argv[2]).string();
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  setlocale(LC_ALL, "C.UTF-8");
  if (part == "frames") return PartFrames(mkdemo);
  if (part == "db") return PartDb(mkdemo);
  if (part == "pty" && argc >= 4)
    return PartPty(mkdemo, std::filesystem::absolute(argv[3]).string());
  std::fputs("usage: bench_tool frames|db|pty MKDEMO [TOLVANIK]\n", stderr);
  return 2;
}
