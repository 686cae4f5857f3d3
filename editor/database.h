// The player database HALVORNE.DAT: single records read and written in place.
//
// Every access opens the file (exclusively), does one thing and closes it again; no handle is
// kept between commands. A failed step ends the program with the run-time error report.
#pragma once

#include <cstdint>

#include "editor/record.h"

namespace editor {

// DatabasePath := DataPath + DatabaseFileName, upper-cased and cut at 255 characters. Nothing
// is put between the two parts. This function can't fail.
void BuildDatabasePath();

// Reads record RecordIndex into CurrentRecord. A failure ends the program.
void LoadCurrentRecord();
// Writes CurrentRecord over record RecordIndex (107 bytes; the file never grows or shrinks).
// A failure ends the program.
void SaveCurrentRecord();
// Reads record n into SearchRecord. A failure ends the program.
void LoadSearchRecord(uint16_t n);

// The number of whole records in the file, modulo 65536, asked afresh on every call; 1 when
// the file does not exist (nothing is opened then). A failure ends the program.
uint16_t CountRecords();

}  // namespace editor
