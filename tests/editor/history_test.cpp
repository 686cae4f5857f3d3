// The full-screen editor's writes: a backup before the first change, a log line for each, and
// one notice per run when the log cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "editor/command_loop.h"
#include "editor/program.h"
#include "editor/records.h"
#include "players/backup.h"
#include "players/changelog.h"
#include "players/database.h"
#include "tests/editor/support.h"

namespace {

using namespace testing_support;
using editor::state;
using players::Field;

class EditorHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    StartEditor();
    players::SetWriteHooks(editor::History());
    WriteDatabase("halvorne.dat", NumberedRecords(2));
    original_ = ReadFile("halvorne.dat");
    editor::LoadCurrentRecord();
  }
  void TearDown() override { players::SetWriteHooks({}); }
  void RunLoop(const std::string& keys) {
    headless::PushText(keys + "Q");
    editor::RunCommandLoop();
    EXPECT_EQ(headless::PendingSteps(), 0u);
  }
  std::string original_;
  TempDir dir_;
};

TEST_F(EditorHooksTest, TheFirstChangeIsBackedUpAndEveryChangeLogged) {
  RunLoop("FH]F");
  // The history beside the database, as the command line keeps it.
  ASSERT_TRUE(std::filesystem::is_directory("TOLVANIK"));
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator("TOLVANIK"))
    if (e.path().filename() != "TOLVANIK.LOG") files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << "one backup a run";
  EXPECT_EQ(ReadFile(files[0]), original_);
  std::string log = ReadFile("TOLVANIK/TOLVANIK.LOG");
  EXPECT_NE(log.find(" record 1 editor: InDungeon: 0 -> 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" record 1 editor: HadDance: 0 -> 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" record 2 editor: InDungeon: 0 -> 1\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

TEST_F(EditorHooksTest, AnUnwritableLogIsToldOncePerRunAndTheChangeStays) {
  std::filesystem::create_directories("TOLVANIK/TOLVANIK.LOG");
  // The first change brings the notice (photographed, then closed by Enter); the second none,
  // so Q quits.
  Shots::Install();
  headless::PushText("F");
  Shots::Snap();
  RunLoop("\rH");
  ASSERT_EQ(Shots::All().size(), 1u);
  EXPECT_TRUE(Shows(Shots::All()[0], "TOLVANIK.LOG could not be written."))
      << AllText(Shots::All()[0]);
  players::PlayerRecord want = NumberedRecords(2)[0];
  want.SetNumber(Field::InDungeon, 1);
  want.SetNumber(Field::HadDance, 1);
  EXPECT_EQ(ReadFile("halvorne.dat").substr(0, 107), Bytes(want));
}

TEST_F(EditorHooksTest, AHistoryThatCannotBeMadeEndsTheRunBeforeTheWrite) {
  WriteFile("TOLVANIK", "a file where the history directory goes");
  EXPECT_EXIT(RunLoop("F"), ::testing::ExitedWithCode(5),
              "Runtime error 5: making the history directory .*TOLVANIK");
  EXPECT_EQ(ReadFile("halvorne.dat"), original_);
}

}  // namespace
