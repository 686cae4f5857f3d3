// Prompt dialogs: modal one-field dialogs asking for a line of text or a number in a range.
//
// A dialog is a form in the forms engine's temporary slot, in a framed window sized from its
// texts: the prompt text beside (or, with the above mark, above) one input field, then OK and
// Cancel buttons (and Help while a help procedure is set). Texts are bytes: backticks and code
// page 437 characters are offered, shown and returned as they are (a "~" in a prompt text
// marks the label's hot-key letter, as in every label).
//
// When no dialog can be shown, both calls return the initial value they were given and read no
// key, with LastError 1: the window cannot be created, the forms engine has no memory for the
// temporary form or the dialog's fields, or another prompt holds the one temporary slot. Without
// a temporary form the prompt touches no other form.
//
// Capacity is kept to 1-80 and the text offered is the initial text cut to it, so an answer
// never holds more characters than asked for; a cancel returns Initial as given. A number field
// is as wide as the initial value when that is longer than both limits (a value read from a
// damaged record): a cut text would show another number than the one the dialog holds.
//
// Frame style 9 keeps three more rows for its header. The buttons go on row (bottom - top) - 2
// (for style 5, whose interior reaches the bottom row, the last interior row); without a frame
// that is the field's row and with style 9 it lies below the interior, so those two put the
// buttons on the last interior row but one. The field column is at least 1. The window is not
// kept on the screen: the forms engine takes its rectangle as bytes, so a dialog whose left
// edge would fall left of column 0 cannot be created.
//
// Hidden input collects a character only while the input field has the focus and can take it
// (not full), and Backspace removes one only there. The stars and the answer can still differ:
// back in the field after Tab and Shift+Tab, the first character typed replaces the stars
// shown (the field starts afresh), while the answer keeps every character collected before.
#pragma once

#include <cstdint>
#include <functional>

#include "kit/base/short_string.h"
#include "kit/input/input.h"
#include "kit/screen/scheme.h"

namespace prompt {

using input::KeyCode;

// Error numbers recorded in state.LastError.
inline constexpr int16_t kErrPromptForm = 1;  // "Unable to create Prompt IO form"

// The exit codes a dialog's form ends with.
inline constexpr uint8_t kCodeOk = 8;
inline constexpr uint8_t kCodeHelp = 16;
inline constexpr uint8_t kCodeHook = 107;
inline constexpr uint8_t kCodeCancel = 117;

// Capacity of the edited texts.
inline constexpr uint8_t kTextCapacity = 80;
// Widest field; a longer string capacity gets a scrolling field of this width.
inline constexpr uint8_t kMaxFieldWidth = 30;
// Window heights before the frame style's adjustment: prompt beside / above the field.
inline constexpr int16_t kBesideHeight = 6;
inline constexpr int16_t kAboveHeight = 7;

// A dialog window's rectangle on the screen (may lie partly off the screen).
struct PromptRect {
  int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Where the dialog's parts go, in the window's interior coordinates.
struct PromptLayout {
  int16_t InteriorWidth = 0;
  int16_t FieldColumn = 0, FieldRow = 0;
  int16_t ButtonColumn = 0, ButtonRow = 0;   // the first button (OK)
  int16_t CancelColumn = 0, HelpColumn = 0;  // HelpColumn 0: no Help button
};

struct State {
  // Settings.
  uint8_t PromptMargin = 2;     // columns kept free inside the window, left and right
  uint8_t PromptButtonGap = 2;  // columns from the end of one button to the next
  uint8_t PromptFrameStyle = scheme::kFrameRaised;  // the windows' DialogFrameStyle at start-up
  // Called for the Help button; while set, every dialog has one. Empty: none.
  std::function<void()> PromptHelpProc;
  bool PromptHiddenInput = false;  // the next PromptString hides what is typed
  bool PromptCentreField = false;  // centre the field instead of placing it after the text
  char PromptAboveMark = '^';      // a prompt text starting with it goes above the field

  // State.
  ShortString PromptEditText;  // capacity 80: what the string prompt's field edits
  int32_t PromptValue = 0;     // what the number prompt's field edits
  ShortString HiddenText;      // capacity 80: the characters collected in hidden input
  uint8_t LastPromptCode = 0;  // exit code of the last dialog; 0 while none has ended
  // The last dialog's geometry, computed afresh by every call.
  PromptRect Rect;
  int16_t InteriorWidth = 0;
  int16_t FieldColumn = 0;
  int16_t ButtonColumn = 0;
  uint8_t PromptLength = 0;

  int16_t LastError = 0;  // 0 = no error; a success never clears it
  std::function<ShortString(int16_t)> ErrorTextProc;

  // Texts of the colour-selection dialog (a kit component this program never opens).
  ShortString ForegroundCaption = "~F~oreground";
  KeyCode ForegroundHotkey = 289;  // Alt+F
  ShortString BackgroundCaption = "~B~ackground";
  KeyCode BackgroundHotkey = 304;  // Alt+B
  ShortString SampleLine = " Text Text Text ";
  ShortString SampleTitle = "Sample Text";
  ShortString ColourNamesDark = "Black|Blue|Green|Cyan|Red|Magenta|Brown|LightGray";
  ShortString ColourNamesLight =
      "DarkGray|LightBlue|LightGreen|LightCyan|LightRed|LightMagenta|Yellow|White";
};
extern State state;

// Resets settings and state to the defaults above, with ErrorText installed, a help procedure
// that does nothing and the frame style copied from the windows' DialogFrameStyle. Call after
// windows::Start(). This function can't fail.
void Start();

// 1 gives "Unable to create Prompt IO form", 0 the empty text (the caller keeps its own),
// every other number "Internal Read error". This function can't fail.
ShortString ErrorText(int16_t code);

// ---------------------------------------------------------------------------------------------
// The dialogs.

// Asks for a line of text of at most Capacity (1-80) characters, Prompt beside (or above,
// with the above mark) the field and Title on the frame; the window's top-left corner at
// (Column, Row), 0 centring it in that direction. Above 30 the field is 30 columns wide and
// scrolls; up to 30 UpperCase turns typed letters into capitals. Returns the text confirmed
// with OK, or Initial when the dialog is cancelled or cannot be shown (LastError 1).
// PromptHiddenInput is false afterwards.
ShortString PromptString(uint8_t Column, uint8_t Row, uint8_t Capacity, const ShortString& Prompt,
                         const ShortString& Title, const ShortString& Initial, bool UpperCase);

// Asks for a number from Minimum to Maximum (both 0: -2147483647 to 2147483647), with spin
// arrows and Alt+Up/Alt+Down when Spin. Returns the value confirmed with OK (0 for an empty
// field, whatever the range), or Initial when the dialog is cancelled or cannot be shown
// (LastError 1).
int32_t PromptNumber(uint8_t Column, uint8_t Row, const ShortString& Prompt,
                     const ShortString& Title, int32_t Initial, int32_t Minimum, int32_t Maximum,
                     bool Spin);

// ---------------------------------------------------------------------------------------------
// The computations behind a dialog (pure: they read the settings and the captions only).

// Takes the above mark off a non-empty Prompt that starts with it; true when it did (the
// prompt then goes above the field). This function can't fail.
bool ApplyAboveMark(ShortString& Prompt);

// The interior width W for prompt text P, title T, field width F (columns) and the layout.
// This function can't fail.
int16_t PromptWidth(const ShortString& P, const ShortString& T, uint8_t F, bool Above);

// The window rectangle for Column, Row (0 = centred), width W and height H (6 beside, 7
// above), after the frame style's adjustment. This function can't fail.
PromptRect PlacePromptWindow(uint8_t Column, uint8_t Row, int16_t W, int16_t H);

// Field, label and button places inside the window for prompt length PromptLen and field
// width F. This function can't fail.
PromptLayout LayoutPrompt(const PromptRect& Rect, uint8_t PromptLen, uint8_t F, bool Above);

// Makes the dialog's form in the temporary slot: validate-all on (the previous setting is
// given back through SavedValidateAll), the colours, the window with Title, the input field
// (no kind yet) labelled with Prompt, OK, Cancel and Help. False, with LastError 1, when the
// temporary form or the window cannot be made: the form is then not shown, and when the
// temporary form itself was not made no form at all has been touched (TempMade false).
bool BuildPromptForm(const ShortString& Title, const ShortString& Prompt, bool Above,
                     const PromptRect& Rect, const PromptLayout& Layout, bool& SavedValidateAll,
                     bool& TempMade);

// The key hook of hidden input: letters and digits typed into the input field are collected
// in HiddenText and shown as "*"; Backspace takes the last one off; the OK and Cancel hot keys,
// the left click, Enter, Tab and Shift+Tab pass; every other key is dropped. Sets Event 1
// (reload and redraw the field) for every key it does not pass. This function can't fail.
void HiddenInputHook(KeyCode& Key, uint8_t& FieldNo, uint8_t& Event);

}  // namespace prompt
