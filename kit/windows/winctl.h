// Window controls: closing, moving, zooming and resizing the current window by keys and mouse.
//
// A dialog's event loop hands each event to IsWindowControl first; when it answers true,
// HandleWindowControl carries the action out and turns the event into a window event:
// 600 close requested, 601 moved, 602 zoomed or resized (the contents must be drawn again).
//
// A keyboard move whose hint box cannot be created (no memory) still runs on the arrow keys.
// A box held down by the mouse shows PressedChar (or the mark in element 9); its normal look is
// the cells that were there before the press, so a box that NoCloseBox or NoZoomBox left
// undrawn does not appear after a click on its place. A zoom or resize redraws the window it
// changed and marks the composition stale, so the caller's next RefreshScreen rebuilds the whole
// screen (a window that shrank would otherwise leave its old cells on show). A move or resize by
// mouse leaves the pointer shown.
#pragma once

#include <cstdint>
#include <functional>

#include "kit/windows/windows.h"

namespace windows {

// True when the event is a window control of CurrentWindow: MoveKey of a movable window,
// ZoomKey or ResizeKey of a resizable one, CloseKey of a closable one, or a left click or
// double click (500, 540) on the window's outline. False when no window is current.
bool IsWindowControl(KeyCode Code, uint8_t X, uint8_t Y);

// Carries out the window control for CurrentWindow and replaces Code by 600, 601 or 602 as the
// action asks; Code stays as it was when nothing was done. X and Y are the pointer's cell.
void HandleWindowControl(KeyCode& Code, uint8_t& X, uint8_t& Y);

// Moves the top window (the one under any hint box) with the arrow keys until Enter or Esc
// (ByMouse false, with a hint box), or with the pointer from (X, Y) until the left button is up.
// A step that would take the window off its limits is refused. Returns whether the position
// changed.
bool MoveWindow(bool ByMouse, uint8_t X, uint8_t Y);

// Zooms CurrentWindow to its limits, or back to the bounds it had before. Its contents are gone
// afterwards; it is drawn again empty. Zooming with too little free memory does nothing.
void ToggleZoom();

// Polls the mouse until the left button is up, calling at(x, y, held) with the pointer's screen
// cell after every poll, the one that finds the button up included. With show the pointer is
// shown before each poll, so that a drag shows where it is. This function can't fail.
void FollowLeftButton(bool show, const std::function<void(uint8_t x, uint8_t y, bool held)>& at);

// Resizes CurrentWindow by its bottom-right corner with the arrow keys until Enter or Esc, or
// with the pointer until the left button is up, showing the outline on the screen meanwhile.
// Without room for the new buffer: ErrorBeep and nothing else. The window is drawn again empty.
void ResizeWindow(bool ByMouse, uint8_t X, uint8_t Y);

}  // namespace windows
