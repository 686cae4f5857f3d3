// Checks for fuzz targets that draw on the headless host: the cursor stays on the screen and
// the host state around video memory is untouched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/headless.h"
#include "platform/host.h"

namespace fuzz_guard {

// Prints the screen and what went wrong, then aborts so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n%s", what, headless::Dump().c_str());
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// Video memory lies between the back end and the cursor in the host's state: a write before
// the first cell or after the last one lands there. So besides the cursor itself, the mouse,
// shift state and the back end (the clock goes through it) must be as the headless host
// started them, the heap account as the start-up left it (heap), and the cursor shape only as
// the caller allows.
inline void CheckHost(bool shape_may_hide, int32_t heap = 16 * 1024 * 1024) {
  Check(host::CursorCol() >= 1 && host::CursorCol() <= host::kScreenCols, "cursor column off");
  Check(host::CursorRow() >= 1 && host::CursorRow() <= host::kScreenRows, "cursor row off");
  bool start_shape = host::CursorStart() == 6 && host::CursorEnd() == 7;
  bool hidden_shape = host::CursorStart() == 0x20 && host::CursorEnd() == 0;
  Check(start_shape || (shape_may_hide && hidden_shape), "cursor shape changed");
  Check(host::ShiftState() == 0, "shift state changed");
  Check(host::MouseCol() == 1 && host::MouseRow() == 1, "mouse position changed");
  Check(!host::MousePointerShown(), "mouse pointer shown");
  Check(host::HeapMemAvail() == heap, "heap account changed");
  Check(host::Millis() == headless::Now(), "clock back end damaged");
  Check(headless::Tones().empty(), "a tone sounded");
}

}  // namespace fuzz_guard
