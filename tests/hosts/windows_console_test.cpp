// The Windows program in its console under Wine, on a pseudo-terminal: the record screen drawn,
// a field edited and written, ], Q with the credits box, exit 0, the console given back.
// Runs when TOLVANIK_WINDOWS_BIN names the built tolvanik.exe (the Windows build's CTest sets
// it); skipped otherwise.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

namespace fs = std::filesystem;

// Wine starts slowly the first time in a prefix: generous, still bounded.
constexpr int kWaitMs = 60000;

// Reads the program's output into the screen until it shows text, at most kWaitMs. Wine's
// console sends only the cells that changed, so the text is looked for on the screen, not in
// the bytes.
bool WaitScreen(pty_harness::Child& c, testing_support::VtScreen& vt, const std::string& text) {
  for (int waited = 0; waited < kWaitMs; waited += 100) {
    vt.FeedFrom(c);
    if (vt.Dump().find(text) != std::string::npos) return true;
    if (c.master_eof) return false;
    pty_harness::WaitFor(c, std::string_view("\0", 1), 100, c.output.size());  // more output
  }
  return false;
}

TEST(WindowsConsole, ARecordIsEditedWrittenAndTheConsoleGivenBack) {
  const char* exe = std::getenv("TOLVANIK_WINDOWS_BIN");
  const char* native = std::getenv("TOLVANIK_BIN");
  if (!exe || !native) GTEST_SKIP() << "TOLVANIK_WINDOWS_BIN is not set";
  const std::string wine_run = fs::absolute("tools/wine-run.sh").string();
  const std::string mkdemo = (fs::path(native).parent_path() / "mkdemo").string();
  testing_support::TempDir dir;
  const std::string demo = (dir.path() / "demo").string();
  ASSERT_EQ(std::system(("'" + mkdemo + "' '" + demo + "' >/dev/null").c_str()), 0);
  const std::string db = demo + "/igm/HALVORNE.DAT";
  const std::string before = testing_support::ReadFile(db);

  pty_harness::Child c;
  ASSERT_TRUE(pty_harness::Spawn(c, [&] {
    if (chdir(demo.c_str()) != 0) return 126;
    execl(wine_run.c_str(), wine_run.c_str(), exe, static_cast<char*>(nullptr));
    return 127;
  }));
  testing_support::VtScreen vt;
  ASSERT_TRUE(WaitScreen(c, vt, "Record Number: 1 of 12")) << vt.Dump();
  pty_harness::Type(c, "5");
  ASSERT_TRUE(WaitScreen(c, vt, "Max HitPoints Today Change")) << vt.Dump();
  pty_harness::Type(c, "1234\r");
  ASSERT_TRUE(WaitScreen(c, vt, "Max HitPoints : 1,234")) << vt.Dump();
  pty_harness::Type(c, "]");
  ASSERT_TRUE(WaitScreen(c, vt, "Record Number: 2 of 12")) << vt.Dump();
  pty_harness::Type(c, "Q");
  ASSERT_TRUE(WaitScreen(c, vt, "Credits")) << vt.Dump();
  pty_harness::Type(c, "\r");
  ASSERT_TRUE(pty_harness::WaitExit(c, kWaitMs)) << c.output;
  EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) << c.status;
  // The console is given back: the terminal's own modes again (Wine's console put them back
  // once the program gave it its modes back), the program's screen gone.
  EXPECT_NE(c.modes.c_lflag & ICANON, 0u);
  EXPECT_NE(c.modes.c_lflag & ECHO, 0u);
  vt.FeedFrom(c);
  EXPECT_EQ(vt.Dump().find("Input key"), std::string::npos) << vt.Dump();
  pty_harness::Finish(c);
  // Record 1's Max HitPoints (offset 74, little-endian) is 1234 now, nothing else changed.
  const std::string after = testing_support::ReadFile(db);
  ASSERT_EQ(after.size(), before.size());
  std::string want = before;
  want[74] = static_cast<char>(1234 & 0xFF);
  want[75] = static_cast<char>(1234 >> 8);
  EXPECT_EQ(after, want);
}

// The console host's own tests, which need a console (the modes given back, the cells following
// the window's size, Ctrl+C after a write): the Windows platform suite's ConsoleHostWindows
// tests, run on a pseudo-terminal under Wine.
TEST(WindowsConsole, TheConsoleModesAreGivenBack) {
  const char* exe = std::getenv("TOLVANIK_WINDOWS_BIN");
  if (!exe) GTEST_SKIP() << "TOLVANIK_WINDOWS_BIN is not set";
  const std::string wine_run = fs::absolute("tools/wine-run.sh").string();
  const std::string suite = (fs::path(exe).parent_path() / "tests" / "platform.exe").string();
  pty_harness::Child c;
  ASSERT_TRUE(pty_harness::Spawn(c, [&] {
    execl(wine_run.c_str(), wine_run.c_str(), suite.c_str(), "--gtest_filter=ConsoleHostWindows.*",
          "--gtest_color=no", static_cast<char*>(nullptr));
    return 127;
  }));
  ASSERT_TRUE(pty_harness::WaitExit(c, kWaitMs)) << c.output;
  testing_support::VtScreen vt;
  vt.FeedFrom(c);
  EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) << vt.Dump();
  EXPECT_NE(vt.Dump().find("[  PASSED  ] 3 tests"), std::string::npos) << vt.Dump();
  pty_harness::Finish(c);
}

}  // namespace
