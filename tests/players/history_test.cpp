// The history's names, settings and retention rule, and the change log read from its end.
#include "players/history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "players/changelog.h"
#include "tests/players/fixture.h"

namespace {

TEST(HistoryNames, OnlyTheNamesTheBackupsMakeAreBackups) {
  EXPECT_EQ(history::BackupName("20261225-075500", 4242, 1), "HALVORNE-20261225-075500-4242.DAT");
  EXPECT_EQ(history::BackupName("20261225-075500", 4242, 3), "HALVORNE-20261225-075500-4242-3.DAT");
  struct Case {
    const char* name;
    bool backup;
  } cases[] = {
      {"HALVORNE-20261225-075500-4242.DAT", true},
      {"HALVORNE-20261225-075500-4242-12.DAT", true},
      {"HALVORNE-20261225-075500-4242-notes.txt", false},
      {"HALVORNE-KEEP-before-season.DAT", false},
      {"HALVORNE-20261225-075500-KEEP-before-season.DAT", false},
      {"HALVORNE-20261225-075500-4242.DAT.bak", false},
      {"HALVORNE-1A2B3C4D-20261225-075500-4242.DAT", false},  // the old place's names
      {"halvorne-20261225-075500-4242.dat", false},
      {"HALVORNE-20261225-075500-.DAT", false},
      {"HALVORNE-2026122-0755000-4242.DAT", false},
      {"HALVORNE-20261225-075500-4242--2.DAT", false},
      {"HALVORNE-20261225-075500-4242-2-3.DAT", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(history::IsBackupName(c.name), c.backup) << c.name;

  struct Temporary {
    const char* name;
    bool temporary;
    uint32_t pid;
  } temporaries[] = {
      {".~HALVORNE-20261225-075500-4242.DAT.4242.0", true, 4242},
      {".~HALVORNE-20261225-075500-4242-2.DAT.77.13", true, 77},
      {".~HALVORNE.DAT.4242.0", false, 0},  // another maker's
      {".~HALVORNE-20261225-075500-4242.DAT.4242", false, 0},
      {".~HALVORNE-20261225-075500-4242.DAT.x.0", false, 0},
      {"HALVORNE-20261225-075500-4242.DAT.4242.0", false, 0},
  };
  for (const Temporary& t : temporaries) {
    uint32_t pid = 0;
    EXPECT_EQ(history::IsTemporaryName(t.name, pid), t.temporary) << t.name;
    EXPECT_EQ(pid, t.pid) << t.name;
  }
}

TEST(HistoryRetention, TheNewestAndTheFirstOfEachRecentDayStay) {
  auto name = [](const char* day, const char* time) {
    return history::BackupName(std::string(day) + "-" + time, 1, 1);
  };
  // Oldest first: a day before the window, two earlier days of the window, a burst today.
  const std::vector<std::string> names = {
      name("20261101", "090000"),  // 0: before the window
      name("20261123", "090000"),  // 1: first of its day (before the window too)
      name("20261126", "090000"),  // 2: first of the window's first day
      name("20261126", "100000"),  // 3
      name("20261224", "090000"),  // 4: first of its day
      name("20261224", "100000"),  // 5
      name("20261225", "090000"),  // 6: first of today
      name("20261225", "090001"),  // 7
      name("20261225", "090002"),  // 8
      name("20261225", "090003"),  // 9
  };
  struct Case {
    uint32_t keep;
    std::vector<bool> kept;
  } cases[] = {
      {2, {false, false, true, false, true, false, true, false, true, true}},
      {5, {false, false, true, false, true, true, true, true, true, true}},
      {20, std::vector<bool>(names.size(), true)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(history::Kept(names, c.keep, "20261126"), c.kept) << "keep " << c.keep;
}

TEST(HistorySettings, BackupsKeptAreAWholeNumberOrAProblem) {
  struct Case {
    const char* value;  // nullptr: unset
    uint32_t keep;
    bool problem;
  } cases[] = {
      {nullptr, 20, false},  {"", 20, false},
      {"0", 0, false},       {"7", 7, false},
      {"007", 7, false},     {"1000000", 1000000, false},
      {"1000001", 20, true}, {"abc", 20, true},
      {"-1", 20, true},      {"+3", 20, true},
      {"2.5", 20, true},     {" 3", 20, true},
      {"3x", 20, true},      {"99999999999999999999", 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    testing_support::SetEnv("TOLVANIK_BACKUPS", c.value);
    history::Start();
    EXPECT_EQ(history::KeepCount(), c.keep);
    EXPECT_EQ(history::SettingsProblem().empty(), !c.problem) << history::SettingsProblem();
  }
  testing_support::SetEnv("TOLVANIK_BACKUPS", nullptr);
  history::Start();
}

TEST(ChangeLog, TheTailIsReadFromTheEndOfAnyLog) {
  testing_support::TempDir dir;
  const std::string line1 = "2026-12-25T09:00:00+00:00 record 1 set: Gems: 0 -> 1";
  const std::string line2 = "2026-12-25T09:00:01+00:00 record 2 import merged: Gems: 0 -> 2";
  const std::string line3 = "2026-12-25T09:00:02+00:00 record 1 restore: Gems: 1 -> 0";
  // 300 MiB of holes before the lines: more than any log is read whole.
  {
    testing_support::WriteFile("big.log", "");
    std::filesystem::resize_file("big.log", 300 << 20);
    std::fstream big("big.log", std::ios::in | std::ios::out | std::ios::binary);
    std::string tail = "\n" + line1 + "\n" + line2 + "\r\n" + line3 + "\n";
    big.seekp(300 << 20);
    big.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    ASSERT_TRUE(big.good());
  }
  testing_support::WriteFile("fragment.log", line1 + "\n" + line2 + "\n2027-0");
  struct Case {
    const char* file;
    uint32_t n;
    uint32_t record;
    std::vector<std::string> lines;
  } cases[] = {
      {"big.log", 3, 0, {line1, line2, line3}},
      {"big.log", 2, 0, {line2, line3}},
      {"big.log", 5, 1, {line1, line3}},
      {"big.log", 1, 2, {line2}},
      {"big.log", 0, 0, {}},
      {"fragment.log", 2, 0, {line2, "2027-0"}},  // a line cut short by an earlier build
      {"missing.log", 3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.n) + " " + std::to_string(c.record));
    std::vector<std::string> lines = {"stale"};
    ASSERT_EQ(changelog::Tail(c.file, c.n, c.record, lines), 0);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(ChangeLog, LinesAndChangesTakeApartAsTheyWereWritten) {
  players::PlayerRecord before, after;
  before.SetText(players::Field::RealName, "Al, \"the\" -> one");
  after.SetText(players::Field::RealName, "Bo");
  after.SetNumber(players::Field::GoldCoins, -7);
  std::string line = changelog::LineFor("2026-12-25T09:00:00+00:00", 3, before, after, "set", true);
  changelog::Entry e;
  ASSERT_TRUE(changelog::ParseLine(line, e)) << line;
  EXPECT_EQ(e.time, "2026-12-25T09:00:00+00:00");
  EXPECT_EQ(e.record, 4u);
  EXPECT_EQ(e.source, "set merged");
  std::vector<changelog::Change> changes;
  ASSERT_TRUE(changelog::ParseChanges(e.changes, changes)) << e.changes;
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].field, "RealName");
  EXPECT_EQ(changes[0].old_value, "\"Al, \\\"the\\\" -> one\"");
  EXPECT_EQ(changes[0].new_value, "\"Bo\"");
  EXPECT_EQ(changes[1].field, "GoldCoins");
  EXPECT_EQ(changes[1].old_value, "0");
  EXPECT_EQ(changes[1].new_value, "-7");
  EXPECT_TRUE(changelog::ParseChanges("no field changed", changes));
  EXPECT_TRUE(changes.empty());
  for (const char* bad : {"2026 record x set: a", "2026 record 0 set: a", "2026 set: a", "x"})
    EXPECT_FALSE(changelog::ParseLine(bad, e)) << bad;
  for (const char* bad : {"Gems: 1 ->", "Gems 1 -> 2", "Gems: \"a -> 2", "Gems: 1 -> 2,"})
    EXPECT_FALSE(changelog::ParseChanges(bad, changes)) << bad;
}

}  // namespace
