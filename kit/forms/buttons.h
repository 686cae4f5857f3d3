// Push-button fields and scrolling string fields of the form engine (and their settings).
//
// A push button presses by Enter, by its hot key or by a mouse click and hands RunForm its exit
// code. A scrolling string field is a one-row text field whose text may be longer than the
// field; the visible part scrolls under the cursor, with an arrow at each end while text is
// hidden on that side.
//
// A scrolling field is at least 3 columns wide, so one text column stays between the arrows,
// and takes its text as typed (case rule 3): nothing in the kit asks for another. The start-up's
// check-box and radio-button marks belong to components this program never reaches, so nothing
// here keeps them.
#pragma once

#include <cstdint>

#include "kit/base/short_string.h"
#include "kit/forms/forms.h"

namespace buttons {

// Settings and state; Start() resets them.
struct State {
  uint8_t ButtonLeftMark = ' ';     // written before the caption of a focused or pressed button
  uint8_t ButtonRightMark = ' ';    // and after it
  uint8_t ScrollLeftArrow = 17;     // text hidden to the left
  uint8_t ScrollRightArrow = 16;    // text hidden to the right
  bool ButtonShownPressed = false;  // the look SetButtonLook last drew
};
extern State state;

// Resets the marks, the scroll arrows and ButtonShownPressed. This function can't fail.
void Start();

// Makes field Id a push button with the caption ("~" encloses the hot-key letter) and exit code
// Code: its face is the caption with a blank on each side. Does nothing when no field has the
// number.
void AddButton(uint16_t Id, const ShortString& Caption, uint8_t Code);

// AddButton, then the form's default button (the one Enter presses from other fields) := Id,
// also when no field has that number.
void AddDefaultButton(uint16_t Id, const ShortString& Caption, uint8_t Code);

// True for a button field with the plain button signature. This function can't fail.
bool IsPlainButton(const forms::Field& f);

// The exit code a button field hands the form (0 for other fields). This function can't fail.
uint8_t ButtonCode(const forms::Field& f);

// Draws the current field's button pressed or released (nothing when that look shows already),
// moving the cursor with the face. This function can't fail.
void SetButtonLook(bool Pressed);

// Follows the mouse while its left button is held on the current button; true when it was
// released over the button.
bool TrackButton();

// Draws a button field inactive, in the default button's colours or as an ordinary one.
void DrawButtonLook(forms::Field& f, bool asDefault);

// The button's procedures.
uint8_t ButtonKey(forms::Field& f, input::KeyCode key, uint8_t x, uint8_t y);
void ButtonDraw(forms::Field& f, uint8_t mode);
bool ButtonHotKey(forms::Field& f, input::KeyCode& key, uint8_t& code);

// Makes field Id a scrolling string field bound to Text: Width columns (an arrow column, Width - 2
// text columns, an arrow column) for a text of up to Capacity characters. Does nothing when no
// field has the number.
void ScrollStringField(uint16_t Id, ShortString& Text, uint8_t Width, uint8_t Capacity);

// The scrolling field's procedures.
uint8_t ScrollKey(forms::Field& f, input::KeyCode key, uint8_t x, uint8_t y);
void ScrollDraw(forms::Field& f, uint8_t mode);
void ScrollLoad(forms::Field& f);
void ScrollStore(forms::Field& f);
bool ScrollValidate(forms::Field& f);
void ScrollDispose(forms::Field& f);

}  // namespace buttons
