// The real program: a command word runs without any terminal, from a session that has none.
#include "tests/support/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/fixture.h"

namespace {

using namespace cli_test;

// Runs the program with args as a script would: no terminal, standard input from /dev/null.
testing_support::ProgramRun Program(const std::vector<std::string>& args) {
  return testing_support::RunProgram(std::getenv("TOLVANIK_BIN"), args);
}

TEST_F(CliTest, CommandsRunWithoutATerminal) {
  if (!std::getenv("TOLVANIK_BIN")) GTEST_SKIP() << "TOLVANIK_BIN is not set";
  WriteDb(FileOf(Players(2)));
  testing_support::ProgramRun list = Program({"list"});
  ASSERT_TRUE(WIFEXITED(list.status));
  EXPECT_EQ(WEXITSTATUS(list.status), 0);
  EXPECT_NE(list.out.find("Player 2"), std::string::npos) << list.out;
  testing_support::ProgramRun set = Program({"set", "1", "Gems=16001"});
  EXPECT_EQ(WEXITSTATUS(set.status), 65);
  // Without a terminal the editor cannot start: a parameter it would take is reported as an
  // unknown command, a usage error; the editor's own start says it needs a terminal.
  EXPECT_EQ(WEXITSTATUS(Program({"lsit"}).status), 64);
  EXPECT_EQ(WEXITSTATUS(Program({"7"}).status), 64);
  EXPECT_EQ(WEXITSTATUS(Program({"/debug"}).status), 1);
  EXPECT_EQ(WEXITSTATUS(Program({}).status), 1);
  EXPECT_EQ(ReadDb(), FileOf(Players(2)));
}

}  // namespace
