// Misc support module of the kit: heap reserve, warning sounds, bit and rectangle helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "kit/base/short_string.h"

namespace misc {

// Settings and state; Start() resets them.
struct State {
  int32_t MemoryReserve = 10000;  // bytes of heap that ordinary kit allocations leave free
  bool SoundOn = true;            // ErrorBeep and AlertBeep sound only when set
  int16_t LastError = 0;          // 0 = no error; a success never clears it
  std::function<ShortString(int16_t)> ErrorTextProc;
};
extern State state;

// Resets the settings to their defaults (reserve 10000, sound on), clears LastError and
// installs ErrorText as ErrorTextProc. This function can't fail.
void Start();

// The error state of a kit module that records failures and has nothing else to keep.
struct ErrorState {
  int16_t LastError = 0;  // 0 = no error; a success never clears it
  std::function<ShortString(int16_t)> ErrorTextProc;
};

// One row of a module's message table.
struct Message {
  int16_t code;
  const char* text;
};

// The text of code in a message table, or other when the table has no row for it. This
// function can't fail.
ShortString MessageFor(int16_t code, std::initializer_list<Message> table, const char* other);

// Stores code in state.LastError. This function can't fail.
void SetLastError(int16_t code);

// The message of a misc error number: 1001 to 1003 name the directory operations, every
// other number (0 included) gives "Internal Misc error". This function can't fail.
ShortString ErrorText(int16_t code);

// The largest free heap block minus MemoryReserve; negative when less than the reserve is
// free. Kept inside the 32-bit range. This function can't fail.
int32_t FreeBlock();

// The total free heap minus MemoryReserve, like FreeBlock. This function can't fail.
int32_t FreeMemory();

// The allocation check every kit module makes before it takes heap memory: when
// FreeBlock() >= bytes, the bytes are booked against the host's heap budget and the result
// is true; otherwise (a negative size included) nothing is booked and the result is false.
// Every successful Reserve is paired with a Release of the same size when the memory goes.
bool Reserve(int32_t bytes);

// Gives bytes booked by Reserve back to the heap budget. This function can't fail.
void Release(int32_t bytes);

// When SoundOn: 800 Hz for 150 ms, 600 Hz for 100 ms, then silence. Otherwise nothing.
void ErrorBeep();

// When SoundOn: 100 Hz for 150 ms, 250 Hz for 10 ms, then silence. Otherwise nothing.
void AlertBeep();

// Bit number bit (0 = lowest) of value; false for a bit above 7.
bool BitIsSet(uint8_t value, uint8_t bit);

// Sets (on) or clears bit number bit of value; does nothing for a bit above 7.
void SetBitTo(uint8_t& value, uint8_t bit, bool on);

// True when cell (x, y) lies on the outline of the rectangle whose top-left cell is
// (left, top): the top or bottom row within its columns, or the left or right column within
// its rows (right = left + width - 1, bottom = top + height - 1).
bool OnRectBorder(int16_t x, int16_t y, int16_t left, int16_t top, int16_t width, int16_t height);

// The larger of a and b (b when they are equal).
int32_t LongMax(int32_t a, int32_t b);

}  // namespace misc
