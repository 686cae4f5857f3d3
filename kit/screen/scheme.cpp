// Colour scheme tables and the shapes drawn with the screen layer: boxes, bevels, buttons.
#include "kit/screen/scheme.h"

#include "kit/base/conv.h"
#include "kit/screen/attr.h"
#include "kit/screen/display.h"
#include "kit/screen/screen.h"

namespace scheme {

State state;

// Entries no component reads are kept with their values, so the table stays whole.
// Fifteen entries a row, as the printed table has them.
// clang-format off
const SchemeTable ColourDefaults = {
    /*   0- 14 */ 0x0F, 0x3F, 0x3F, 0x3F, 0x9F, 0x70, 0x7F, 0x4F, 0x9F, 0x9A, 0x4F, 0x78, 0x4F, 0x4E, 0x17,
    /*  15- 29 */ 0x3F, 0x30, 0x4F, 0x31, 0x30, 0x3F, 0x71, 0x79, 0x2F, 0x1B, 0x1F, 0x1B, 0x1E, 0x1F, 0x1F,
    /*  30- 44 */ 0x1B, 0x1F, 0x1F, 0x1F, 0x1F, 0x1A, 0x1E, 0x10, 0x1D, 0x3E, 0x70, 0x70, 0x70, 0x7E, 0x7A,
    /*  45- 59 */ 0x0F, 0x7A, 0x7A, 0x4F, 0x2F, 0x30, 0x1F, 0x78, 0x20, 0x2E, 0x2E, 0x2E, 0x60, 0x2B, 0x2E,
    /*  60- 74 */ 0x00, 0x70, 0x7E, 0x7F, 0x7E, 0x78, 0x7F, 0x70, 0x7F, 0x7F, 0x7A, 0x70, 0x30, 0x3F, 0x3E,
    /*  75- 89 */ 0x30, 0x3E, 0x38, 0x20, 0x1A, 0x1F, 0x1E, 0x3F, 0x30, 0x3E, 0x78, 0x3F, 0x7F, 0x70, 0x1F,
    /*  90-104 */ 0x1E, 0x3F, 0x30, 0x3F, 0x38, 0x1F, 0x30, 0x30, 0x3F, 0x30, 0x30, 0x4F, 0x31, 0x34, 0x1F,
    /* 105-119 */ 0x30, 0x71, 0x1F, 0x30, 0x13, 0x10, 0x10, 0x1E, 0x19, 0x1A, 0x7F, 0x7F, 0x31, 0x3F, 0x3E,
    /* 120-134 */ 0x1F, 0x1E, 0x17, 0x1C, 0x24, 0x20, 0x74, 0x70, 0x78, 0x7F, 0x70, 0x70, 0x7F, 0x17, 0x00,
};
// clang-format on

// Fifteen entries a row, as the printed table has them.
// clang-format off
const SchemeTable MonoDefaults = {
    /*   0- 14 */ 0x0F, 0x0F, 0x0F, 0x0F, 0x70, 0x70, 0x70, 0x70, 0x0F, 0x0F, 0x70, 0x0F, 0x0F, 0x0F, 0x07,
    /*  15- 29 */ 0x70, 0x70, 0x70, 0x0F, 0x70, 0x0F, 0x70, 0x7F, 0x70, 0x70, 0x0F, 0x70, 0x0F, 0x0F, 0x0F,
    /*  30- 44 */ 0x0F, 0x07, 0x70, 0x70, 0x70, 0x0F, 0x0F, 0x07, 0x07, 0x70, 0x70, 0x70, 0x70, 0x7E, 0x70,
    /*  45- 59 */ 0x0F, 0x70, 0x70, 0xF0, 0x70, 0x0F, 0x70, 0x07, 0x0F, 0x70, 0x70, 0x70, 0x07, 0x70, 0x70,
    /*  60- 74 */ 0x00, 0x07, 0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x70, 0x0F, 0x70, 0x70, 0x0F, 0x0F, 0x0F,
    /*  75- 89 */ 0x0F, 0x07, 0x0F, 0x00, 0x0F, 0x0F, 0x07, 0x70, 0x07, 0x0F, 0x00, 0x00, 0x0F, 0x07, 0x70,
    /*  90-104 */ 0x70, 0x3F, 0x0F, 0x07, 0x07, 0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
    /* 105-119 */ 0x07, 0x70, 0x0F, 0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x70, 0x70, 0x70, 0x0F, 0x0F,
    /* 120-134 */ 0x0F, 0x07, 0x08, 0x07, 0x0F, 0x07, 0x0F, 0x70, 0x70, 0x0F, 0x7F, 0x70, 0x70, 0x07, 0x00,
};
// clang-format on

void Start() {
  SelectColourScheme();
}

void SelectColourScheme() {
  state.ColourScheme = display::IsColourDisplay() ? ColourDefaults : MonoDefaults;
}

namespace {

// One character of a frame set as a one-character text.
std::string_view Piece(std::string_view set, int i) {
  return set.substr(static_cast<size_t>(i), 1);
}

// Writes text at (x, y) in attr (characters only for KeepAttr). A position that the shape's
// arithmetic pushed past the byte range is dropped: as 0 it would mean "centre".
void Put(int x, int y, uint8_t attr, std::string_view text) {
  if (x < 1 || x > 255 || y < 1 || y > 255) return;
  screen::FastWrite(static_cast<uint8_t>(x), static_cast<uint8_t>(y), attr, text);
}

// Writes n copies of ch at (x, y) in attr; nothing for n < 1.
void Run(int x, int y, uint8_t attr, int n, char ch) {
  if (n < 1) return;
  Put(x, y, attr, conv::Replicate(static_cast<uint8_t>(n > 255 ? 255 : n), ch));
}

// The outline of a frame set; without its top row when withTop is false.
void Outline(int x1, int y1, int x2, int y2, uint8_t attr, std::string_view set, bool withTop) {
  if (withTop) {
    Put(x1, y1, attr, Piece(set, 1));
    Run(x1 + 1, y1, attr, x2 - x1 - 1, set[2]);
    Put(x2, y1, attr, Piece(set, 3));
  }
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    Put(x1, y, attr, Piece(set, 0));
    Put(x2, y, attr, Piece(set, 4));
  }
  Put(x1, y2, attr, Piece(set, 5));
  Run(x1 + 1, y2, attr, x2 - x1 - 1, set[6]);
  Put(x2, y2, attr, Piece(set, 7));
}

}  // namespace

void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t style) {
  const int width = x2 - x1 + 1;
  switch (style) {
    case kFrameBlank:
      Outline(x1, y1, x2, y2, attr, kBlankFrame, true);
      break;
    case kFrameSingle:
    case kFrameSingleAlt:
      Outline(x1, y1, x2, y2, attr, kSingleFrame, true);
      break;
    case kFrameDouble:
      Outline(x1, y1, x2, y2, attr, kDoubleFrame, true);
      break;
    case kFrameBar:
      Run(x1, y1, attr, width, ' ');
      break;
    case kFrameHeader:
      screen::FastClear(x1, y1, x2, y2, attr);
      Run(x1, y1, attr, width, '\xDF');
      Run(x1, y1 + 2, attr, width, '\xC4');
      break;
    case kFrameBarSingle:
      Run(x1, y1, attr, width, ' ');
      Outline(x1, y1, x2, y2, attr, kSingleFrame, false);
      break;
    case kFrameRaised:
      DrawBevel(x1, y1, x2, y2, attr::MakeAttr(attr::White, attr),
                attr::MakeAttr(attr::Black, attr));
      break;
    case kFrameSunken:
      DrawBevel(x1, y1, x2, y2, attr::MakeAttr(attr::Black, attr),
                attr::MakeAttr(attr::White, attr));
      break;
    case kFrameBanner:
      screen::FastClear(x1, y1, x2, y2, attr);
      for (int c = x1; c <= x2; ++c) {
        if (c % 2 == 0)
          Run(c, y1 + 3, attr::MakeAttr(attr::Black, attr), 1, '\xC4');
        else
          Run(c, y1 + 3, 15, 1, '(');
      }
      break;
    default: {
      // The outline in the style's own character (the resize outline uses a full block).
      const char ch = static_cast<char>(style);
      Run(x1, y1, attr, width, ch);
      for (int y = y1 + 1; y <= y2 - 1; ++y) {
        Run(x1, y, attr, 1, ch);
        Run(x2, y, attr, 1, ch);
      }
      Run(x1, y2, attr, width, ch);
      break;
    }
  }
}

void DrawBevel(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t lightAttr,
               uint8_t darkAttr) {
  screen::FastClear(x1, y1, x2, y2, lightAttr);
  if (!(x2 - x1 > 4 && y2 - y1 > 1)) return;
  const std::string_view set = kSingleFrame;
  const int inner = x2 - x1 - 3;
  // The light edges take the attribute of the fill.
  Put(x1 + 1, y1, attr::KeepAttr, Piece(set, 1));
  Run(x1 + 2, y1, attr::KeepAttr, inner, set[2]);
  Put(x1 + 1, y2, attr::KeepAttr, Piece(set, 5));
  for (int y = y1 + 1; y <= y2 - 1; ++y) Put(x1 + 1, y, attr::KeepAttr, Piece(set, 0));
  // The dark edges.
  Put(x2 - 1, y1, darkAttr, Piece(set, 3));
  for (int y = y1 + 1; y <= y2 - 1; ++y) Put(x2 - 1, y, darkAttr, Piece(set, 4));
  Put(x2 - 1, y2, darkAttr, Piece(set, 7));
  Run(x1 + 2, y2, darkAttr, inner, set[6]);
}

void DrawButton(uint8_t x1, uint8_t x2, uint8_t y, uint8_t hotAttr, uint8_t attr,
                std::string_view caption) {
  const int width = x2 - x1 + 1;
  Run(x1, y, attr, width, ' ');
  screen::FastHotkey(x1, y, hotAttr, attr, caption);
  const uint8_t below =
      screen::FastAttrAt(static_cast<uint8_t>(x1 + 1), static_cast<uint8_t>(y + 1));
  const uint8_t shadow =
      attr::MakeAttr(display::IsColourDisplay() ? attr::Black : attr::DarkGray, below);
  Run(x1 + 1, y + 1, shadow, width, '\xDF');
  Run(x2 + 1, y, shadow, 1, '\xDC');
}

void DrawButtonPressed(uint8_t x1, uint8_t x2, uint8_t y, uint8_t hotAttr, uint8_t attr,
                       std::string_view caption) {
  const int width = x2 - x1 + 1;
  Run(x1 + 1, y, attr, width, ' ');
  const int len = screen::HotkeyLength(caption);
  const int x = x1 + 1 + (width - len) / 2;
  screen::FastHotkey(static_cast<uint8_t>(x), y, hotAttr, attr, caption);
  const uint8_t below =
      screen::FastAttrAt(static_cast<uint8_t>(x1 + 1), static_cast<uint8_t>(y + 1));
  Run(x1 + 1, y + 1, below, width, ' ');
  Run(x1, y, below, 1, ' ');
}

}  // namespace scheme
