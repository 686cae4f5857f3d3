// The reference renderer: the same frames painted by ncurses (newterm on a pipe, xterm-256color).
#pragma once

#include <cstddef>
#include <string>

#include "bench/capture.h"

namespace ncref {

// Opens an ncurses screen of the terminal type on a pipe that this module drains. False (with
// error set) when ncurses cannot start.
bool Start(const char* term_type, std::string& error);
void Stop();

// What the terminal type's terminfo entry advertises.
struct Terminal {
  bool bce = false, ech = false, el = false, rep = false, ht = false, hpa = false, vpa = false;
  bool autowrap = false;
};
// The capabilities of the terminal type Start() opened.
Terminal Capabilities();
// Bytes ncurses wrote while it started (before the first refresh).
size_t StartupBytes();

// Writes the cells of s that look different from what was last written into the ncurses
// screen (every cell the first time), without refreshing.
void WriteCells(const bench::Snapshot& s);
// The refresh that puts the written cells and s's cursor on the terminal: visibility, cursor
// position, wnoutrefresh and doupdate (which writes to the pipe).
void Update(const bench::Snapshot& s);
// Makes the next Update repaint the whole screen, as after start-up.
void ForgetScreen();
// Bytes ncurses wrote since the last call.
size_t Drain();
// The bytes ncurses wrote since the last call.
std::string Take();

}  // namespace ncref
