// Text and file helpers: number texts, parsing, key reading, file existence, appending lines.
#include "textlib/helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/headless.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(TextHelpers, UpperCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(textlib::UpperCase("c:\\igm\\abz{`~").str(), "C:\\IGM\\ABZ{`~");
  EXPECT_EQ(textlib::UpperCase("\x82\xe1 Mixed").str(), "\x82\xe1 MIXED");
}

TEST(TextHelpers, FormatThousands) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {16000, "16,000"},
      {2000000000, "2,000,000,000"},
      {-12, "-12"},
      {-123, "-,123"},
      {-1234, "-1,234"},
      {-123456, "-,123,456"},
      {INT32_MIN, "-2,147,483,648"},
  };
  for (auto [v, s] : cases) EXPECT_EQ(textlib::FormatThousands(v).str(), s) << v;
  EXPECT_EQ(textlib::IntToStr(-110).str(), "-110");
}

TEST(TextHelpers, ParseLeadingInteger) {
  const std::pair<const char*, int32_t> cases[] = {
      {"05", 5},
      {"5a", 5},
      {"ab", 0},
      {"", 0},
      {"  12", 12},
      {"12 ", 12},
      {"-7", -7},
      {"+8", 8},
      {"-", 0},
      {"$", 0},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"99999999999", 0},
  };
  for (auto [t, v] : cases) EXPECT_EQ(textlib::ParseLeadingInteger(t), v) << '"' << t << '"';
}

TEST(TextHelpers, RepeatCharAndAddTrailingBackslash) {
  EXPECT_EQ(textlib::RepeatChar(0, 'x').str(), "");
  EXPECT_EQ(textlib::RepeatChar(3, '-').str(), "---");
  EXPECT_EQ(textlib::RepeatChar(255, ' ').size(), 255u);
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"C:", "C:"},
      {"C:\\IGM", "C:\\IGM\\"},
      {"C:\\IGM/", "C:\\IGM/"},
      {"C:\\IGM\\", "C:\\IGM\\"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(textlib::AddTrailingBackslash(in).str(), out) << in;
}

class ConsoleHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    console::Start();
  }
};

TEST_F(ConsoleHelpers, BlankLinesWritesLineEnds) {
  console::GotoXY(7, 3);
  textlib::BlankLines(0);
  EXPECT_EQ(console::WhereX(), 7);
  textlib::BlankLines(2);
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 5);
}

TEST_F(ConsoleHelpers, ReadKeyInSetUpperCasesAndSkipsOtherKeys) {
  headless::PushText("xq");
  EXPECT_EQ(textlib::ReadKeyInSet("12Q"), 'Q');
  headless::PushText("3aQ");
  EXPECT_EQ(textlib::ReadKeyInSet("12Q"), 'Q');
  headless::PushText("z2");
  EXPECT_EQ(textlib::ReadKeyInSet("12Q"), '2');
  EXPECT_EQ(headless::PendingSteps(), 0u);
}

TEST_F(ConsoleHelpers, ReadKeyInSetIgnoresExtendedKeysWhole) {
  // Scan codes that equal a set member as characters: Page Down 81 'Q', Up 72 'H', Delete 83
  // 'S', F1 59 ';', and 49 '1' (Alt+N); a set holding the zero character takes neither half.
  const ShortString set(std::string("HQS1;\0", 6));
  for (uint8_t scan : {81, 72, 83, 59, 49}) headless::PushExtended(scan);
  headless::PushKey('s');
  EXPECT_EQ(textlib::ReadKeyInSet(set), 'S');
  EXPECT_EQ(headless::PendingSteps(), 0u);
}

class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override { dosfile::Start(); }
  TempDir dir_;
};

TEST_F(FileHelpers, FileExistsFindsEveryKindOfEntry) {
  WriteFile("plain.txt", "x");
  std::filesystem::create_directory("Sub");
  EXPECT_TRUE(textlib::FileExists("PLAIN.TXT"));
  EXPECT_TRUE(textlib::FileExists("sub"));
  EXPECT_TRUE(textlib::FileExists("*.*"));
  EXPECT_TRUE(textlib::FileExists("PL?IN.TXT"));
  EXPECT_FALSE(textlib::FileExists("missing.txt"));
  EXPECT_FALSE(textlib::FileExists("nodir\\plain.txt"));
}

TEST_F(FileHelpers, DeleteFileResults) {
  WriteFile("gone.dat", "x");
  std::filesystem::create_directory("keep");
  EXPECT_EQ(textlib::DeleteFile("missing.dat"), 255);
  EXPECT_EQ(textlib::DeleteFile("GONE.DAT"), 0);
  EXPECT_FALSE(std::filesystem::exists("gone.dat"));
  EXPECT_EQ(textlib::DeleteFile("KEEP"), 1);
  EXPECT_TRUE(std::filesystem::is_directory("keep"));
}

TEST_F(FileHelpers, AppendLineToFile) {
  textlib::AppendLineToFile("first", "new.cfg", false);  // created when missing
  EXPECT_EQ(ReadFile("new.cfg"), "first\n");
  textlib::AppendLineToFile("second", "NEW.CFG", false);
  EXPECT_EQ(ReadFile("new.cfg"), "first\nsecond\n");
  textlib::AppendLineToFile("only", "new.cfg", true);
  EXPECT_EQ(ReadFile("new.cfg"), "only\n");
}

TEST_F(FileHelpers, AppendLineToFileFailureEndsTheProgram) {
  EXPECT_EXIT(
      {
        dosfile::SetWriteFault([](const std::string&) -> int16_t { return 101; });
        textlib::AppendLineToFile("line", "fail.cfg", true);
      },
      ::testing::ExitedWithCode(101), "Runtime error 101.*fail.cfg");
  EXPECT_EXIT(textlib::AppendLineToFile("line", "nodir/fail.cfg", false),
              ::testing::ExitedWithCode(3), "Runtime error 3.*creating nodir/fail.cfg");
}

}  // namespace
