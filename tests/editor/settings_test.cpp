// The editor's settings read before it starts: a backup setting that is no whole number is
// said on standard error and ends the program before it looks for a terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::TempDir;

// The program started as the editor with the environment's TOLVANIK_BACKUPS set to value,
// without a terminal: its exit status and what it said on standard error.
std::pair<int, std::string> EditorWithBackups(const char* value) {
  testing_support::ProgramRun run =
      testing_support::RunProgram(std::getenv("TOLVANIK_BIN"), {}, {{"TOLVANIK_BACKUPS", value}});
  return {run.status, run.err};
}

TEST(EditorSettings, ABackupSettingThatIsNoWholeNumberIsSaidBeforeTheEditorStarts) {
  if (!std::getenv("TOLVANIK_BIN")) GTEST_SKIP() << "TOLVANIK_BIN is not set";
  TempDir dir;
  auto [status, err] = EditorWithBackups("twenty");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 64);
  EXPECT_EQ(err.find("tolvanik: TOLVANIK_BACKUPS=twenty: give a whole number"), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // A good value reaches the terminal check (there is none here).
  auto [fine, said] = EditorWithBackups("5");
  EXPECT_TRUE(WIFEXITED(fine) && WEXITSTATUS(fine) == 1) << fine << said;
}

}  // namespace
