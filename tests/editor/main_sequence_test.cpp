// The main sequence run whole: configuration, /DEBUG, the side file, the missing-database report,
// the normal end and the run-time error ends.
#include "editor/main_sequence.h"

#include <gtest/gtest.h>

#include "editor/state.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/headless.h"
#include "tests/editor/support.h"

namespace {

using namespace testing_support;
using editor::state;

void SetArgs(std::vector<std::string> args) {
  args.insert(args.begin(), "tolvanik");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  host::SetArgs(static_cast<int>(argv.size()), argv.data());
}

class MainSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    console::Start();
    dosfile::Start();
    SetArgs({});
    std::filesystem::create_directory("igm");
  }
  void TearDown() override { SetArgs({}); }
  TempDir dir_;
};

TEST_F(MainSequenceTest, MissingDatabaseReport) {
  WriteFile("TOLVANIK.CFG", "c:\\games\\igm\\\n");
  WaitRecorder::Install();
  console::Start();
  EXPECT_EQ(editor::Main(), 0);
  const std::vector<std::string> rows = {
      " ",
      "  ERROR:  TOLVANIK could not locate the Hollowmere's ",
      "  HALVORNE.DAT file, which is REQUIRED for you to edit ",
      "  the IGM's database records.",
      " ",
      "  TOLVANIK looked for this file, which was not found: ",
      "    C:\\GAMES\\IGM\\HALVORNE.DAT",
      " ",
      "  Problem Solving Note: Make sure the TOLVANIK.CFG file contains ",
      "  the correct path to where the IGM's data files are located.",
      " ",
      "  Terminating TOLVANIK after 3 seconds delay.  ",
  };
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(headless::Row(static_cast<uint8_t>(i + 1)),
              rows[i] + std::string(80 - rows[i].size(), ' '))
        << "row " << i + 1;
  for (uint8_t r = 13; r <= 25; ++r) EXPECT_EQ(headless::Row(r), std::string(80, ' '));
  ExpectSegs(2, {{1, "  ", 0x07},
                 {3, "ERROR:  ", 0x0C},
                 {11, "TOLVANIK ", 0x0A},
                 {20, "could not locate the ", 0x0B},
                 {41, "Hollowmere's ", 0x0C}});
  ExpectSegs(3,
             {{3, "HALVORNE.DAT ", 0x0D}, {16, "file, which is ", 0x0B}, {31, "REQUIRED ", 0x0F}});
  ExpectSegs(7, {{5, "C:\\GAMES\\IGM\\HALVORNE.DAT", 0x0E}});
  ExpectSegs(9, {{3, "Problem Solving Note: ", 0x0D},
                 {25, "Make sure the ", 0x0F},
                 {39, "TOLVANIK.CFG ", 0x0B},
                 {52, "file contains ", 0x0F}});
  ExpectSegs(
      12,
      {{3, "Terminating ", 0x0B}, {15, "TOLVANIK ", 0x0A}, {24, "after 3 seconds delay.  ", 0x0B}});
  EXPECT_FALSE(host::CursorVisible());
  // The screen is kept for after the end, then the 3-second wait; no other wait.
  EXPECT_EQ(WaitRecorder::Get().events, (std::vector<std::string>{"keep 1", "wait 3000"}));
  EXPECT_EQ(state.DataPath.str(), "C:\\GAMES\\IGM\\");
}

TEST_F(MainSequenceTest, ConfigurationLineIsUpperCasedAndUsedAsItStands) {
  struct Case {
    std::string cfg;
    std::string data_path;
    const char* db_name;  // where the database lies, relative to the current directory
  } const cases[] = {
      {"igm/\nsecond/\n", "IGM/", "igm/Halvorne.Dat"},
      {"igm\\\r\nsecond\\\r\n", "IGM\\", "igm/halvorne.dat"},
      {"", "", "halvorne.DAT"},
      {"igm", "IGM", nullptr},          // no separator: IGMHALVORNE.DAT
      {" igm/ \n", " IGM/ ", nullptr},  // no trimming
      {"c:\\games\\igm\\\n", "C:\\GAMES\\IGM\\", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("config '" + c.cfg + "'");
    SetUp();
    std::filesystem::remove_all("igm");
    std::filesystem::remove("halvorne.DAT");
    std::filesystem::create_directory("igm");
    WriteFile("TOLVANIK.CFG", c.cfg);
    if (c.db_name) WriteDatabase(c.db_name, NumberedRecords(2));
    headless::PushText("Q");
    EXPECT_EQ(editor::Main(), 0);
    EXPECT_EQ(state.DataPath.str(), c.data_path);
    EXPECT_EQ(state.DatabasePath.str(), c.data_path + "HALVORNE.DAT");
    if (c.db_name) {
      // The record screen ran: record 1 of 2 is shown, and Q was read.
      EXPECT_EQ(headless::Text(22, 4, 8), "Player 1");
      EXPECT_EQ(headless::PendingSteps(), 0u);
    } else {
      EXPECT_EQ(headless::Row(7).substr(0, 4 + c.data_path.size() + 12),
                "    " + c.data_path + "HALVORNE.DAT");
      EXPECT_TRUE(host::KeyWaiting());  // the Q was never read
      EXPECT_EQ(headless::Now(), 3000u);
    }
  }
}

TEST_F(MainSequenceTest, DebugModeOnlyForAFirstParameterOfDebug) {
  WriteFile("TOLVANIK.CFG", "igm/\n");
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, false},         {{"/debug"}, true},         {{"/Debug"}, true},
      {{"/DEBUG"}, true},  {{"/DEBUG", "more"}, true}, {{"/DEBUGX"}, false},
      {{"-debug"}, false}, {{"debug"}, false},         {{"x", "/DEBUG"}, false},
  };
  for (const auto& [args, debug] : cases) {
    headless::Start();
    SetArgs(args);
    EXPECT_EQ(editor::Main(), 0);
    EXPECT_EQ(state.DebugMode, debug) << (args.empty() ? "(none)" : args[0]);
  }
  // With the database found, debug mode shows on the record screen.
  WriteDatabase("igm/halvorne.dat", NumberedRecords(1));
  headless::Start();
  SetArgs({"/debug"});
  headless::PushText("q");
  EXPECT_EQ(editor::Main(), 0);
  EXPECT_EQ(headless::Text(52, 23, 12), "[Debug Mode]");
}

TEST_F(MainSequenceTest, SideFileIsRemovedFromTheCurrentDirectoryOnly) {
  WriteFile("TOLVANIK.CFG", "igm/\n");
  WriteFile("halvorne.dax", "side");
  WriteFile("igm/HALVORNE.DAX", "side");
  EXPECT_EQ(editor::Main(), 0);
  EXPECT_FALSE(std::filesystem::exists("halvorne.dax"));
  EXPECT_TRUE(std::filesystem::exists("igm/HALVORNE.DAX"));
  // One that cannot be deleted (a directory) is left in place silently.
  std::filesystem::create_directory("HALVORNE.DAX");
  headless::Start();
  EXPECT_EQ(editor::Main(), 0);
  EXPECT_TRUE(std::filesystem::is_directory("HALVORNE.DAX"));
}

TEST_F(MainSequenceTest, NormalEndAfterQ) {
  WriteFile("TOLVANIK.CFG", "IGM\\\n");
  auto records = NumberedRecords(3);
  WriteDatabase("igm/HALVORNE.DAT", records);
  headless::PushText("]fQ");
  EXPECT_EQ(editor::Main(), 0);
  EXPECT_EQ(state.RecordIndex, 1);
  EXPECT_EQ(headless::Text(22, 4, 8), "Player 2");
  EXPECT_EQ(headless::Text(24, 12, 5), "Yes! ");
  EXPECT_EQ(ReadFile("igm/HALVORNE.DAT").at(107 + 98), 1);
  EXPECT_FALSE(host::CursorVisible());
  EXPECT_EQ(headless::Now(), 0u);  // no waits on this path
}

TEST_F(MainSequenceTest, FileFailuresEndWithTheRunTimeError) {
  // The stand-in installation leaves the configuration missing: its open fails.
  EXPECT_EXIT(editor::Main(), ::testing::ExitedWithCode(2), "Runtime error 2.*TOLVANIK.CFG");
  // A configuration that cannot be opened.
  std::filesystem::create_directory("TOLVANIK.CFG");
  EXPECT_EXIT(editor::Main(), ::testing::ExitedWithCode(5), "Runtime error 5.*TOLVANIK.CFG");
  std::filesystem::remove("TOLVANIK.CFG");
  // A database that exists but cannot be read: 0 bytes, a read past the end.
  WriteFile("TOLVANIK.CFG", "igm/\n");
  WriteFile("igm/HALVORNE.DAT", "");
  EXPECT_EXIT(editor::Main(), ::testing::ExitedWithCode(100),
              "Runtime error 100.*IGM/HALVORNE.DAT");
}

}  // namespace
