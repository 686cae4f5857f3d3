// The reliability rig: a strict terminal model, a scripted back end that checks every frame, and
// runs of the editor's Main in a forked child with bounded waits.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/term_output.h"

namespace rig {

// ---------------------------------------------------------------------------------------------
// A model terminal that takes only the bytes the frame renderer makes: printable glyphs of code
// page 437 in UTF-8, CR, CR LF and BS as moves, and the few CSI sequences the renderer writes.
// Anything else (another control code, a C1 code point, an OSC, a CSI it never writes, a huge
// number) is an error: data reached the terminal as a control.
struct ModelCell {
  char32_t cp = U' ';
  int8_t fg = -1, bg = -1;
  bool blink = false;
};

struct Model {
  ModelCell cells[host::kScreenCells];
  int row = 0, col = 0;
  int8_t fg = -1, bg = -1;
  bool blink = false;
  bool session = false;  // also take the modes the session switches on and off
  bool ended = false;    // the session left the alternate screen: the rest is not ours
  uint64_t bytes = 0;
  std::string pending;  // a sequence cut by the end of a read (session streams only)
};

// Applies bytes to the model. Returns "" or what was wrong, with its offset. A frame is whole:
// a sequence it leaves unfinished is an error unless m.session is set.
std::string Apply(Model& m, std::string_view bytes);

// "" when the model shows cells exactly (glyph, colours, blink), else the first difference.
std::string Compare(const Model& m, const host::Cell* cells);

// ---------------------------------------------------------------------------------------------
// A scripted back end: keys and actions in order, a virtual clock, and at every present the
// renderer's frame checked against the model and video memory.
struct Step {
  host::KeyStroke key{};
  std::function<void()> action;  // run instead of a key, when set
};

struct Script {
  std::deque<Step> steps;
  uint64_t now = 0;
  uint64_t idle = 0;  // virtual ms since the last step was taken
  term_output::Shown shown;
  Model model;
  std::vector<std::string> faults;  // frame faults, with the frame number
  uint64_t frames = 0;
  std::vector<std::vector<host::Cell>> at_key;  // video memory whenever a step was taken
  bool shut = false;                            // the back end's shutdown ran
  static Script& Get();
};

// Installs the scripted back end (video memory blank, clock 0) and resets the script.
void Install();
// Script steps: a keystroke (character and scan code), a text typed key by key, an action.
void Key(uint8_t ch, uint8_t scan = 0);
void Type(std::string_view text);
void Enter();
void Esc();
void Do(std::function<void()> action);
// Sets the console, files, kit and editor to their start (what main() does before Main).
void StartProgram();

// The screen as it is now.
std::vector<host::Cell> ScreenNow();
std::string RowText(const std::vector<host::Cell>& s, int row);  // row 1-25, 80 bytes

// ---------------------------------------------------------------------------------------------
// A run of a body in a forked child: its exit code (or -signal), standard error, and whether it
// ended within the bound.
struct Run {
  bool finished = false;
  int code = -1000;  // exit code; -N when ended by signal N
  std::string err;
  std::string out;
};
Run Forked(const std::function<int()>& body, int timeout_ms);

// The number N of the first "Runtime error N" line in text, or -1.
int RuntimeErrorNumber(const std::string& text);

// Whole file as bytes ("" when missing) and whether it exists.
std::string Slurp(const std::filesystem::path& p);

}  // namespace rig
