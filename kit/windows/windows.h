// Window stack: framed, shadowed windows with buffers of their own, composed over the screen.
//
// While windows are open the screen shows the background (the screen as it was when the first
// window opened, kept in page 7) with every window on top of it, bottom first, each with a drop
// shadow. Programs draw into a window's buffer (the window is then the screen layer's output
// target) and make the change visible with RecomposeScreen or RefreshScreen. When the last window
// closes the background comes back, cells and cursor exactly as they were.
//
// The composition buffer is a fixed 80 x 25 array in the module state, not booked against the
// heap budget: like the screen's own memory it exists from start-up. When the background page
// cannot be allocated for the first window, or no room is left for the window once the page is
// taken, CreateWindow gives the page back and returns 0, so the stack stays empty and the screen
// stays the target. Ids are bytes: with 255 open there is no next number, and CreateWindow
// returns 0 rather than hand out the Id that means "no window".
//
// RefreshScreen with no window open does nothing: the composition buffer is stale then, and
// copying it would wipe what the program wrote to the screen meanwhile. "No restore bounds" is
// a flag of its own (HasRestore) rather than 0 in RestoreLeft, so that a window moved to column
// 0 or left of it and then zoomed still comes back to where it was. A title cut in a window too
// narrow for any of its characters shows as much of the ".." mark as fits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/base/short_string.h"
#include "kit/input/input.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "platform/host.h"

namespace windows {

using input::KeyCode;

// Bits of a window's Flags.
inline constexpr uint8_t kClosableBit = 0;
inline constexpr uint8_t kMovableBit = 1;
inline constexpr uint8_t kNumberBit = 2;
inline constexpr uint8_t kResizableBit = 3;
inline constexpr uint8_t kZoomedBit = 5;
inline constexpr uint8_t kRelativeBit = 6;

// Colour elements 4-14 of a window.
inline constexpr uint8_t kFirstElement = 4;
inline constexpr uint8_t kFrameElement = 4;  // DrawBox frames, box brackets, the number
inline constexpr uint8_t kShadeElement = 5;  // bevel: dark edge (raised), face (sunken); "<"
inline constexpr uint8_t kFaceElement = 6;   // bevel: face (raised), dark edge (sunken); ">"
inline constexpr uint8_t kTitleElement = 7;
inline constexpr uint8_t kInteriorElement = 8;  // a window is cleared in it
inline constexpr uint8_t kSymbolElement = 9;    // close and zoom characters, resize mark
inline constexpr uint8_t kBarElement = 10;      // the title bar of the bar styles, its number
inline constexpr uint8_t kBarMarkElement = 11;  // the close and zoom marks on that bar
inline constexpr uint8_t kFormElement = 14;     // unused here; the forms give it a value
inline constexpr uint8_t kLastElement = 14;
inline constexpr int kElementCount = kLastElement - kFirstElement + 1;

// Window kinds: which controls SetWindowKind turns on.
inline constexpr uint8_t kKindFixed = 0;
inline constexpr uint8_t kKindClosable = 1;
inline constexpr uint8_t kKindClosableMovable = 2;
inline constexpr uint8_t kKindMovable = 3;
inline constexpr uint8_t kKindAll = 4;  // closable, movable and resizable

// The frame styles with close and zoom boxes in brackets on the top row.
inline constexpr bool IsBoxFrame(uint8_t style) {
  return style == scheme::kFrameSingle || style == scheme::kFrameDouble ||
         style == scheme::kFrameSingleAlt || scheme::IsBevelFrame(style);
}

// Heap booked for one window record, besides its cells (two bytes each).
inline constexpr int32_t kWindowRecordBytes = 126;

// The composition always covers the 80 x 25 text screen.
inline constexpr int kComposeCols = 80;
inline constexpr int kComposeRows = 25;

// A rectangle of screen cells, as the limits of a window take it.
struct Limits {
  int8_t Left = 1, Top = 1, Right = 80, Bottom = 25;
};

// One open window. The screen layer's part (Target) holds the cells, the size (frame
// included), the screen position of the top-left cell, the inner area as the target's view,
// the coordinate mode (Flags bit 6 lives there, inverted as Absolute, so that SetAbsolute on the
// window target and the window's flag are one and the same) and the window's own cursor.
struct Window {
  screen::WindowTarget Target;
  Window* Next = nullptr;  // the window above this one, none for the top window
  uint8_t Style = 0;       // frame style (DrawBox styles; 7 and 8 bevels)
  uint8_t Flags = 0;       // bits above; bit 6 is read from Target.Absolute
  ShortString Title;       // at most 80 characters; empty: no title
  std::array<uint8_t, kElementCount> Colours{};  // elements 4-14
  uint8_t Id = 0;
  Limits Limit;  // the rectangle the window must keep touching, and fills when zoomed
  uint8_t MinWidth = 12, MinHeight = 7;
  // The bounds before zooming (screen columns and rows); HasRestore false: none.
  int16_t RestoreLeft = 0, RestoreTop = 0, RestoreRight = 0, RestoreBottom = 0;
  bool HasRestore = false;
  bool Drawn = false;  // the frame has been drawn at least once

  // The buffer behind Target.Cells and the heap booked for record and cells.
  std::vector<host::Cell> Buffer;
  int32_t BookedCells = 0;

  // Shorthands for the screen layer's part.
  uint8_t Width() const { return Target.Width; }
  uint8_t Height() const { return Target.Height; }
  int8_t Left() const { return Target.Left; }
  int8_t Top() const { return Target.Top; }
  host::Cell* Cells() { return Target.Cells; }
  uint8_t Colour(uint8_t element) const { return Colours[element - kFirstElement]; }
};

struct State {
  // Settings (Start() sets these defaults).
  KeyCode CloseKey = input::kAltF3;
  KeyCode MoveKey = input::kCtrlF5;
  KeyCode ZoomKey = input::kF5;
  KeyCode ResizeKey = input::kAltF5;
  uint8_t DialogFrameStyle = scheme::kFrameRaised;
  uint8_t DefaultWindowFlags = 1 << kRelativeBit;
  Limits DefaultLimits;
  uint8_t MinWindowWidth = 12, MinWindowHeight = 7;
  uint8_t CloseChar = 254;   // close box symbol
  uint8_t PressedChar = 15;  // a close or zoom box held down by the mouse
  uint8_t ZoomChar = 24;     // zoom box, not zoomed
  uint8_t ZoomedChar = 18;   // zoom box, zoomed
  // Decorations off for every window (the editor sets NoCloseBox).
  bool NoCloseBox = false;
  bool NoZoomBox = false;
  bool NoResizeMarks = false;  // also suppresses the zoom box

  // The keyboard-move hint (at most 40 and 30 characters are used).
  ShortString MoveHintText = "Move window using arrow keys";
  ShortString MoveHintKeys = "Press ~Enter~ when done";

  // Standard button captions (at most 20 characters are used) and their hot keys.
  ShortString OkCaption = "   ~O~K   ";
  KeyCode OkHotkey = input::kAltO;
  ShortString CancelCaption = " ~C~ancel ";
  KeyCode CancelHotkey = input::kAltC;
  ShortString YesCaption = "   ~Y~es   ";
  KeyCode YesHotkey = input::kAltY;
  ShortString NoCaption = "   ~N~o   ";
  KeyCode NoHotkey = input::kAltN;
  ShortString HelpCaption = "  ~H~elp  ";
  KeyCode HelpHotkey = input::kAltH;

  // The screen size, copied from display detection at start-up.
  uint8_t ScreenCols = 80, ScreenRows = 25;

  // The stack, bottom first; CurrentWindow is the one window keys and clicks act on.
  std::vector<std::unique_ptr<Window>> Stack;
  Window* CurrentWindow = nullptr;

  // The composition buffer and whether it holds the whole stack.
  std::array<host::Cell, kComposeCols * kComposeRows> Composition{};
  bool CompositionValid = false;
  uint8_t ShadowAttr = 7;  // shadows fall two columns right and one row down

  int16_t LastError = 0;  // the window module records no numbers
  std::function<ShortString(int16_t)> ErrorTextProc;
};
extern State state;

// Resets settings and state to the defaults (stack empty), copies the screen size and hooks the
// composition into the screen layer. Windows of an earlier run are dropped without their heap
// being booked back (the host resets the budget with its back end). This function can't fail.
void Start();

// "Internal Window error" for any number but 0; for 0 the empty text (the caller's text is
// left as it is). This function can't fail.
ShortString ErrorText(int16_t code);

// ---------------------------------------------------------------------------------------------
// Creating and setting up windows.

// A new window on top of the stack covering columns X1-X2 and rows Y1-Y2 (Left and Top may lie
// off the screen, -128 to 127), not drawn yet. Returns its Id, or 0 (and nothing changes) when
// the heap has no room for record and cells, the background cannot be saved, or the rectangle
// is empty or wider or taller than 255 cells.
uint8_t CreateWindow(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, uint8_t Style);

// Sets closable, movable and resizable by kind: 0 none, 1 closable, 2 closable and movable,
// 3 movable, 4 all three. Other kinds and unknown Ids change nothing.
void SetWindowKind(uint8_t Id, uint8_t Kind);

// Sets colour element Element (4-14) to Attr; other elements and unknown Ids are ignored.
void SetWindowColour(uint8_t Id, uint8_t Element, uint8_t Attr);

// Sets the title (its first 80 characters). Unknown Ids are ignored.
void SetWindowTitle(uint8_t Id, const ShortString& Text);

// Shows or hides the window number in the frame (from the next drawing). Unknown Ids are
// ignored.
void SetWindowNumberShown(uint8_t Id, bool Flag);

// ---------------------------------------------------------------------------------------------
// Using windows.

// Makes the window the screen layer's output target (Id 0: the top window): its cells, the
// inner area as view, its coordinate mode and cursor; live when it is the top window. Unknown
// Ids change nothing.
void SelectWindow(uint8_t Id);
inline void SelectTopWindow() {
  SelectWindow(0);
}

// Clears the window in element 8 and draws its frame and decorations into its buffer; the
// window is the output target afterwards (in its own coordinate mode). The screen is not
// updated. Unknown Ids are ignored.
void DrawWindow(uint8_t Id);

// Makes the window CurrentWindow, draws it when it has never been drawn, and sets its zoomed
// bit by whether it fills its limits exactly. Unknown Ids are ignored.
void ShowWindow(uint8_t Id);

// Removes the window from the stack and gives its memory back. The last window's closing puts
// the background back (every cell and the cursor) and makes the screen the target; otherwise
// the top window becomes CurrentWindow (and the target, when the closed one was), the screen is
// recomposed and the hardware cursor follows the top window's cursor. Unknown Ids are ignored.
void CloseWindow(uint8_t Id);

// A screen column (row) as a column (row) of the window's inner area (Id 0: the top window):
// 0 when it lies outside the window, or for columns on or left of the frame before the inner
// area; rows above the inner area give 0 or wrap to 254/255, as bytes do. 0 for unknown Ids.
uint8_t WindowColumn(uint8_t Id, uint8_t X);
uint8_t WindowRow(uint8_t Id, uint8_t Y);

// Puts the whole stack on the screen: the background, then every window bottom up with its
// shadow (the pointer hidden meanwhile). With no window open only marks the composition valid.
void RecomposeScreen();

// Recomposes when the composition is not valid; otherwise puts only the top window and its
// shadow over the present composition and shows it. Does nothing while no window is open.
void RefreshScreen();

// ---------------------------------------------------------------------------------------------
// Queries (for the dialogs and forms built on windows, and for tests).

// The window with that Id (0: the top window), or null.
Window* FindWindow(uint8_t Id);
// The top window, or null when none is open.
Window* TopWindow();
// How many windows are open.
uint8_t WindowCount();
// The Id of CurrentWindow, 0 when none.
uint8_t CurrentWindowId();
// The window's Flags with bit 6 as the window now has it.
uint8_t WindowFlags(const Window& w);
// Closable, movable, resizable, zoomed, number shown.
bool IsClosable(const Window& w);
bool IsMovable(const Window& w);
bool IsResizable(const Window& w);
bool IsZoomed(const Window& w);

// ---------------------------------------------------------------------------------------------
// For the window controls (winctl.cpp).

// The inner area of a W x H window of the given style, in window coordinates.
void InnerArea(uint8_t Style, uint8_t W, uint8_t H, uint8_t& L, uint8_t& T, uint8_t& R, uint8_t& B);

// Gives the window a new position and size with a fresh buffer and the inner area of its style.
// False (and the window as it was) when the heap has no room for the new cells.
bool Reshape(Window& w, int16_t Left, int16_t Top, int16_t Width, int16_t Height);

// Puts the hardware cursor where the window's own cursor is (hidden when that cell is off the
// screen), with the window's shape. This function can't fail.
void PlaceCursor(const Window& w);

// Builds the whole stack into the composition buffer without showing it.
void ComposeAll();

}  // namespace windows
