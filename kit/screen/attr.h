// Attribute helpers: building a TextAttr from colours and taking one apart.
#pragma once

#include <cstdint>

namespace attr {

// The 16 colours of the text screen.
enum Colour : uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

// An attribute argument equal to KeepAttr leaves the cells' attributes as they are.
inline constexpr uint8_t KeepAttr = 0;

// Bg * 16 + Fg, kept to eight bits. A Fg above 15 counts by its low four bits and a Bg above
// 15 by its high four bits, so whole attributes may be passed for either. This function
// can't fail.
constexpr uint8_t MakeAttr(uint8_t fg, uint8_t bg) {
  if (fg > 15) fg = static_cast<uint8_t>(fg & 0x0F);
  if (bg > 15) bg = static_cast<uint8_t>(bg >> 4);
  return static_cast<uint8_t>(bg * 16 + fg);
}

// The foreground colour of an attribute (bits 0-3). This function can't fail.
constexpr uint8_t ForegroundOf(uint8_t a) {
  return static_cast<uint8_t>(a & 0x0F);
}

// The background part of an attribute (bits 4-7, blink included: 0-15). This function
// can't fail.
constexpr uint8_t BackgroundOf(uint8_t a) {
  return static_cast<uint8_t>(a >> 4);
}

// The attribute helpers keep no state; their start-up has nothing to do.
inline void Start() {}

}  // namespace attr
