// The editor's main sequence: start-up, configuration, the command loop and the two ends.
#pragma once

namespace editor {

// Runs the editor from the kit's start-up to its end and returns the exit code: 0 after Q
// (credits shown, screen restored) and 0 after the missing-database report. A failed file
// operation ends the process with the run-time error report instead.
int Main();

// DataPath := the first line of ConfigFileName, upper-cased; runs the first-run installation
// first when the file is missing. A failed open, read or close ends the program.
void ReadConfiguration();

// Writes the coloured report that the database DatabasePath was not found, from the cursor.
void WriteMissingDatabaseReport();

}  // namespace editor
