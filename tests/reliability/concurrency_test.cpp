// Two editors and the module on one database: every access locks the file for itself only, a
// writer that finds it locked ends cleanly (error 5), and no record is ever torn or mixed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/database.h"
#include "editor/record.h"
#include "editor/state.h"
#include "platform/dosfile.h"
#include "platform/headless.h"
#include "tests/reliability/rig.h"
#include "tests/reliability/tally.h"
#include "tests/support/scratch_dir.h"

namespace {

using editor::Field;
using editor::PlayerRecord;

constexpr int kRecords = 16;  // editor 0 owns records 0-7, editor 1 records 8-15

// The whole record a writer puts down for one stamp: every byte follows from (writer, stamp), so
// a record mixed from two writes, or half written, cannot pass for either.
PlayerRecord Stamped(int writer, uint32_t stamp) {
  PlayerRecord r;
  for (size_t i = 0; i < r.bytes.size(); ++i)
    r.bytes[i] = static_cast<uint8_t>((stamp * 31 + static_cast<uint32_t>(writer) * 7 + i) & 0xFF);
  r.SetText(Field::RealName, "W" + std::to_string(writer) + " " + std::to_string(stamp));
  r.SetText(Field::LordName, "stamp");
  r.SetNumber(Field::GoldCoins, static_cast<int32_t>(stamp));
  r.SetNumber(Field::WisdomPoints, static_cast<int32_t>(stamp));
  return r;
}

// "" when the record is one whole write of some writer allowed in its slot.
std::string Check(const PlayerRecord& r, int slot) {
  std::string name = r.RealName().str();
  int writer = -1;
  unsigned stamp = 0;
  if (std::sscanf(name.c_str(), "W%d %u", &writer, &stamp) != 2) return "no stamp: " + name;
  int owner = slot < kRecords / 2 ? 0 : 1;
  if (writer != owner && writer != 2) return "written by editor " + std::to_string(writer);
  if (Stamped(writer, stamp).bytes != r.bytes) return "torn record " + name;
  return "";
}

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

struct Shared {
  std::atomic<uint64_t> accesses;
  std::atomic<uint32_t> stamp;
  std::atomic<int> stop;
};

// One editor: load, change, save its own records through the editor's database functions,
// counting the records as the record line does, until told to stop. A lock conflict ends it
// with the run-time error report (exit code 5).
[[noreturn]] void Editor(int id, Shared* sh) {
  headless::Start();
  dosfile::Start();
  editor::Start();
  editor::state.DataPath = "";
  for (int n = 0; !sh->stop.load(); ++n) {
    editor::state.RecordIndex = static_cast<uint8_t>(id * (kRecords / 2) + n % (kRecords / 2));
    editor::LoadCurrentRecord();
    if (editor::CountRecords() != kRecords) _exit(90);
    editor::state.CurrentRecord = Stamped(id, sh->stamp.fetch_add(1) + 1);
    editor::SaveCurrentRecord();
    editor::LoadSearchRecord(static_cast<uint16_t>((n * 5) % kRecords));
    sh->accesses.fetch_add(4);
    usleep(100);  // the operator's next key
  }
  _exit(0);
}

// The module: writes any record whole under a lock of its own, skipping a turn when locked out.
[[noreturn]] void Module(Shared* sh) {
  for (int n = 0; !sh->stop.load(); ++n) {
    int fd = open("HALVORNE.DAT", O_RDWR);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0) {
      PlayerRecord r = Stamped(2, sh->stamp.fetch_add(1) + 1);
      if (pwrite(fd, r.bytes.data(), 107, static_cast<off_t>((n * 3) % kRecords) * 107) != 107)
        _exit(91);
    }
    if (fd >= 0) close(fd);
    usleep(300);
  }
  _exit(0);
}

TEST(Concurrency, TwoEditorsAndTheModuleNeverTearARecord) {
  testing_support::TempDir dir;
  std::string all;
  for (int i = 0; i < kRecords; ++i) {
    PlayerRecord r = Stamped(i < kRecords / 2 ? 0 : 1, 0);
    all.append(reinterpret_cast<const char*>(r.bytes.data()), 107);
  }
  testing_support::WriteFile(dir.path() / "HALVORNE.DAT", all);
  auto* sh = static_cast<Shared*>(
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(sh, MAP_FAILED);
  new (sh) Shared{};

  std::fflush(nullptr);
  pid_t module = fork();
  if (module == 0) Module(sh);
  const int64_t end = NowMs() + 1200;
  int rounds = 0, clean = 0, conflicts = 0;
  std::vector<std::string> bad;
  while (NowMs() < end) {
    ++rounds;
    sh->stop = 0;
    pid_t eds[2];
    for (int id = 0; id < 2; ++id) {
      eds[id] = fork();
      if (eds[id] == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);  // the run-time error reports of the conflicts
        Editor(id, sh);
      }
    }
    // Each round lets the editors run for a while; a conflict usually ends one of them sooner.
    const int64_t round_end = NowMs() + 100;
    int done = 0, status[2] = {0, 0};
    bool reaped[2] = {false, false};
    while (done < 2) {
      if (NowMs() >= round_end) sh->stop = 1;
      for (int id = 0; id < 2; ++id) {
        if (reaped[id]) continue;
        if (waitpid(eds[id], &status[id], WNOHANG) == eds[id]) {
          reaped[id] = true;
          ++done;
        }
      }
      if (NowMs() > round_end + 2000) {  // bounded: a stuck editor is a failure
        for (int id = 0; id < 2; ++id)
          if (!reaped[id]) kill(eds[id], SIGKILL);
        bad.push_back("an editor did not stop");
        break;
      }
      usleep(1000);
    }
    for (int id = 0; id < 2; ++id) {
      if (!reaped[id]) {
        waitpid(eds[id], &status[id], 0);
        continue;
      }
      int code = WIFEXITED(status[id]) ? WEXITSTATUS(status[id]) : -WTERMSIG(status[id]);
      if (code == 0)
        ++clean;
      else if (code == 5)
        ++conflicts;
      else
        bad.push_back("editor ended with " + std::to_string(code));
    }
  }
  sh->stop = 1;
  int mstatus = 0;
  waitpid(module, &mstatus, 0);
  EXPECT_TRUE(WIFEXITED(mstatus) && WEXITSTATUS(mstatus) == 0);
  for (const std::string& b : bad) ADD_FAILURE() << b;

  std::string after = testing_support::ReadFile(dir.path() / "HALVORNE.DAT");
  ASSERT_EQ(after.size(), all.size()) << "the file never grows or shrinks";
  uint64_t lost = 0;
  for (int i = 0; i < kRecords; ++i) {
    PlayerRecord r;
    std::copy(after.begin() + i * 107, after.begin() + (i + 1) * 107, r.bytes.begin());
    std::string e = Check(r, i);
    EXPECT_EQ(e, "") << "record " << i;
    if (!e.empty()) lost += 107;
  }
  EXPECT_GT(sh->accesses.load(), 1000u) << "too few accesses to prove anything";
  EXPECT_GT(conflicts, 0) << "no lock conflict met in " << rounds << " rounds";
  tally::Cases(static_cast<uint64_t>(rounds));
  tally::Survived(static_cast<uint64_t>(conflicts));
  tally::Lost(lost);
  tally::Accesses(sh->accesses.load());
  std::printf("concurrency: %d rounds, %d clean ends, %d lock conflicts, %llu accesses\n", rounds,
              clean, conflicts, static_cast<unsigned long long>(sh->accesses.load()));
  munmap(sh, sizeof(Shared));
}

// Between accesses the editor holds nothing: a second open succeeds right after each of them.
TEST(Concurrency, NoLockOutlivesItsAccess) {
  testing_support::TempDir dir;
  std::string all(3 * 107, 'x');
  testing_support::WriteFile(dir.path() / "HALVORNE.DAT", all);
  headless::Start();
  dosfile::Start();
  editor::Start();
  auto second_open_works = [] {
    dosfile::RecordFile f;
    int16_t e = dosfile::OpenRecords(f, "HALVORNE.DAT", 107);
    if (e == 0) dosfile::CloseRecords(f);
    return e == 0;
  };
  editor::state.RecordIndex = 2;
  editor::LoadCurrentRecord();
  EXPECT_TRUE(second_open_works()) << "after LoadCurrentRecord";
  editor::SaveCurrentRecord();
  EXPECT_TRUE(second_open_works()) << "after SaveCurrentRecord";
  editor::LoadSearchRecord(1);
  EXPECT_TRUE(second_open_works()) << "after LoadSearchRecord";
  EXPECT_EQ(editor::CountRecords(), 3);
  EXPECT_TRUE(second_open_works()) << "after CountRecords";
  tally::Cases(1);
}

}  // namespace
