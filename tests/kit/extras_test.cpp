// Start-ups and message tables of the kit components the editor never reaches.
#include "kit/extras.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The code is signed 16-bit like the routines' parameter, so a table can also hold a negative code
// such as -1.
struct Message {
  int16_t code;
  const char* text;
};

// Each table once, entry by entry, through the routine the module's start-up installed.
void ExpectTable(const char* module, const std::function<ShortString(int16_t)>& proc,
                 const std::vector<Message>& table) {
  // An empty std::function would throw when called, so this stops first. The assertion leaves only
  // this helper, and the caller still goes on to its other tables.
  ASSERT_TRUE(proc) << module;
  for (const auto& m : table) EXPECT_EQ(proc(m.code).str(), m.text) << module << " " << m.code;
}

// The module state is global and outlives a test, so both texts are first set to something other
// than the default; only Start can then make the checks pass.
TEST(ExtrasTest, StringListStartSetsItsTexts) {
  strlist::state.NoFilesText = "x";
  strlist::state.EmptyText = "";
  strlist::Start();
  EXPECT_EQ(strlist::state.NoFilesText.str(), "No Files");
  EXPECT_EQ(strlist::state.EmptyText.str(), "Empty");
}

TEST(ExtrasTest, FilePickerStartSetsItsTitles) {
  filepick::state.PickTitle = "";
  filepick::state.LastError = 3;
  filepick::Start();
  EXPECT_EQ(filepick::state.PickTitle.str(), " Pick a File ");
  EXPECT_EQ(filepick::state.ChangeDirTitle.str(), " Change directory ");
  EXPECT_EQ(filepick::state.LastError, 0);
}

// The checks wait until all five start-ups have run, so they would also catch a later one that
// sets an earlier module's error.
TEST(ExtrasTest, StartClearsEveryLastError) {
  datetime::state.LastError = 1002;
  listbrowse::state.LastError = 1001;
  grid::state.LastError = 5;
  calendar::state.LastError = 1;
  datetime::Start();
  listbrowse::Start();
  grid::Start();
  calendar::Start();
  memo::Start();
  EXPECT_EQ(datetime::state.LastError, 0);
  EXPECT_EQ(listbrowse::state.LastError, 0);
  EXPECT_EQ(grid::state.LastError, 0);
  EXPECT_EQ(calendar::state.LastError, 0);
}

// The start-ups come first because they install the ErrorTextProc that each table is read through.
TEST(ExtrasTest, MessageTables) {
  datetime::Start();
  listbrowse::Start();
  grid::Start();
  calendar::Start();
  filepick::Start();
  // The last three codes lie outside 1001 to 1003, just above or far below, and must all give the
  // fallback text.
  ExpectTable("date and time", datetime::state.ErrorTextProc,
              {{0, ""},
               {1001, "DOW number is out-of-range"},
               {1002, "Invalid date format"},
               {1003, "Invalid time format"},
               {1, "Internal date error"},
               {1004, "Internal date error"},
               {-1, "Internal date error"}});
  // The named errors here are 1 to 4; 5 is the first code past them and reads the same as the
  // distant 1001.
  ExpectTable("file picker", filepick::state.ErrorTextProc,
              {{0, ""},
               {1, "Insufficient memory to display files"},
               {2, "Passed parameter can't be located"},
               {3, "Unable to reset original path"},
               {4, "Error testing selected directory"},
               {5, "Internal directory error"},
               {1001, "Internal directory error"}});
  ExpectTable("calendar", calendar::state.ErrorTextProc,
              {{0, ""},
               {1, "Not enough memory to draw calendar window"},
               {2, "Internal calendar error"},
               {1001, "Internal calendar error"}});
  // Code 0 reads "OK" here, while the other four tables expect an empty text for it.
  ExpectTable("grid", grid::state.ErrorTextProc,
              {{0, "OK"}, {1, "Internal Grid error"}, {1001, "Internal Grid error"}});
  // 1005 follows the last named code, and 1 lies far below the first; both take the fallback.
  ExpectTable("list browser", listbrowse::state.ErrorTextProc,
              {{0, ""},
               {1001, "Unable to load file for browsing"},
               {1002, "Not enough memory to load entire file"},
               {1003, "Header/Footer out of range"},
               {1004, "Unable to create the browse/list window"},
               {1005, "Internal List error"},
               {1, "Internal List error"}});
}

}  // namespace
