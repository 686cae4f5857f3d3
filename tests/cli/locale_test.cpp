// The command line's text in a locale that is not UTF-8 (Latin-1 here): names, error lines and
// arguments in that set, JSON and CSV in UTF-8 always.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/cli/fixture.h"
#include "tests/support/locales.h"

namespace {

using namespace cli_test;
using players::Field;
using players::PlayerRecord;

// The locale variables of the test, put back afterwards.
class CliLocaleTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    for (const char* v : kVars) {
      const char* now = std::getenv(v);
      saved_.emplace_back(now != nullptr, now ? now : "");
      unsetenv(v);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kVars); ++i)
      if (saved_[i].first)
        setenv(kVars[i], saved_[i].second.c_str(), 1);
      else
        unsetenv(kVars[i]);
    CliTest::TearDown();
  }
  static constexpr const char* kVars[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH",
                                          "TOLVANIK_CP437"};
  std::vector<std::pair<bool, std::string>> saved_;
};

TEST_F(CliLocaleTest, TextFollowsTheLocalesSetAndJsonStaysUtf8) {
  const std::string latin1 = testing_support::CompiledLocale("en_US.ISO-8859-1");
  if (latin1.empty()) GTEST_SKIP() << "localedef (locales) cannot compile locales";
  std::vector<PlayerRecord> records = Players(1);
  records[0].SetText(Field::RealName, "Zo\x89 \xC4\xC4");  // ë and two box lines
  WriteDb(FileOf(records));
  setenv("LOCPATH", latin1.c_str(), 1);
  setenv("LC_ALL", "en_US.ISO-8859-1", 1);

  std::vector<std::string> list = Lines(Cli({"list"}).out);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[1].find("Zo\xEB --  "), std::string::npos) << list[1];
  EXPECT_NE(Cli({"show", "1"}).out.find(": Zo\xEB --\n"), std::string::npos);
  EXPECT_NE(Cli({"export"}).out.find("\"Zo\xC3\xAB \xE2\x94\x80\xE2\x94\x80\""), std::string::npos)
      << "JSON stays UTF-8";

  // An argument in the set: ë is Latin-1's 0xEB, stored as code page 437's 0x89.
  ASSERT_EQ(Cli({"set", "1", "LordName=Bj\xF6rn"}).code, 0);
  std::string db = ReadDb();
  EXPECT_EQ(db.substr(51, 6), std::string("\x05"
                                          "Bj\x94rn",
                                          6));
  // The log holds UTF-8; log shows it in the set, as list does.
  EXPECT_NE(Cli({"log"}).out.find("-> \"Bj\xF6rn\"\n"), std::string::npos);
  Result euro = Cli({"set", "1", "LordName=\xA4"});  // ¤ has no code page 437 byte
  EXPECT_EQ(euro.code, 65);
  EXPECT_NE(euro.err.find("character 1 has no code page 437 byte"), std::string::npos);

  // Error lines: a path's bytes that are the set's own characters stay, its controls (0x85 is
  // a C1 control in Latin-1) show as \xHH.
  Result err = Cli({"list", "--db", "caf\xE9\x85"});
  EXPECT_EQ(err.err, "tolvanik: caf\xE9\\x85: no database there (no such file or directory)\n");
}

}  // namespace
