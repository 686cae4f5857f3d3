// The player database: path building, whole-record reads and writes in place, counting, failures.
#include "editor/database.h"

#include <gtest/gtest.h>

#include "editor/state.h"
#include "platform/dosfile.h"
#include "tests/editor/support.h"

namespace {

using namespace testing_support;
using editor::state;

TEST(DatabasePath, IsDataPathAndTheFileNameUpperCased) {
  const std::pair<std::string, std::string> cases[] = {
      {"c:\\igm\\", "C:\\IGM\\HALVORNE.DAT"},
      {"", "HALVORNE.DAT"},
      {"C:\\IGM", "C:\\IGMHALVORNE.DAT"},
      {std::string(250, 'd'), std::string(250, 'D') + "HALVO"},  // cut at 255
  };
  for (const auto& [data, db] : cases) {
    editor::Start();
    state.DataPath = data;
    editor::BuildDatabasePath();
    EXPECT_EQ(state.DatabasePath.str(), db);
  }
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dosfile::Start();
    editor::Start();
    state.DataPath = "data/";
    std::filesystem::create_directory("Data");
  }
  std::filesystem::path db_ = "Data/halvorne.dat";  // found whatever the letter case
  TempDir dir_;
};

TEST_F(DatabaseTest, ReadsAndWritesOneSlotInPlace) {
  auto records = NumberedRecords(3);
  const std::string partial(50, '\x5A');
  WriteDatabase(db_, records, partial);
  EXPECT_EQ(editor::CountRecords(), 3);  // the partial record is not counted

  state.RecordIndex = 2;
  editor::LoadCurrentRecord();
  EXPECT_EQ(Bytes(state.CurrentRecord), Bytes(records[2]));
  editor::LoadSearchRecord(1);
  EXPECT_EQ(Bytes(state.SearchRecord), Bytes(records[1]));

  state.RecordIndex = 1;
  state.CurrentRecord = MakeRecord("Changed", "Lord", 0x33);
  editor::SaveCurrentRecord();
  std::string file = ReadFile(db_);
  ASSERT_EQ(file.size(), 3 * 107 + partial.size());
  EXPECT_EQ(file.substr(0, 107), Bytes(records[0]));
  EXPECT_EQ(file.substr(107, 107), Bytes(state.CurrentRecord));
  EXPECT_EQ(file.substr(214, 107), Bytes(records[2]));
  EXPECT_EQ(file.substr(321), partial);
}

TEST_F(DatabaseTest, DamagedLengthByteIsWrittenBackUnchanged) {
  auto records = NumberedRecords(1);
  records[0].bytes[0] = 77;  // more than the 50 characters the field holds
  WriteDatabase(db_, records);
  editor::LoadCurrentRecord();
  EXPECT_EQ(state.CurrentRecord.RealName().size(), 50u);
  editor::SaveCurrentRecord();
  EXPECT_EQ(ReadFile(db_), Bytes(records[0]));
}

TEST_F(DatabaseTest, CountRecords) {
  EXPECT_EQ(editor::CountRecords(), 1);  // no file: 1, and nothing is created
  EXPECT_FALSE(std::filesystem::exists(db_));
  WriteDatabase(db_, {}, std::string(106, 'x'));
  EXPECT_EQ(editor::CountRecords(), 0);
  // 70,000 records (a sparse file) count modulo 65536.
  WriteDatabase(db_, {});
  std::filesystem::resize_file(db_, 70000ull * 107);
  EXPECT_EQ(editor::CountRecords(), 4464);
}

TEST_F(DatabaseTest, FailuresEndTheProgramWithTheErrorNumber) {
  // Missing file after start-up.
  EXPECT_EXIT(editor::LoadCurrentRecord(), ::testing::ExitedWithCode(2),
              "Runtime error 2.*DATA/HALVORNE.DAT");
  // A 0-byte file: a read past the end.
  WriteDatabase(db_, {});
  EXPECT_EXIT(editor::LoadCurrentRecord(), ::testing::ExitedWithCode(100), "Runtime error 100");
  // Past the last record, for a write too: the file never grows.
  WriteDatabase(db_, NumberedRecords(2));
  state.RecordIndex = 2;
  EXPECT_EXIT(editor::SaveCurrentRecord(), ::testing::ExitedWithCode(101), "Runtime error 101");
  EXPECT_EQ(std::filesystem::file_size(db_), 2u * 107);
  // A failed write.
  state.RecordIndex = 0;
  EXPECT_EXIT(
      {
        dosfile::SetWriteFault([](const std::string&) -> int16_t { return 101; });
        editor::SaveCurrentRecord();
      },
      ::testing::ExitedWithCode(101), "Runtime error 101");
  // The file held open by someone else.
  dosfile::RecordFile other;
  ASSERT_EQ(dosfile::OpenRecords(other, "data/halvorne.dat", 107), dosfile::kOk);
  EXPECT_EXIT(editor::LoadCurrentRecord(), ::testing::ExitedWithCode(5), "Runtime error 5");
  EXPECT_EXIT(editor::CountRecords(), ::testing::ExitedWithCode(5), "Runtime error 5");
  dosfile::CloseRecords(other);
  EXPECT_EQ(ReadFile(db_), Bytes(NumberedRecords(2)[0]) + Bytes(NumberedRecords(2)[1]));
}

}  // namespace
