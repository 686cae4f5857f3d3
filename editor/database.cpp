// The player database: open, position, read or write one record, close; every step checked.
#include "editor/database.h"

#include <string>

#include "editor/state.h"
#include "platform/dosfile.h"
#include "platform/host.h"
#include "textlib/helpers.h"

namespace editor {
namespace {

// Ends the program when a step failed, naming the step and the file.
void Check(int16_t code, const char* what) {
  if (code != dosfile::kOk)
    host::RuntimeError(code, std::string(what) + " " + state.DatabasePath.str());
}

// Opens the database for one access and positions it at record n.
void OpenAt(dosfile::RecordFile& f, uint32_t n) {
  BuildDatabasePath();
  Check(dosfile::OpenRecords(f, state.DatabasePath.view(), RecordSize), "opening");
  Check(dosfile::SeekRecord(f, n), "positioning in");
}

void ReadInto(PlayerRecord& record, uint32_t n) {
  dosfile::RecordFile f;
  OpenAt(f, n);
  PlayerRecord fresh;  // the record in memory changes only when the whole read succeeded
  Check(dosfile::ReadRecord(f, fresh.bytes.data()), "reading");
  Check(dosfile::CloseRecords(f), "closing");
  record = fresh;
}

}  // namespace

void BuildDatabasePath() {
  state.DatabasePath = textlib::UpperCase(state.DataPath + DatabaseFileName);
}

void LoadCurrentRecord() {
  ReadInto(state.CurrentRecord, state.RecordIndex);
}

void LoadSearchRecord(uint16_t n) {
  ReadInto(state.SearchRecord, n);
}

void SaveCurrentRecord() {
  dosfile::RecordFile f;
  OpenAt(f, state.RecordIndex);
  Check(dosfile::WriteRecord(f, state.CurrentRecord.bytes.data()), "writing");
  Check(dosfile::CloseRecords(f), "closing");
}

uint16_t CountRecords() {
  BuildDatabasePath();
  if (!textlib::FileExists(state.DatabasePath)) return 1;
  dosfile::RecordFile f;
  Check(dosfile::OpenRecords(f, state.DatabasePath.view(), RecordSize), "opening");
  uint32_t count = 0;
  Check(dosfile::RecordCount(f, count), "measuring");
  Check(dosfile::CloseRecords(f), "closing");
  return static_cast<uint16_t>(count);  // modulo 65536
}

}  // namespace editor
