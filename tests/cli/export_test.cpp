// Where an export goes: standard output for -o -, a file replaced in one step, and never the
// database or a file of its history, whatever spelling or link names it; paths that are not
// UTF-8 still make valid JSON.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/cli/fixture.h"

namespace {

using namespace cli_test;

TEST_F(CliTest, ExportGoesToStandardOutputOrAFileButNeverTheDatabase) {
  WriteDb(FileOf(Players(3)));
  const std::string to_stdout = Cli({"export"}).out;
  Result dash = Cli({"export", "-o", "-"});
  EXPECT_EQ(dash.code, 0);
  EXPECT_EQ(dash.out, to_stdout);
  EXPECT_FALSE(std::filesystem::exists("-"));
  ASSERT_EQ(Cli({"export", "-o", "out.json"}).code, 0);
  EXPECT_EQ(ReadFile("out.json"), to_stdout);

  std::filesystem::create_directory("igm/TOLVANIK");
  WriteFile("igm/TOLVANIK/HALVORNE-20270101-000000-1.DAT", FileOf(Players(3)));
  std::filesystem::create_directory("backups");
  WriteFile("backups/HALVORNE-12345678-20270101-000000-1.DAT", FileOf(Players(3)));
  std::filesystem::create_symlink("igm/HALVORNE.DAT", "link.dat");
  ASSERT_EQ(link("igm/HALVORNE.DAT", "hard.dat"), 0);
  const auto before = Tree();
  for (const std::string& target :
       {std::string("igm/HALVORNE.DAT"), std::string("igm/halvorne.dat"),
        std::string("IGM/Halvorne.Dat"), (dir_.path() / "igm/./HALVORNE.DAT").string(),
        std::string("link.dat"), std::string("hard.dat"),
        std::string("igm/TOLVANIK/HALVORNE-20270101-000000-1.DAT"),
        std::string("igm/tolvanik/new.json"),
        std::string("backups/HALVORNE-12345678-20270101-000000-1.DAT")}) {
    for (const char* format : {"json", "csv"}) {
      Result r = Cli({"export", "--format", format, "-o", target});
      EXPECT_EQ(r.code, 64) << target;
      EXPECT_NE(r.err.find(target + ": not written"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(Tree(), before);

  // A history that TOLVANIK_HISTORY puts elsewhere is the database's history all the same.
  std::filesystem::create_directory("elsewhere");
  setenv("TOLVANIK_HISTORY", "elsewhere", 1);
  Result named = Cli({"export", "-o", "ELSEWHERE/x.json"});
  EXPECT_EQ(named.code, 64);
  EXPECT_NE(named.err.find("it lies in the database's history"), std::string::npos) << named.err;
  EXPECT_FALSE(std::filesystem::exists("elsewhere/x.json"));
}

// -q silences what a command says about its work, never the data it was asked to write.
TEST_F(CliTest, QuietKeepsTheDataAnExportWasAskedFor) {
  WriteDb(FileOf(Players(3)));
  const std::string all = Cli({"export"}).out;
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(Cli({"-q", "export", "-o", "-"}).out, all);
  EXPECT_EQ(Cli({"export", "--quiet", "--format", "csv"}).out,
            Cli({"export", "--format", "csv"}).out);
  Result file = Cli({"-q", "export", "-o", "out.json"});
  EXPECT_EQ(file.code, 0);
  EXPECT_EQ(ReadFile("out.json"), all);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-q", "list"},
                                               {"-q", "show", "1"},
                                               {"-q", "set", "1", "Gems=1"},
                                               {"-q", "backups"},
                                               {"-q", "log"}}) {
    Result r = Cli(args);
    EXPECT_EQ(r.code, 0) << args[1] << r.err;
    EXPECT_EQ(r.out, "") << args[1];
  }
}

// A database read that fails midway ends the export on its run-time error, and the file being
// replaced is left as it was, with no temporary file beside it.
TEST_F(CliTest, AnExportWhoseReadFailsMidwayLeavesNothingBehind) {
  WriteDb(FileOf(Players(5000)));  // more than one locked read, and more than one write out
  WriteFile("old.json", "the export before\n");
  const auto before = Tree();
  for (const char* format : {"json", "csv"}) {
    for (const char* target : {"old.json", "new.json"}) {
      EXPECT_EXIT(
          {
            int reads = 0;
            dosfile::SetReadFault([&reads](const std::string&) -> int16_t {
              return ++reads == 2 ? dosfile::kDiskReadError : dosfile::kOk;
            });
            Cli({"export", "--format", format, "-o", target});
          },
          testing::ExitedWithCode(dosfile::kDiskReadError), "Runtime error 100: reading ")
          << format << " " << target;
      EXPECT_EQ(Tree(), before) << format << " " << target;
    }
  }
}

TEST_F(CliTest, PathsThatAreNotUtf8AreEscapedInJson) {
  const std::string dir = "caf\xE9";
  std::filesystem::create_directory(dir);
  WriteFile(dir + "/HALVORNE.DAT", FileOf(Players(1)));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", "--db", dir}, {"check", "--json", "--db", dir}}) {
    Result r = Cli(args);
    EXPECT_EQ(r.code, 0) << args[0] << r.err;
    nlohmann::json doc = nlohmann::json::parse(r.out);  // valid UTF-8 throughout
    std::string database = doc["database"];
    EXPECT_EQ(database.substr(database.size() - 20), "caf\\xe9/HALVORNE.DAT") << args[0];
  }
}

}  // namespace
