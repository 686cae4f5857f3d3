// Figures 1 and 2: the editor's frames against ncurses and the physical limit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/capture.h"
#include "bench/limit.h"
#include "bench/ncurses_ref.h"
#include "bench/parts.h"
#include "bench/pty.h"
#include "bench/report.h"
#include "platform/term_output.h"

namespace bench {
namespace {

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

const std::vector<ScriptKey> kFrameKeys = {
    {"flag toggle (F)", "F"},
    {"next record (])", "]"},
    {"open Max HitPoints prompt (5)", "5"},
    {"type a digit in it (7)", "7"},
    {"close the prompt (Esc)", "\x1b"},
};

// Bytes the real program writes from its start until its first record screen is complete and
// the line has been quiet for 200 ms; -1 when it does not get there.
long StartupBytesOnPty(const std::string& tolvanik, const std::string& dir,
                       const std::string& screen) {
  pty::Proc p;
  std::string error;
  if (!pty::Spawn(p, {tolvanik}, dir, {}, error)) return -1;
  uint64_t end = 0;
  if (!pty::WaitFor(p, screen, 3000, end)) {
    pty::Stop(p);
    return -1;
  }
  while (pty::ReadSome(p, 200) > 0) {
  }
  long bytes = static_cast<long>(p.bytes_read);
  pty::Stop(p);
  return bytes;
}

// Random frame sequences: boxes of blanks and lines, runs of text, single cells, the cursor
// moved, shown or hidden; each frame built from the one before.
struct Random {
  uint64_t x;
  uint32_t Next() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return static_cast<uint32_t>(x >> 11);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

void Scribble(Random& r, Snapshot& s) {
  constexpr uint8_t kGlyphs[] = {' ', ' ', 'a', 'Q', '7', 0xC4, 0xB3, 0xDA, 0xDB, 0xB0, 0, 255};
  auto glyph = [&] { return kGlyphs[r.Below(sizeof kGlyphs)]; };
  auto attr = [&] {
    static constexpr uint8_t kAttrs[] = {0x07, 0x1F, 0x1E, 0x70, 0x4F, 0x0A, 0x8E, 0x17};
    return r.Below(4) ? kAttrs[r.Below(sizeof kAttrs)] : static_cast<uint8_t>(r.Next());
  };
  for (int n = r.Below(4); n-- > 0;) {
    int kind = r.Below(3);
    int row = r.Below(25), col = r.Below(80);
    int h = kind == 0 ? 1 + r.Below(12) : 1, w = 1 + r.Below(kind == 2 ? 3 : 60);
    uint8_t a = attr(), ch = glyph();
    for (int y = row; y < std::min(25, row + h); ++y)
      for (int x = col; x < std::min(80, col + w); ++x) {
        host::Cell& c = s.cells[y * 80 + x];
        bool edge = kind == 0 && (y == row || x == col);
        c = {kind == 1 ? glyph() : edge ? static_cast<uint8_t>(0xCD) : ch, a};
      }
  }
  if (r.Below(3) == 0) {
    s.cursor.col = static_cast<uint8_t>(1 + r.Below(80));
    s.cursor.row = static_cast<uint8_t>(1 + r.Below(25));
  }
  if (r.Below(4) == 0) s.cursor.start = r.Below(2) ? 0x20 : 6;
}

constexpr int kSequences = 40;

// Sequences of random frames through the editor's renderer, ncurses and the limit: at every
// frame each renderer's bytes so far must be at least the limit's. The renderer takes turns with
// REP on and off and with and without background colour erase (the limit told the same); ncurses
// runs on the terminal type's own description. Returns the frames checked and sets the worst
// margin (bytes so far / limit so far) and the failures.
int CheckLimit(const LimitCaps& caps, bool have_ncurses, double& worst, int& failures) {
  worst = 1e9;
  failures = 0;
  int frames = 0;
  Random r{0x9E3779B97F4A7C15ull};
  for (int seq = 0; seq < kSequences; ++seq) {
    term_output::Settings settings;
    settings.rep = seq % 2 == 1;
    settings.bce = seq % 4 < 2;
    LimitCaps told = caps;
    told.bce = caps.bce && settings.bce;
    bool with_ncurses = have_ncurses && settings.bce && told.bce == caps.bce;
    term_output::Shown shown;
    term_output::Forget(shown);
    LimitState limit;
    if (with_ncurses) ncref::ForgetScreen();
    Snapshot s{};
    for (host::Cell& c : s.cells) c = {' ', 0x07};
    size_t ours = 0, theirs = 0, ideal = 0;
    for (int f = 0; f < 25; ++f, ++frames) {
      Scribble(r, s);
      ours += term_output::Frame(shown, s.cells, s.cursor, settings, 25, 80).size();
      ideal += LimitBytes(limit, s, told);
      if (with_ncurses) {
        ncref::WriteCells(s);
        ncref::Update(s);
        theirs += ncref::Drain();
      }
      if (ours < ideal || (with_ncurses && theirs < ideal)) ++failures;
      if (ideal) worst = std::min(worst, double(ours) / double(ideal));
      if (ideal && with_ncurses) worst = std::min(worst, double(theirs) / double(ideal));
    }
  }
  return frames;
}

}  // namespace

int PartFrames(const std::string& mkdemo, const std::string& tolvanik) {
  const std::string f1 = "1 bytes/frame", f2 = "2 render time";
  const std::string g1 = "<= ncurses", g1b = "<= ncurses, <= 2x limit";
  const std::string g2 = "< ncurses";
  std::string dir = ScratchDir("demo");
  if (dir.empty() || !MakeDemo(mkdemo, dir)) {
    NaRow(f1, "all frames", g1, "cannot write the demo database");
    return 1;
  }
  std::string error;
  std::vector<StepFrames> steps = CaptureFrames(dir, kFrameKeys, error);
  steps[0].name = "first record screen";
  if (!error.empty()) std::fprintf(stderr, "frames: %s\n", error.c_str());

  std::string nerr;
  if (!ncref::Start("xterm-256color", nerr))
    std::fprintf(stderr, "frames: ncurses: %s\n", nerr.c_str());
  bool have_ncurses = nerr.empty();
  // The limit uses what the terminal type advertises; without ncurses, xterm's set.
  LimitCaps caps;
  if (have_ncurses) {
    ncref::Terminal t = ncref::Capabilities();
    caps = {t.bce, t.ech, t.el, t.rep, t.ht, t.hpa, t.vpa, t.autowrap};
  }

  term_output::Settings settings;  // what the session picks for xterm-256color
  term_output::Shown shown;
  term_output::Forget(shown);
  LimitState limit;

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
      c.ideal += LimitBytes(limit, s, caps);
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

  // Figure 1 rows. The limit bounds the sequence: bytes so far below the limit so far mean the
  // limit is wrong, not that the frames are good.
  bool limit_bug = false;
  size_t ours_so_far = 0, theirs_so_far = 0, ideal_so_far = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const StepCost& c = cost[i];
    ours_so_far += c.ours;
    theirs_so_far += c.theirs;
    ideal_so_far += c.ideal;
    bool one_field = i == 1 || i == 4;  // the toggle and the digit repaint one field
    const std::string& goal = one_field ? g1b : g1;
    if (!c.has) {
      NaRow(f1, steps[i].name, goal, "no frame came");
      continue;
    }
    bool below = ours_so_far < ideal_so_far || (have_ncurses && theirs_so_far < ideal_so_far);
    limit_bug |= below;
    bool met = (!have_ncurses || c.ours <= c.theirs) && (!one_field || c.ours <= 2 * c.ideal);
    std::string ref = (have_ncurses ? "ncurses " + std::to_string(c.theirs) : "ncurses n/a") +
                      ", limit " + std::to_string(c.ideal);
    std::string ratio = (have_ncurses ? Ratio(double(c.ours), double(c.theirs)) : "-") + " / " +
                        Ratio(double(c.ours), double(c.ideal));
    Row(f1,
        steps[i].name + (steps[i].frames.size() > 1
                             ? " [" + std::to_string(steps[i].frames.size()) + " flushes]"
                             : ""),
        std::to_string(c.ours) + " B", ref, ratio, goal,
        below ? "LIMIT BUG (below the limit)" : Verdict(met));
  }
  if (limit_bug) std::fprintf(stderr, "frames: a frame beat the physical limit: fix the limit\n");
  {
    // The same frames with REP, as TOLVANIK_REP=1 asks where terminfo advertises it.
    term_output::Settings rep = settings;
    rep.rep = true;
    term_output::Shown with;
    term_output::Forget(with);
    std::string list, limits;
    bool below = false;
    size_t rep_so_far = 0, ideal_rep = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      size_t n = 0;
      for (const Snapshot& s : steps[i].frames)
        n += term_output::Frame(with, s.cells, s.cursor, rep, 25, 80).size();
      rep_so_far += n;
      ideal_rep += cost[i].ideal;
      below |= rep_so_far < ideal_rep;
      list += (i ? " / " : "") + std::to_string(n);
      limits += (i ? " / " : "") + std::to_string(cost[i].ideal);
    }
    Row(f1, "the same six steps with REP (TOLVANIK_REP=1)", list + " B", "limit " + limits, "-",
        "(reported)", below ? "LIMIT BUG (below the limit)" : "-");
  }
  {
    double worst = 0;
    int failures = 0;
    int n = CheckLimit(caps, have_ncurses, worst, failures);
    Row(f1,
        "limit check: " + std::to_string(n) + " random frames in " + std::to_string(kSequences) +
            " sequences",
        std::to_string(failures) + " below the limit",
        "least bytes / limit, so far: " + Fmt("%.2f", worst) +
            (have_ncurses ? " (ours and ncurses)" : " (ours)"),
        "-", "0 below", failures == 0 ? "met" : "LIMIT BUG");
  }

  // Start-up, counted alike: the real program's mode set-up and first screen on a pty, against
  // ncurses' start-up bytes and its first screen.
  // The captured keys changed the database: a fresh copy for the real program.
  RemoveScratch(dir);
  dir = ScratchDir("demo");
  if (have_ncurses && cost[0].has && !dir.empty() && MakeDemo(mkdemo, dir)) {
    long ours = StartupBytesOnPty(tolvanik, dir, SnapshotText(steps[0].frames.back()));
    size_t theirs = ncref::StartupBytes() + cost[0].theirs;
    if (ours < 0)
      NaRow(f1, "start-up: mode set-up and first screen", g1, "the program did not start");
    else
      Row(f1, "start-up on a pty: mode set-up, first screen", std::to_string(ours) + " B",
          "ncurses " + std::to_string(theirs) + " (set-up included)",
          Ratio(double(ours), double(theirs)), g1, Verdict(static_cast<size_t>(ours) <= theirs));
  }
  RemoveScratch(dir);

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
      NaRow(f2, steps[i].name, g2, "no frame came");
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
        Ratio(ours, theirs), g2, Verdict(ours < theirs));
  }
  if (have_ncurses) ncref::Stop();
  return 0;
}

std::string FirstScreenText(const std::string& dir) {
  std::string error;
  std::vector<StepFrames> steps = CaptureFrames(dir, {}, error);
  if (steps.empty() || steps[0].frames.empty()) return "";
  return SnapshotText(steps[0].frames.back());
}

}  // namespace bench
