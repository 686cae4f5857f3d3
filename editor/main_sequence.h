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

// The first run: asks for the IGM's data directory and writes it, upper-cased and ending in a
// separator, as the one line of ConfigFileName, replaced in one step. A failed write ends the
// program and leaves no ConfigFileName behind.
void InstallConfiguration();

// True when an entry named DatabasePath exists; false when it or a directory on its way does
// not, or the name holds a NUL. A permission failure while looking ends the program (5).
bool DatabaseFound();

// Writes the coloured report that the database DatabasePath was not found, from the cursor.
void WriteMissingDatabaseReport();

// Shows the credits box (program, version, compile date, database path) until it is closed.
void ShowCredits();

}  // namespace editor
