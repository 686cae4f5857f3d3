// Misc support module of the kit: heap reserve, warning sounds, bit and rectangle helpers.
#include "kit/base/misc.h"

#include <algorithm>

#include "platform/host.h"

namespace misc {

// Answers heap, sound, bit and rectangle questions for the rest of the kit. Both free-memory
// queries pass the host's figure through LessReserve, and Reserve builds on the larger-block
// query, so a booking respects the same margin. The beeps chain tones and then silence the
// speaker; the bit and rectangle helpers touch no shared state.
State state;

void Start() {
  // The assignment also empties ErrorTextProc, so the installation must come after it.
  state = State();
  state.ErrorTextProc = ErrorText;
}

void SetLastError(int16_t code) {
  state.LastError = code;
}

ShortString MessageFor(int16_t code, std::initializer_list<Message> table, const char* other) {
  for (const Message& m : table)
    if (m.code == code) return m.text;
  return other;
}

ShortString ErrorText(int16_t code) {
  return MessageFor(code,
                    {{1001, "Invalid drive passed to SmartMakeDir"},
                     {1002, "Failure changing directories"},
                     {1003, "Failure making directories"}},
                    "Internal Misc error");
}

namespace {

// free - reserve without wrapping, for any reserve an application may set.
int32_t LessReserve(int32_t free) {
  // Subtracting in 64 bits keeps extremes from wrapping: 4000 free with a reserve of 10000 gives
  // -6000, while 2000000000 free with a reserve of -2000000000 gives 4000000000, clamped to
  // 2147483647.
  int64_t v = static_cast<int64_t>(free) - state.MemoryReserve;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Leaves the sound running on return, so a following tone joins without a gap and the last one
// needs NoSound.
void Tone(uint16_t hz, uint32_t ms) {
  host::Sound(hz);
  host::Delay(ms);
}

}  // namespace

int32_t FreeBlock() {
  return LessReserve(host::HeapMaxAvail());
}

int32_t FreeMemory() {
  return LessReserve(host::HeapMemAvail());
}

bool Reserve(int32_t bytes) {
  // A negative size is refused first, because it would otherwise pass the comparison.
  if (bytes < 0 || FreeBlock() < bytes) return false;
  return host::HeapTake(bytes);
}

void Release(int32_t bytes) {
  host::HeapGive(bytes);
}

void ErrorBeep() {
  if (!state.SoundOn) return;
  Tone(800, 150);
  Tone(600, 100);
  host::NoSound();
}

void AlertBeep() {
  if (!state.SoundOn) return;
  Tone(100, 150);
  Tone(250, 10);
  host::NoSound();
}

bool BitIsSet(uint8_t value, uint8_t bit) {
  return bit <= 7 && ((value >> bit) & 1) != 0;
}

void SetBitTo(uint8_t& value, uint8_t bit, bool on) {
  if (bit > 7) return;
  uint8_t mask = static_cast<uint8_t>(1u << bit);
  value = on ? static_cast<uint8_t>(value | mask) : static_cast<uint8_t>(value & ~mask);
}

bool OnRectBorder(int16_t x, int16_t y, int16_t left, int16_t top, int16_t width, int16_t height) {
  // 32-bit sums: left + width may pass the 16-bit range.
  int32_t right = int32_t{left} + width - 1;
  int32_t bottom = int32_t{top} + height - 1;
  bool in_cols = x >= left && x <= right;
  bool in_rows = y >= top && y <= bottom;
  return ((y == top || y == bottom) && in_cols) || ((x == left || x == right) && in_rows);
}

int32_t LongMax(int32_t a, int32_t b) {
  return a > b ? a : b;
}

}  // namespace misc
