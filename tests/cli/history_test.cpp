// One history per database: the backups and the change log beside HALVORNE.DAT, retention,
// the restores, and the faults around them.
#include "players/history.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>

#include "players/rules.h"
#include "tests/cli/fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_test;
using players::Field;
using players::PlayerRecord;

constexpr int64_t kDay = 86400;
constexpr int64_t kChristmas = 1798182000;  // 2026-12-25, early in the morning UTC

// True when text has shape's form: '9' a decimal digit, '+' a sign, anything else itself.
bool Shaped(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool digit = c >= '0' && c <= '9';
    if (shape[i] == '9' ? !digit : shape[i] == '+' ? c != '+' && c != '-' : c != shape[i])
      return false;
  }
  return true;
}

// A log line's text after its local time, which must be ISO 8601 with the zone's offset.
std::string AfterTime(const std::string& line) {
  const std::string_view shape = "9999-99-99T99:99:99+99:99";
  if (line.size() < shape.size() || !Shaped(line.substr(0, shape.size()), shape)) return line;
  return line.substr(shape.size());
}

// Every file of a directory by name, with its bytes ({} when there is no directory).
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> all;
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir))
      all[e.path().filename().string()] = ReadFile(e.path());
  return all;
}

// The database with record 1's Gems set to gems.
std::string WithGems(int gems) {
  std::vector<PlayerRecord> v = Players(2);
  v[0].SetNumber(Field::Gems, gems);
  return FileOf(v);
}

// The id of a process that has ended.
uint32_t DeadProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return static_cast<uint32_t>(pid);
}

TEST_F(CliTest, TheHistoryBelongsToTheDatabaseWhateverItsSpellingOrDirectory) {
  WriteDb(WithGems(0));
  const std::string abs = fs::absolute("igm").string();
  fs::create_directory_symlink("igm", "link");
  fs::create_directory("elsewhere");
  ASSERT_EQ(Cli({"set", "1", "Gems=1"}).code, 0);  // TOLVANIK.CFG
  ASSERT_EQ(Cli({"set", "1", "Gems=2", "--db", "igm"}).code, 0);
  ASSERT_EQ(Cli({"set", "1", "Gems=3", "--db", abs}).code, 0);
  ASSERT_EQ(Cli({"set", "1", "Gems=4", "--db", "link/HALVORNE.DAT"}).code, 0);
  fs::current_path("elsewhere");
  ASSERT_EQ(Cli({"set", "1", "Gems=5", "--db", abs + "/HALVORNE.DAT"}).code, 0);
  EXPECT_TRUE(fs::is_empty(".")) << "nothing of the history in the current directory";
  fs::current_path("..");
  EXPECT_FALSE(fs::exists("backups"));
  EXPECT_FALSE(fs::exists("TOLVANIK.LOG"));

  // One backup per run, each of the state the run found; one log line per write.
  std::vector<fs::path> files = BackupFiles();
  ASSERT_EQ(files.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadFile(files[i]), WithGems(i)) << i;
  EXPECT_EQ(Lines(ReadFile(LogFile())).size(), 5u);

  // Every spelling, from either directory, finds the same backups by their full paths, and the
  // same log.
  const std::string dir = fs::canonical(History()).string();
  const Result listed = Cli({"backups"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  ASSERT_EQ(Lines(listed.out).size(), 5u) << listed.out;
  EXPECT_EQ(Lines(listed.out)[0], dir + "/" + files[0].filename().string() + "  " +
                                      std::to_string(WithGems(0).size()) + " bytes");
  const Result log = Cli({"log"});
  fs::current_path("elsewhere");
  for (const std::string& db : {std::string("../igm"), abs, std::string("../link")}) {
    EXPECT_EQ(Cli({"backups", "--db", db}).out, listed.out) << db;
    EXPECT_EQ(Cli({"log", "--db", db}).out, log.out) << db;
  }
  fs::current_path("..");
}

TEST_F(CliTest, TolvanikHistoryNamesAnotherDirectory) {
  WriteDb(WithGems(0));
  setenv("TOLVANIK_HISTORY", "kept", 1);
  ASSERT_EQ(Cli({"set", "1", "Gems=1"}).code, 0);
  EXPECT_FALSE(fs::exists(History()));
  std::map<std::string, std::string> kept = Contents("kept");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept.count("TOLVANIK.LOG"), 1u);
  EXPECT_EQ(kept.begin()->second, WithGems(0));
  const std::string dir = fs::canonical("kept").string();
  EXPECT_EQ(Cli({"backups"}).out.find(dir + "/HALVORNE-"), 0u);
  EXPECT_EQ(Lines(Cli({"log"}).out).size(), 1u);
  unsetenv("TOLVANIK_HISTORY");
}

TEST_F(CliTest, RetentionKeepsTheNewestAndEachDaysFirstBackup) {
  setenv("TOLVANIK_BACKUPS", "3", 1);
  WriteDb(WithGems(0));
  // Files of other makers that share the name's start stay whatever retention decides.
  fs::create_directory(History());
  const std::map<std::string, std::string> foreign = {
      {"HALVORNE-20261225-080000-1-notes.txt", "notes"},
      {"HALVORNE-KEEP-before-season.DAT", "season"},
      {"HALVORNE-20261101-000000-77.DAT.bak", "bak"},
  };
  for (const auto& [name, bytes] : foreign) WriteFile(History() / name, bytes);

  // Two writes 40 days back, two on each of the two days before, then a burst of six today:
  // each run backs up the state the one before left (gems = the number of writes before it).
  int64_t now = 0;
  process::SetClock([&now] { return now; });
  int gems = 0;
  auto write_at = [&](int64_t when) {
    now = when;
    ASSERT_EQ(Cli({"set", "1", "Gems=" + std::to_string(++gems)}).code, 0);
  };
  for (int64_t day : {-40, -2, -1})
    for (int64_t second : {0, 60}) write_at(kChristmas + day * kDay + second);
  for (int64_t second = 0; second < 6; ++second) write_at(kChristmas + second);

  // Kept: the first of day -2 (gems 2), of day -1 (4) and of today (6), and the newest three
  // (9, 10, 11); day -40 is past the 30 days, the rest were pushed out.
  std::vector<std::string> kept;
  for (const fs::path& f : BackupFiles()) {
    std::string name = f.filename().string();
    if (foreign.count(name)) {
      EXPECT_EQ(ReadFile(f), foreign.at(name)) << name;
      continue;
    }
    kept.push_back(ReadFile(f));
  }
  std::vector<std::string> want;
  for (int g : {2, 4, 6, 9, 10, 11}) want.push_back(WithGems(g));
  std::sort(kept.begin(), kept.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(kept, want);
  EXPECT_EQ(BackupFiles().size(), want.size() + foreign.size());
}

TEST_F(CliTest, BackupsTurnedOffMakeNoneAndTouchNone) {
  WriteDb(WithGems(0));
  setenv("TOLVANIK_BACKUPS", "0", 1);
  ASSERT_EQ(Cli({"set", "1", "Gems=1"}).code, 0);
  EXPECT_TRUE(BackupFiles().empty());

  // Backups past the default count, a dead process's temporary file and a foreign file: all stay.
  for (int i = 0; i < 25; ++i)
    WriteFile(History() / history::BackupName("20261224-1000" + std::to_string(10 + i), 7, 1),
              WithGems(i));
  WriteFile(History() / (".~" + history::BackupName("20261224-100000", 8, 1) + "." +
                         std::to_string(DeadProcess()) + ".0"),
            "half");
  WriteFile(History() / "HALVORNE-notes.txt", "notes");
  std::map<std::string, std::string> before = Contents(History());
  before.erase("TOLVANIK.LOG");
  ASSERT_EQ(Cli({"set", "1", "Gems=2"}).code, 0);
  std::map<std::string, std::string> after = Contents(History());
  after.erase("TOLVANIK.LOG");
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadDb(), WithGems(2));
}

TEST_F(CliTest, ABackupSettingThatIsNoWholeNumberIsAUsageError) {
  WriteDb(WithGems(0));
  for (const char* value : {"abc", "-1", "2.5", "1e3", " 3", "3 ", "99999999"}) {
    SCOPED_TRACE(value);
    setenv("TOLVANIK_BACKUPS", value, 1);
    Result r = Cli({"set", "1", "Gems=1"});
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("TOLVANIK_BACKUPS"), std::string::npos) << r.err;
    EXPECT_EQ(Cli({"list"}).code, 64);
  }
  EXPECT_EQ(ReadDb(), WithGems(0));
  EXPECT_FALSE(fs::exists(History()));
}

TEST_F(CliTest, TheHistoryTakesTheDatabasesOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
  WriteDb(WithGems(0));
  ASSERT_EQ(chown(Db().c_str(), 4321, 8765), 0);
  ASSERT_EQ(chmod(Db().c_str(), 0640), 0);
  mode_t old_mask = umask(077);  // the bits come from the database, not from the umask
  Result r = Cli({"set", "1", "Gems=1"});
  umask(old_mask);
  ASSERT_EQ(r.code, 0) << r.err;
  struct Want {
    fs::path path;
    mode_t mode;
  } wants[] = {{History(), 0750}, {BackupFiles().at(0), 0640}, {LogFile(), 0640}};
  for (const Want& w : wants) {
    struct stat st {};
    ASSERT_EQ(stat(w.path.c_str(), &st), 0) << w.path;
    EXPECT_EQ(st.st_uid, 4321u) << w.path;
    EXPECT_EQ(st.st_gid, 8765u) << w.path;
    EXPECT_EQ(st.st_mode & 07777, w.mode) << w.path;
  }
}

TEST_F(CliTest, AHistoryThatCannotBeMadeStopsTheRunBeforeAnyWrite) {
  const std::string original = WithGems(0);
  WriteDb(original);
  struct Case {
    const char* name;
    const char* backups;  // TOLVANIK_BACKUPS (nullptr: unset)
    const char* history;  // TOLVANIK_HISTORY (nullptr: unset)
    int code;
  } cases[] = {
      {"a file where the directory goes", nullptr, nullptr, 5},
      {"the same with backups off", "0", nullptr, 5},
      {"a history directory without its parent", nullptr, "no/such/dir", 3},
  };
  WriteFile(History(), "a file, not a directory");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.backups ? setenv("TOLVANIK_BACKUPS", c.backups, 1) : unsetenv("TOLVANIK_BACKUPS");
    c.history ? setenv("TOLVANIK_HISTORY", c.history, 1) : unsetenv("TOLVANIK_HISTORY");
    EXPECT_EXIT(Cli({"set", "1", "Gems=1"}), testing::ExitedWithCode(c.code),
                "Runtime error " + std::to_string(c.code) + ": making the history directory ");
    EXPECT_EQ(ReadDb(), original);
  }
  unsetenv("TOLVANIK_HISTORY");
}

TEST_F(CliTest, ABackupThatCannotBeMadeStopsTheWriteAndLeavesNothingBehind) {
  const std::string original = WithGems(0);
  WriteDb(original);
  auto run = [] {
    dosfile::SetWriteFault([](const std::string& path) -> int16_t {
      return path.find("/TOLVANIK/HALVORNE-") != std::string::npos ? dosfile::kDiskWriteError : 0;
    });
    Cli({"set", "1", "Gems=1"});
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(101), "Runtime error 101: making the backup of ");
  EXPECT_EQ(ReadDb(), original);
  EXPECT_TRUE(Contents(History()).empty()) << "no backup, no temporary file, no log line";
}

TEST_F(CliTest, TheNextBackupRemovesTheTemporariesOfProcessesThatEnded) {
  WriteDb(WithGems(0));
  fs::create_directory(History());
  const std::string stem = ".~" + history::BackupName("20261224-100000", 8, 1) + ".";
  const std::string dead = stem + std::to_string(DeadProcess()) + ".0";
  const std::string alive = stem + "1.0";  // init never ends
  const std::string other = ".~HALVORNE.DAT." + std::to_string(DeadProcess()) + ".0";
  for (const std::string& name : {dead, alive, other}) WriteFile(History() / name, "half");
  ASSERT_EQ(Cli({"set", "1", "Gems=1"}).code, 0);
  EXPECT_FALSE(fs::exists(History() / dead));
  EXPECT_TRUE(fs::exists(History() / alive));
  EXPECT_TRUE(fs::exists(History() / other)) << "not a name the backups make";
}

TEST_F(CliTest, ASparseDatabaseIsBackedUpPieceByPieceAndStaysSparse) {
  // Past several copy pieces: record 1, one record in the middle of a piece and the last one
  // hold data, the rest is holes.
  const uint64_t records = 3 * dosfile::kCopyPieceBytes / players::RecordSize + 500;
  std::string bytes(records * players::RecordSize, '\0');
  auto put = [&bytes](uint64_t index, const PlayerRecord& r) {
    bytes.replace(index * players::RecordSize, players::RecordSize, Bytes(r));
  };
  put(0, Players(1)[0]);
  put(records / 2, Player("Middle", "M", 2));
  put(records - 1, Player("Last", "L", 3));
  {
    int fd = open(Db().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (uint64_t i : {uint64_t{0}, records / 2, records - 1})
      ASSERT_EQ(pwrite(fd, bytes.data() + i * players::RecordSize, players::RecordSize,
                       static_cast<off_t>(i * players::RecordSize)),
                static_cast<ssize_t>(players::RecordSize));
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    close(fd);
  }
  ASSERT_EQ(Cli({"set", "1", "Gems=1"}).code, 0);
  ASSERT_EQ(BackupFiles().size(), 1u);
  EXPECT_TRUE(ReadFile(BackupFiles()[0]) == bytes) << "the backup differs from the database";
  struct stat st {};
  ASSERT_EQ(stat(BackupFiles()[0].c_str(), &st), 0);
  EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, 3 * dosfile::kCopyPieceBytes)
      << "the holes were written out";
}

TEST_F(CliTest, RestorePutsABackupBackInPlace) {
  const std::string original = FileOf(Players(2));
  WriteDb(original);
  ASSERT_EQ(Cli({"set", "2", "Gems=5", "GoldCoins=7"}).code, 0);
  const std::string changed = ReadDb();
  const std::string first = BackupFiles()[0].filename().string();
  struct stat before {};
  ASSERT_EQ(stat(Db().c_str(), &before), 0);

  Result refused = Cli({"restore", first});
  EXPECT_EQ(refused.code, 64) << "no one to ask and no --yes";
  Result declined = Cli({"restore", first}, "n\n");
  EXPECT_EQ(declined.code, 0);
  EXPECT_EQ(ReadDb(), changed);

  Result r = Cli({"restore", first}, "y\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadDb(), original);
  struct stat after {};
  ASSERT_EQ(stat(Db().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place, not renamed over";
  // The state it replaced is itself backed up, and named by its full path.
  std::vector<fs::path> files = BackupFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(ReadFile(files[1]), changed);
  EXPECT_NE(r.out.find("the state before is in " + fs::canonical(files[1]).string()),
            std::string::npos)
      << r.out;

  WriteDb(FileOf(Players(3)));
  Result size = Cli({"restore", "--yes", (History() / first).string()});
  EXPECT_EQ(size.code, 65);
  EXPECT_NE(size.err.find("only a backup of the same size"), std::string::npos) << size.err;
  EXPECT_EQ(ReadDb(), FileOf(Players(3)));
  EXPECT_EQ(Cli({"restore", "--yes", "missing.DAT"}).code, 2);
}

TEST_F(CliTest, ASignalDuringARestoreWaitsForTheLastRecordAndAKillIsFinishedByARerun) {
  const std::string current = FileOf(Players(5));
  std::vector<PlayerRecord> wanted = Players(5);
  for (PlayerRecord& r : wanted) r.SetNumber(Field::Gems, 77);
  WriteFile("old.DAT", FileOf(wanted));
  struct Case {
    int signal;
    uint32_t records_restored;  // when the run has ended
  } cases[] = {{SIGTERM, 5}, {SIGINT, 5}, {SIGHUP, 5}, {SIGKILL, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    WriteDb(current);
    // The signal comes as the third record is about to be written.
    auto run = [&c] {
      int writes = 0;
      dosfile::SetWriteFault([&writes, &c](const std::string& path) -> int16_t {
        if (path.find("HALVORNE.DAT") != std::string::npos && ++writes == 3) raise(c.signal);
        return 0;
      });
      Cli({"restore", "old.DAT", "--yes"});
      _exit(0);
    };
    EXPECT_EXIT(run(), testing::KilledBySignal(c.signal), "");
    std::vector<PlayerRecord> want = Players(5);
    for (uint32_t i = 0; i < c.records_restored; ++i) want[i] = wanted[i];
    EXPECT_EQ(ReadDb(), FileOf(want)) << "whole records only";
    Result again = Cli({"restore", "old.DAT", "--yes"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(ReadDb(), FileOf(wanted));
  }
}

TEST_F(CliTest, RestoreOfOneRecordTakesBackTheSamePlayerADeletedOneOrAnEmptySlot) {
  const std::vector<PlayerRecord> backup = Players(3);
  WriteFile("old.DAT", FileOf(backup));
  PlayerRecord changed = backup[1], deleted = backup[1], empty, other = Player("Zed", "Z", 9);
  changed.SetNumber(Field::GoldCoins, 1);
  players::MarkDeleted(deleted);
  struct Case {
    const char* name;
    PlayerRecord slot;
    int code;
    bool restored;
  } cases[] = {
      {"the same player, changed", changed, 0, true},
      {"a deleted player", deleted, 0, true},
      {"an empty slot", empty, 0, true},
      {"another player", other, 65, false},
      {"the backup's bytes already", backup[1], 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PlayerRecord> now = Players(3);
    now[0].SetNumber(Field::Gems, 3);  // another record's change, which must stay
    now[1] = c.slot;
    WriteDb(FileOf(now));
    fs::remove_all(History());
    Result r = Cli({"restore", "old.DAT", "--record", "2", "--yes"});
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.restored) now[1] = backup[1];
    EXPECT_EQ(ReadDb(), FileOf(now));
    std::vector<std::string> log = Lines(ReadFile(LogFile()));
    ASSERT_EQ(log.size(), c.restored ? 1u : 0u);
    if (c.restored) {
      EXPECT_EQ(AfterTime(log[0]).find(" record 2 restore: "), 0u) << log[0];
    }
  }
  WriteDb(FileOf(Players(2)));
  Result beyond = Cli({"restore", "old.DAT", "--record", "3", "--yes"});
  EXPECT_EQ(beyond.code, 65);
  EXPECT_NE(beyond.err.find("record 3: no such record"), std::string::npos) << beyond.err;
  EXPECT_EQ(ReadDb(), FileOf(Players(2)));
}

TEST_F(CliTest, TheLogHoldsALinePerWriteAndShowsItsEndOrOneRecord) {
  WriteDb(FileOf(Players(2)));
  ASSERT_EQ(Cli({"set", "1", "Gems=5", "RealName=Ann \"A\""}).code, 0);
  ASSERT_EQ(Cli({"set", "2", "HadDance=1"}).code, 0);
  ASSERT_EQ(Cli({"restore", "--yes", BackupFiles()[0].filename().string()}).code, 0);
  std::vector<std::string> lines = Lines(ReadFile(LogFile()));
  ASSERT_EQ(lines.size(), 4u) << ReadFile(LogFile());
  EXPECT_EQ(AfterTime(lines[0]),
            " record 1 set: RealName: \"Player 1\" -> \"Ann \\\"A\\\"\", Gems: 0 -> 5");
  EXPECT_EQ(AfterTime(lines[1]), " record 2 set: HadDance: 0 -> 1");
  EXPECT_EQ(AfterTime(lines[2]),
            " record 1 restore: RealName: \"Ann \\\"A\\\"\" -> \"Player 1\", Gems: 5 -> 0");
  EXPECT_EQ(AfterTime(lines[3]), " record 2 restore: HadDance: 1 -> 0");

  EXPECT_EQ(Lines(Cli({"log", "2"}).out), std::vector<std::string>(lines.begin() + 2, lines.end()));
  EXPECT_EQ(Lines(Cli({"log"}).out), lines);
  EXPECT_EQ(Lines(Cli({"log", "--record", "1"}).out),
            (std::vector<std::string>{lines[0], lines[2]}));
  EXPECT_EQ(Lines(Cli({"log", "1", "--record", "2"}).out), std::vector<std::string>{lines[3]});

  Result json = Cli({"log", "--json", "--record", "1"});
  ASSERT_EQ(json.code, 0) << json.err;
  nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["log"], fs::canonical(LogFile()).string());
  ASSERT_EQ(doc["lines"].size(), 2u);
  const nlohmann::json& first = doc["lines"][0];
  EXPECT_EQ(first["time"], lines[0].substr(0, 25));
  EXPECT_EQ(first["record"], 1);
  EXPECT_EQ(first["source"], "set");
  EXPECT_EQ(first["changes"], nlohmann::json::parse(R"([
      {"field": "RealName", "old": "Player 1", "new": "Ann \"A\""},
      {"field": "Gems", "old": 0, "new": 5}])"));
}

// backups, log and restore read numbers and show paths as every command does: decimal only,
// control bytes as \xHH on a terminal, bytes that are no UTF-8 as \xHH in JSON.
TEST_F(CliTest, BackupsLogAndRestoreTakeNumbersAndShowPathsAsEveryCommand) {
  WriteDb(FileOf(Players(12)));
  const std::string history = "hist\x1b]0;x\x07\xE9";
  setenv("TOLVANIK_HISTORY", history.c_str(), 1);
  ASSERT_EQ(Cli({"set", "2", "Gems=5"}).code, 0);
  const fs::path dir = fs::absolute(history);
  std::string log;
  for (int i = 1; i <= 12; ++i)
    log += "2027-01-0" + std::to_string(1 + i % 9) + "T10:00:00+00:00 record " + std::to_string(i) +
           " set: Gems: 0 -> " + std::to_string(i) + "\n";
  log += "a stray \x1b[2J line\n";
  WriteFile(dir / "TOLVANIK.LOG", log);
  const std::string backup = ([&] {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "TOLVANIK.LOG") return e.path().filename().string();
    return std::string();
  })();
  ASSERT_FALSE(backup.empty());
  const std::string shown_dir = dir.parent_path().string() + "/hist\\x1b]0;x\\x07\\xe9";

  struct Case {
    std::vector<std::string> args;
    int code;
    size_t lines;     // lines on standard output
    std::string has;  // on standard output, or on standard error when the code is not 0
  } const cases[] = {
      {{"log", "010"}, 0, 10, "\na stray \\x1b[2J line\n"},
      {{"log", "0x10"}, 64, 0, "line count expected, got \"0x10\""},
      {{"log", "+3"}, 64, 0, "line count expected, got \"+3\""},
      {{"log", "--record", "010"}, 0, 1, " record 10 set: Gems: 0 -> 10\n"},
      {{"log", "--record", "0x2"}, 64, 0, "record number expected, got \"0x2\""},
      {{"backups"}, 0, 1, shown_dir + "/" + backup + "  "},
      {{"restore", backup, "--record", "0x2", "--yes"}, 64, 0, "record number expected"},
      {{"restore", backup, "--record", "02", "--yes"},
       0,
       1,
       "record 2: restored from " + shown_dir},
  };
  for (const Case& c : cases) {
    Result r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1] << ": " << r.err;
    EXPECT_EQ(Lines(r.out).size(), c.lines) << r.out;
    EXPECT_NE((c.code ? r.err : r.out).find(c.has), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  }
  EXPECT_EQ(ReadDb(), FileOf(Players(12))) << "record 2 restored";

  for (const char* command : {"backups", "log"}) {
    Result r = Cli({command, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json doc = nlohmann::json::parse(r.out);  // valid UTF-8 throughout
    std::string place = doc[std::string(command) == "log" ? "log" : "history"];
    EXPECT_NE(place.find("/hist\x1b]0;x\x07\\xe9"), std::string::npos) << command << place;
  }
}

TEST_F(CliTest, BackupsListsTheOldPlaceMarkedAndLeavesItAlone) {
  WriteDb(WithGems(0));
  // What an earlier build left beside TOLVANIK.CFG: a backup of this database, one of another,
  // and the old log.
  fs::create_directory("backups");
  const std::string mine = history::OldPrefix("igm/HALVORNE.DAT") + "20261201-101010-42.DAT";
  const std::string theirs = history::OldPrefix("other/HALVORNE.DAT") + "20261201-101010-42.DAT";
  WriteFile(fs::path("backups") / mine, WithGems(9));
  WriteFile(fs::path("backups") / theirs, WithGems(8));
  WriteFile("TOLVANIK.LOG", "an old line\n");
  const std::map<std::string, std::string> old = Contents("backups");

  ASSERT_EQ(Cli({"set", "1", "Gems=1"}).code, 0);
  EXPECT_EQ(Contents("backups"), old);
  EXPECT_EQ(ReadFile("TOLVANIK.LOG"), "an old line\n");

  Result listed = Cli({"backups"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  std::vector<std::string> lines = Lines(listed.out);
  ASSERT_EQ(lines.size(), 2u) << listed.out;
  EXPECT_EQ(lines[0].find(fs::canonical("backups").string() + "/" + mine + "  "), 0u) << lines[0];
  EXPECT_NE(lines[0].find("old place"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find(fs::canonical(BackupFiles()[0]).string() + "  "), 0u) << lines[1];
  EXPECT_EQ(lines[1].find("old place"), std::string::npos) << lines[1];

  nlohmann::json doc = nlohmann::json::parse(Cli({"backups", "--json"}).out);
  ASSERT_EQ(doc["backups"].size(), 2u);
  EXPECT_EQ(doc["backups"][0]["old_place"], true);
  EXPECT_EQ(doc["backups"][1]["path"], fs::canonical(BackupFiles()[0]).string());
  EXPECT_EQ(doc["backups"][1]["bytes"], WithGems(0).size());
  EXPECT_EQ(doc["backups"][1]["old_place"], false);
  EXPECT_EQ(doc["history"], fs::canonical(History()).string());
}

TEST_F(CliTest, ALogThatIsNoRegularFileIsALineNotWrittenNeverAWait) {
  struct Case {
    const char* name;
    bool fifo;
    bool reader;  // a reader holds the FIFO open and never reads
  } cases[] = {
      {"a FIFO without a reader", true, false},
      {"a FIFO whose reader stopped reading", true, true},
      {"a directory", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDb(FileOf(Players(1)));
    fs::remove_all(History());
    fs::create_directory(History());
    int reader = -1;
    if (c.fifo) {
      ASSERT_EQ(mkfifo(LogFile().c_str(), 0644), 0);
      if (c.reader) reader = open(LogFile().c_str(), O_RDONLY | O_NONBLOCK);
    } else {
      fs::create_directory(LogFile());
    }
    Result r = Cli({"set", "1", "Gems=5"});
    if (reader >= 0) close(reader);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("TOLVANIK.LOG could not be written"), std::string::npos) << r.err;
    std::vector<PlayerRecord> want = Players(1);
    want[0].SetNumber(Field::Gems, 5);
    EXPECT_EQ(ReadDb(), FileOf(want));
  }
}

TEST_F(CliTest, AnImportStoppedByAFaultTellsWhatItWrote) {
  WriteDb(FileOf(Players(3)));
  ASSERT_EQ(Cli({"export", "-o", "all.json"}).code, 0);
  std::string json = ReadFile("all.json");
  for (const char* name : {"\"Player 1\"", "\"Player 2\"", "\"Player 3\""}) {
    std::string renamed = std::string(name).insert(1, "New ");
    json.replace(json.find(name), std::string(name).size(), renamed);
  }
  WriteFile("all.json", json);
  auto run = [] {
    int writes = 0;
    dosfile::SetWriteFault([&writes](const std::string& path) -> int16_t {
      if (path.find("HALVORNE.DAT") == std::string::npos) return 0;
      return ++writes == 2 ? dosfile::kDiskWriteError : 0;
    });
    cli::Start();
    cli::state.out = stderr;  // so that the death test sees the progress
    char a0[] = "tolvanik", a1[] = "import", a2[] = "all.json";
    char* argv[] = {a0, a1, a2};
    cli::Run(3, argv);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(101),
              "record 1: written\nRuntime error 101: writing .*HALVORNE.DAT");
  std::string now = ReadDb();
  EXPECT_EQ(now.substr(1, 12), "New Player 1");
  EXPECT_EQ(now.substr(107, 108), FileOf(Players(3)).substr(107, 108));
}

}  // namespace
