// Frame capture: runs the editor in this process on a scripted back end and keeps every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/term_output.h"

namespace bench {

// One frame as the terminal back end would get it at a flush: video memory and the cursor.
struct Snapshot {
  host::Cell cells[host::kScreenCells];
  term_output::Cursor cursor;
};

// The frames that one step of the script brought: step 0 is start-up, step k the k-th key.
struct StepFrames {
  std::string name;
  std::vector<Snapshot> frames;  // changed flushes only, in order; empty when nothing changed
};

// Bytes of one key as a terminal sends it ("F", "]", "\x1b").
struct ScriptKey {
  std::string name;
  std::string bytes;
};

// Runs editor::Main in dir (which holds TOLVANIK.CFG and the database) and feeds it keys, one
// after each flush; the run ends when the script is used up. Returns one entry per step
// (start-up first). error is set when the editor ended in another way.
std::vector<StepFrames> CaptureFrames(const std::string& dir, const std::vector<ScriptKey>& keys,
                                      std::string& error);

// Writes a demo directory with mkdemo (the binary at mkdemo_path) into dir. False on failure.
bool MakeDemo(const std::string& mkdemo_path, const std::string& dir);

// Text of a snapshot's characters, row after row (for matching against a terminal's screen).
std::string SnapshotText(const Snapshot& s);

}  // namespace bench
