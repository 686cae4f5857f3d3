// Terminal descriptions: what is read from them, and the frames and keys that follow under each
// type. The entries come from tests/fixtures/terminfo, compiled with tic for this run only, so
// no test depends on the machine's database.
#include "platform/terminfo.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/term_input.h"
#include "platform/terminal.h"
#include "tests/platform/model_terminal.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace model_terminal;  // NOLINT: the model and its checks are what these tests use
using term_input::NamedKey;

// The compiled fixtures' directory, made once per process; "" when tic is missing or fails.
const std::string& CompiledFixtures() {
  static const std::string dir = [] {
    fs::path src =
        fs::absolute(fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "terminfo");
    std::string out = testing_support::ScratchForProcess("terminfo");
    for (const auto& e : fs::directory_iterator(src)) {
      if (e.path().extension() != ".src") continue;
      std::string cmd = "tic -x -o '" + out + "' '" + e.path().string() + "' 2>/dev/null";
      if (std::system(cmd.c_str()) != 0) return std::string();
    }
    return out;
  }();
  return dir;
}

// Points the terminfo library at the fixtures alone while a test runs.
class Terminfo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CompiledFixtures().empty()) GTEST_SKIP() << "tic (ncurses-bin) cannot compile fixtures";
    Save("TERMINFO", terminfo_);
    Save("TERMINFO_DIRS", dirs_);
    setenv("TERMINFO", CompiledFixtures().c_str(), 1);
    setenv("TERMINFO_DIRS", CompiledFixtures().c_str(), 1);
  }
  void TearDown() override {
    Restore("TERMINFO", terminfo_);
    Restore("TERMINFO_DIRS", dirs_);
  }

 private:
  struct Saved {
    bool set = false;
    std::string value;
  };
  static void Save(const char* name, Saved& s) {
    const char* v = std::getenv(name);
    s.set = v != nullptr;
    s.value = v ? v : "";
  }
  static void Restore(const char* name, const Saved& s) {
    if (s.set)
      setenv(name, s.value.c_str(), 1);
    else
      unsetenv(name);
  }
  Saved terminfo_, dirs_;
};

std::string KeyOf(const terminfo::Caps& caps, NamedKey k) {
  for (const term_input::TableKey& t : caps.keys)
    if (t.key == k) return t.bytes;
  return "(none)";
}

TEST_F(Terminfo, EachTypeGivesItsCapabilitiesAndAMissingOneXtermDefaults) {
  const struct {
    const char* term;
    bool found, bce, ech, rep;
    NamedKey key;
    const char* bytes;
  } cases[] = {
      {"xterm-256color", true, true, true, true, NamedKey::kHome, "\x1bOH"},
      {"screen", true, false, false, false, NamedKey::kHome, "\x1b[1~"},
      {"linux", true, true, true, false, NamedKey::kF1, "\x1b[[A"},
      {"tolvanik-oddkeys", true, true, true, false, NamedKey::kF2, "\x1b[N"},  // REP of a form
      {"tolvanik-missing", false, true, true, false, NamedKey::kHome, "(none)"},
      {"", false, true, true, false, NamedKey::kHome, "(none)"},
      {"../screen", false, true, true, false, NamedKey::kHome, "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    terminfo::Caps caps = terminfo::Read(c.term, -1);
    EXPECT_EQ(caps.found, c.found);
    EXPECT_EQ(caps.bce, c.bce);
    EXPECT_EQ(caps.ech, c.ech);
    EXPECT_EQ(caps.rep, c.rep);
    EXPECT_EQ(KeyOf(caps, c.key), c.bytes);
    EXPECT_TRUE(c.found || caps.keys.empty());
  }
}

// A blue desktop with text, then a grey dialog with a frame, a field and a shadow, then closed.
void Desktop(Screen& sc) {
  for (int i = 0; i < host::kScreenCells; ++i)
    sc.cells[i] = i % 7 == 0 ? Cell{'.', 0x1E} : Cell{' ', 0x17};
}
void OpenDialog(Screen& sc) {
  for (int row = 7; row < 16; ++row) {
    bool edge = row == 7 || row == 15;
    for (int col = 20; col < 60; ++col) {
      bool side = col == 20 || col == 59;
      uint8_t ch = edge ? (side ? 0xC9 : 0xCD) : side ? 0xBA : ' ';
      sc.cells[row * kCols + col] = {ch, 0x70};
    }
    sc.cells[row * kCols + 60] = {sc.cells[row * kCols + 60].ch, 0x08};  // shadow
  }
  Fill(sc, 10, 30, 50, {' ', 0x1F});  // the input field
  Fill(sc, 16, 22, 61, {' ', 0x08});
}

TEST_F(Terminfo, DialogsKeepTheirColoursUnderEveryType) {
  for (const char* term : {"xterm-256color", "screen", "linux", "tolvanik-missing"}) {
    for (bool rep_asked : {false, true}) {
      SCOPED_TRACE(std::string(term) + (rep_asked ? " with REP asked" : ""));
      terminfo::Caps caps = terminfo::Read(term, -1);
      Settings s;
      terminfo::ApplyTo(caps, rep_asked, s);
      Settings has;  // what the terminal itself can do, as its description says
      has.bce = caps.bce;
      has.ech = caps.ech;
      has.rep = caps.rep;
      Vt vt(kRows, kCols, has);
      Screen sc;
      sc.cursor.start = 0x20;
      Desktop(sc);
      vt.Feed(sc.Frame(s));
      ASSERT_EQ(Mismatch(vt, sc.cells, s), "");
      OpenDialog(sc);
      std::string open = sc.Frame(s);
      vt.Feed(open);
      EXPECT_EQ(Mismatch(vt, sc.cells, s), "");
      bool repeats = CsiFinals(open).find('b') != std::string::npos;
      EXPECT_EQ(repeats, caps.rep && rep_asked);
      Desktop(sc);
      vt.Feed(sc.Frame(s));
      EXPECT_EQ(Mismatch(vt, sc.cells, s), "");
    }
  }
}

TEST_F(Terminfo, KeysTheBuiltInTableKnowsKeepTheirMeaningOthersAreAdded) {
  // The common types' keys are all built in with the meaning their descriptions give, but for
  // the Linux console's back tab (ESC Tab, else read as Alt+Tab); the made-up type adds the keys
  // it alone has. Every described key then reads as what its description says.
  const struct {
    const char* term;
    size_t added;
  } cases[] = {{"xterm-256color", 0}, {"screen", 0}, {"linux", 1}, {"tolvanik-oddkeys", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    terminfo::Caps caps = terminfo::Read(c.term, -1);
    ASSERT_FALSE(caps.keys.empty());
    term_input::Settings with;
    with.keys = caps.keys;
    term_input::Decoder d;
    term_input::Reset(d, with);
    EXPECT_EQ(d.table.size(), c.added);
    for (const term_input::TableKey& k : caps.keys) {
      std::vector<term_input::Event> out;
      term_input::Feed(d, k.bytes, 1000, out);
      term_input::Expire(d, 9000, out);
      if (std::string(c.term) == "tolvanik-oddkeys" && k.key == NamedKey::kF1)
        continue;  // the start of a mouse report, built in
      host::KeyStroke want = term_input::KeyForNamed(k.key, 0);
      ASSERT_EQ(out.size(), 1u) << term_input::kNamedKeyCaps[static_cast<size_t>(k.key)];
      EXPECT_EQ(out[0].key.scan, want.scan)
          << term_input::kNamedKeyCaps[static_cast<size_t>(k.key)];
      EXPECT_EQ(out[0].key.shift, want.shift);
    }
  }
}

// What the real session writes for its first frame of cells under TERM=term (with TOLVANIK_REP
// set or not), run in a child on plain pipes; "" when the child could not start.
std::string SessionFrame(const char* term, bool rep, const Cell* cells) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return "";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(in[1]);
    close(out[0]);
    setenv("TERM", term, 1);
    for (const char* v : {"COLORTERM", "NO_COLOR", "TOLVANIK_MONO", "TOLVANIK_CP437",
                          "TOLVANIK_BLINK", "TOLVANIK_REP"})
      unsetenv(v);
    if (rep) setenv("TOLVANIK_REP", "1", 1);
    terminal::Options o;
    o.in_fd = in[0];
    o.out_fd = out[1];
    o.install_signal_handlers = false;
    if (!terminal::Start(o)) _exit(99);
    std::copy(cells, cells + host::kScreenCells, host::VideoCells());
    host::SetCursorShape(0x20, 0);
    host::Flush();
    _exit(0);  // no restore: only the frame is wanted
  }
  close(in[0]);
  close(out[1]);
  std::string bytes;
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;  // bounded: a child that hangs fails the test
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? bytes : "";
}

TEST_F(Terminfo, TheSessionDrawsAsTheEntryOfItsTermSays) {
  const struct {
    const char* term;
    bool rep_asked;
    const char* used;  // CSI finals of the frame
    const char* not_used;
  } cases[] = {
      {"screen", true, "", "XKb"},         {"xterm-256color", true, "b", ""},
      {"xterm-256color", false, "", "b"},  {"linux", true, "", "b"},
      {"tolvanik-missing", true, "", "b"},
  };
  Screen sc;
  Desktop(sc);
  OpenDialog(sc);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.rep_asked ? " with REP asked" : ""));
    std::string frame = SessionFrame(c.term, c.rep_asked, sc.cells);
    ASSERT_FALSE(frame.empty());
    terminfo::Caps caps = terminfo::Read(c.term, -1);
    Settings has;
    has.bce = caps.bce;
    has.ech = caps.ech;
    has.rep = caps.rep;
    Vt vt(kRows, kCols, has);
    vt.Feed(frame);
    EXPECT_EQ(Mismatch(vt, sc.cells, Settings()), "");
    std::string finals = CsiFinals(frame);
    for (const char* u = c.used; *u; ++u) EXPECT_NE(finals.find(*u), std::string::npos) << *u;
    for (const char* n = c.not_used; *n; ++n) EXPECT_EQ(finals.find(*n), std::string::npos) << *n;
  }
}

}  // namespace
