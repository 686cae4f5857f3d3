// Spin fields: 32-bit integer fields with a box of two arrows that step the value up and down.
//
// Decision where the behaviour was left open: a step that would carry the value past the 32-bit
// range stops at -2147483648 or 2147483647 instead of wrapping around.
#pragma once

#include <cstdint>

#include "kit/forms/forms.h"
#include "kit/input/input.h"

namespace spin {

// Settings; Start() resets them.
struct State {
  input::KeyCode SpinUpKey = input::kAltUp;      // steps up
  input::KeyCode SpinDownKey = input::kAltDown;  // steps down
  uint8_t SpinUpArrow = 30;
  uint8_t SpinDownArrow = 31;
  uint8_t SpinLeftCap = 222;
  uint8_t SpinRightCap = 221;
};
extern State state;

// Resets the spin keys and characters. This function can't fail.
void Start();

// Makes field Id a spin field bound to Value: Digits "#" positions (at most 80) followed by the
// box ▐▼▲▌. Limits as LongIntField takes them; Step 0 or negative steps by 1. Minimum equal to
// Maximum steps without limits. Does nothing when no field has the number.
void SpinLongField(uint16_t Id, int32_t& Value, uint8_t Digits, int32_t Minimum, int32_t Maximum,
                   int32_t Step);

// The spin field's key and draw procedures (the others are the standard 32-bit field's).
uint8_t SpinKey(forms::Field& f, input::KeyCode key, uint8_t x, uint8_t y);
void SpinDraw(forms::Field& f, uint8_t mode);

}  // namespace spin
