// Message box and yes/no box: a centred, movable dialog window with up to three push buttons.
//
// A box whose window cannot be created (no memory even with the reserve lifted) shows nothing,
// waits for nothing and touches no other window: it returns EscapeResult, the choice that
// stands for "cancelled", so that no caller takes a box it never showed for consent (AskYesNo
// gives 2, No). The button row's width counts only the buttons shown.
#pragma once

#include <cstdint>

#include "kit/base/short_string.h"
#include "kit/input/input.h"

namespace msgbox {

using input::KeyCode;

// Shows Text (lines split by "|"; a line starting with "^" centred; "~" marks highlighted text)
// under Title in a centred window with the buttons Caption1 to Caption3 (Caption2 empty: one
// button; Caption3 empty: two) and runs the dialog until a button is chosen: Enter chooses the
// focused one, a button's hot key (Key1-Key3, 0 for none) or a click on it chooses that one,
// Esc chooses EscapeResult unless it is 0. Returns the chosen button's number. MemoryReserve
// is 0 while the box is shown; the mouse pointer is shown and stays shown. The screen under
// the box comes back when it closes.
uint8_t RunDialog(const ShortString& Title, const ShortString& Text, const ShortString& Caption1,
                  const ShortString& Caption2, const ShortString& Caption3, KeyCode Key1,
                  KeyCode Key2, KeyCode Key3, uint8_t DefaultButton, uint8_t EscapeResult);

// Title and Text with an OK button; returns when the box is closed.
void MessageBox(const ShortString& Title, const ShortString& Text);

// Title and the question Text with Yes and No buttons: 1 for Yes, 2 for No (also Esc).
uint8_t AskYesNo(const ShortString& Title, const ShortString& Text);

}  // namespace msgbox

// The dialogs belong to the window module; both names reach them.
namespace windows {
using msgbox::AskYesNo;
using msgbox::MessageBox;
using msgbox::RunDialog;
}  // namespace windows
