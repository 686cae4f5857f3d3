// The host's shared state: video memory, cursor, keystroke queue, mouse, clock, heap budget.
#include "platform/host.h"

#ifndef _WIN32
#include <poll.h>
#endif
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/doserror.h"
#include "platform/textfile.h"

namespace host {
namespace {

struct State {
  Backend backend;
  Cell video[kScreenCells];
  uint8_t cursor_col = 1, cursor_row = 1;
  uint8_t cursor_start = 6, cursor_end = 7;
  std::deque<KeyStroke> keys;
  uint8_t shift = 0;
  uint8_t buttons = 0;
  uint8_t mouse_col = 1, mouse_row = 1;
  ButtonEvents presses[3], releases[3];
  bool pointer_shown = false;
  uint8_t range_left = 1, range_top = 1, range_right = kScreenCols, range_bottom = kScreenRows;
  int32_t heap_budget = 16 * 1024 * 1024;
  int32_t heap_used = 0;
  std::vector<std::string> args;
  bool sounding = false;
  bool timed_work = true;
  uint64_t looked_at = UINT64_MAX;  // Millis() when KeyWaiting last looked at the input
};

// How long an empty KeyWaiting waits while a mouse button is held.
constexpr int kHeldButtonWaitMs = 10;

State& S() {
  static State* s = [] {
    auto* st = new State();
    for (Cell& c : st->video) c = {' ', 0x07};
    return st;
  }();
  return *s;
}

bool HaveBackend() {
  return static_cast<bool>(S().backend.pump);
}

void Pump(int timeout_ms) {
  if (HaveBackend()) S().backend.pump(timeout_ms);
}

#ifdef _WIN32
// Windows has no descriptor to watch (its file layer waits on the time alone): the time.
void PollReadable(int, int32_t timeout_ms) {
  if (timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
}
#else
// Waits for fd (or, with fd -1, only the time) with nothing else to watch; a signal that
// interrupts the wait does not shorten it.
void PollReadable(int fd, int32_t timeout_ms) {
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int wait = timeout_ms;
    if (timeout_ms > 0) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      int64_t spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (spent >= timeout_ms) return;
      wait = static_cast<int>(timeout_ms - spent);
    }
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, fd >= 0 ? 1 : 0, wait);
    if (r >= 0 || errno != EINTR) return;
  }
}
#endif

uint8_t Clamp(uint8_t v, uint8_t lo, uint8_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

Cell* VideoCells() {
  return S().video;
}

void SetCursorPos(uint8_t col, uint8_t row) {
  S().cursor_col = col;
  S().cursor_row = row;
}
uint8_t CursorCol() {
  return S().cursor_col;
}
uint8_t CursorRow() {
  return S().cursor_row;
}

void SetCursorShape(uint8_t start, uint8_t end) {
  S().cursor_start = start;
  S().cursor_end = end;
}
uint8_t CursorStart() {
  return S().cursor_start;
}
uint8_t CursorEnd() {
  return S().cursor_end;
}
bool CursorVisible() {
  return (S().cursor_start & 0x20) == 0;
}

bool ColourDisplay() {
  return S().backend.colour;
}

void Flush() {
  if (S().backend.present) S().backend.present();
}

void KeepScreenOnExit(bool keep) {
  if (S().backend.keep_screen_on_exit) S().backend.keep_screen_on_exit(keep);
}

// Milliseconds from now until the next 18.2 Hz tick begins (at least 1).
uint32_t MillisToNextTick() {
  uint64_t now = Millis();
  uint64_t next = (now * 182 / 10000 + 1) * 10000;
  uint64_t at = (next + 181) / 182;  // the first millisecond of the next tick
  return at > now ? static_cast<uint32_t>(at - now) : 1;
}

bool KeyWaiting() {
  State& s = S();
  if (!s.keys.empty()) return true;
  Flush();
  // Nothing happens without input unless the caller has timed work: then wake at the next
  // tick, or soon while a button is held (a tracking loop); otherwise sleep until input.
  if (s.buttons)
    Pump(kHeldButtonWaitMs);
  else if (s.timed_work)
    Pump(static_cast<int>(MillisToNextTick()));
  else
    Pump(-1);
  s.looked_at = Millis();
  return !s.keys.empty();
}

void SetTimedWork(bool pending) {
  S().timed_work = pending;
}

KeyStroke ReadKeyStroke() {
  Flush();
  while (S().keys.empty()) Pump(-1);
  KeyStroke k = S().keys.front();
  S().keys.pop_front();
  S().shift = k.shift;
  return k;
}

uint8_t ShiftState() {
  return S().shift;
}

bool MousePresent() {
  return S().backend.mouse;
}
uint8_t MouseButtonCount() {
  return S().backend.mouse ? 3 : 0;
}

uint8_t MouseButtons() {
  // While a button is held, callers poll until it is released (tracking a pressed look): show
  // what they drew and let a moment pass per poll.
  State& s = S();
  if (s.buttons) {
    Flush();
    Pump(1);
  } else if (s.looked_at != Millis()) {
    Pump(0);  // not when KeyWaiting has just looked: a loop calling both makes one call a turn
  }
  return s.buttons;
}
uint8_t MouseCol() {
  return S().mouse_col;
}
uint8_t MouseRow() {
  return S().mouse_row;
}

namespace {

ButtonEvents Take(ButtonEvents* of, uint8_t button) {
  if (button > 2) return ButtonEvents{};
  ButtonEvents e = of[button];
  of[button].count = 0;
  return e;
}

// Counts one press or release at (col, row) now.
void Count(ButtonEvents& e, uint8_t col, uint8_t row) {
  if (e.count < UINT16_MAX) ++e.count;
  e.col = col;
  e.row = row;
  e.before_ms = e.at_ms;
  e.at_ms = Millis();
}

}  // namespace

ButtonEvents TakePresses(uint8_t button) {
  return Take(S().presses, button);
}

ButtonEvents TakeReleases(uint8_t button) {
  return Take(S().releases, button);
}

uint16_t PressesWaiting(uint8_t button) {
  return button > 2 ? 0 : S().presses[button].count;
}

uint16_t TakeReleaseCount(uint8_t button) {
  return TakeReleases(button).count;
}

void ShowMousePointer(bool on) {
  S().pointer_shown = on;
}
bool MousePointerShown() {
  return S().pointer_shown;
}

void SetMouseRange(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  State& s = S();
  s.range_left = Clamp(left, 1, kScreenCols);
  s.range_right = Clamp(right, s.range_left, kScreenCols);
  s.range_top = Clamp(top, 1, kScreenRows);
  s.range_bottom = Clamp(bottom, s.range_top, kScreenRows);
  s.mouse_col = Clamp(s.mouse_col, s.range_left, s.range_right);
  s.mouse_row = Clamp(s.mouse_row, s.range_top, s.range_bottom);
}

uint64_t Millis() {
  return S().backend.now_ms ? S().backend.now_ms() : 0;
}

uint32_t Ticks() {
  return TicksAt(Millis());
}

uint32_t TicksAt(uint64_t ms) {
  // 18.2 ticks per second: ticks = ms * 18.2 / 1000, kept in integers.
  return static_cast<uint32_t>(ms * 182 / 10000);
}

void Delay(uint32_t ms) {
  Flush();
  if (S().backend.sleep) S().backend.sleep(ms);
}

void WaitReadable(int fd, int32_t timeout_ms) {
  Flush();
  if (S().backend.wait_readable) {
    S().backend.wait_readable(fd, timeout_ms);
    return;
  }
  PollReadable(fd, timeout_ms);
}

void Sound(uint16_t hz) {
  if (hz == 0) {
    NoSound();
    return;
  }
  S().sounding = true;
  if (S().backend.tone) S().backend.tone(hz);
}

void NoSound() {
  S().sounding = false;
  if (S().backend.tone) S().backend.tone(0);
}

// A budget set below what is booked leaves nothing free (never a negative amount).
int32_t HeapMaxAvail() {
  return S().heap_used >= S().heap_budget ? 0 : S().heap_budget - S().heap_used;
}
int32_t HeapMemAvail() {
  return HeapMaxAvail();
}

bool HeapTake(int32_t bytes) {
  if (bytes < 0 || bytes > HeapMaxAvail()) return false;
  S().heap_used += bytes;
  return true;
}

void HeapGive(int32_t bytes) {
  if (bytes <= 0) return;
  S().heap_used = bytes > S().heap_used ? 0 : S().heap_used - bytes;
}

void SetHeapBudget(int32_t bytes) {
  S().heap_budget = bytes < 0 ? 0 : bytes;
}

void SetArgs(int argc, char** argv) {
  S().args.clear();
  for (int i = 1; i < argc; ++i) S().args.emplace_back(argv[i]);
}
int ParamCount() {
  return static_cast<int>(S().args.size());
}
std::string ParamStr(int i) {
  if (i < 1 || i > ParamCount()) return "";
  return S().args[static_cast<size_t>(i - 1)];
}

void Shutdown() {
  if (S().backend.shutdown) S().backend.shutdown();
}

namespace {

// detail with every byte outside printable ASCII as \xhh and a backslash doubled, so that a
// file name cannot send control sequences to the terminal.
std::string Printable(std::string_view detail) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char ch : detail) {
    auto b = static_cast<uint8_t>(ch);
    if (b == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b > 0x7E) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

void RuntimeError(int16_t code, std::string_view detail) {
  Shutdown();
  dosfile::AbandonReplacements();  // std::exit leaves their owners' scopes unclosed
  std::string line = "Runtime error " + std::to_string(code);
  if (!detail.empty()) line += ": " + Printable(detail);
  line += " (" + dosfile::ErrorText(code) + ")";  // the number in plain words
  line += "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::exit(code);
}

void InstallBackend(Backend backend) {
  State& s = S();
  std::vector<std::string> args = std::move(s.args);
  s = State();
  for (Cell& c : s.video) c = {' ', 0x07};
  s.args = std::move(args);
  s.backend = std::move(backend);
}

void PushKeyStroke(KeyStroke k) {
  if (S().keys.size() < kKeyQueueCap) S().keys.push_back(k);
}

void MouseReport(uint8_t buttons, uint8_t col, uint8_t row, uint8_t shift) {
  State& s = S();
  if (!s.backend.mouse) return;
  s.mouse_col = Clamp(col, s.range_left, s.range_right);
  s.mouse_row = Clamp(row, s.range_top, s.range_bottom);
  for (uint8_t b = 0; b < 3; ++b) {
    uint8_t bit = static_cast<uint8_t>(1u << b);
    if (!(s.buttons & bit) && (buttons & bit)) Count(s.presses[b], s.mouse_col, s.mouse_row);
    if ((s.buttons & bit) && !(buttons & bit)) Count(s.releases[b], s.mouse_col, s.mouse_row);
  }
  s.buttons = buttons & 0x07;
  s.shift = shift;
}

}  // namespace host
