// The form engine: tables of forms and typed fields, field editing and validation, RunForm.
//
// A form is a set of fields in a window (or on the current output), each bound to a variable
// of the caller. Operations work on the active form: slot 0 is the temporary form of the
// dialogs, slots 1-10 the application's forms. Fields are numbered 1, 2, 3 ... in the order
// they are added; the number and the position in the list are used interchangeably.
//
// RunForm refuses a form without fields (1005), with a field that never got a kind (1004), or
// no form at all (1003): it returns the cancel code 117 without reading a key, so no caller can
// loop on it. The kind operations given a number that names no field do nothing and record
// nothing, except StringField and the byte, word, integer, real and date kinds, which record
// 1005; those five kinds have creating operations shaped like LongIntField. A date is a day
// number (1 = 01/01/1900, 0 = no date); two-digit years 00-49 are 2000-2049, 50-99 1950-1999.
//
// One press of the mouse is one event: after a click's key procedure, and before a click on a
// field with the hot key 500 is applied, RunForm waits for the release; a click outside every
// field is dropped after the release. A click the window layer claimed but left as a click is
// looked at in interior coordinates, like every other. Keys reach the current field only while
// it is editable; a run whose start field is protected or no tab stop starts in the next one,
// and a second run draws the field that had the focus in the first inactive before entering.
//
// A right-to-left field whose text fills it has no fill position for the mouse to put the
// cursor on: its first column is index 1, since index 0 would let overtype push the text past
// the field and leave the variable holding characters the screen does not show. The clear key
// leaves buttons alone (their text is the caption). A second CreateTempForm while one is live
// records 1002 and changes nothing (there is one slot), and DisposeFields also forgets the
// default button, so that new fields start without one.
//
// Exit codes 1 and 2 move the focus only when a hot-key procedure returns them with its field;
// from a field's key procedure (a button made with code 1 or 2) they move nothing. A key hook
// that ends the run (event 99) also ends the event: its key reaches neither the form keys nor
// the field, so Esc cannot turn 107 into 117 and nothing is typed over the variables the hook
// has just had reloaded. An enter-field hook that names no field is ignored like one naming a
// protected field, so the focus always rests on a field of the form.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/base/conv.h"
#include "kit/base/short_string.h"
#include "kit/input/input.h"
#include "platform/host.h"

namespace forms {

using input::KeyCode;
using CharSet = std::bitset<256>;

inline constexpr uint8_t kMaxForms = 10;  // application forms, slots 1-10
inline constexpr uint8_t kColourSlots = 38;
inline constexpr uint8_t kFirstFormColour = 49;  // ColourScheme entry of colour slot 0
inline constexpr uint8_t kLastFormColour = 86;
inline constexpr uint8_t kKindDataBytes = 14;
// Heap booked for a form record and for a field (its record and its list node).
inline constexpr int32_t kFormBytes = 283;
inline constexpr int32_t kFieldBytes = 647;
// Declared capacities of a field's texts.
inline constexpr uint8_t kPictureCapacity = 80;
inline constexpr uint8_t kLabelCapacity = 80;
inline constexpr uint8_t kHelpCapacity = 80;
inline constexpr uint8_t kLastField = 255;  // a field number meaning the last field of the list

// Error numbers of the module (its ErrorText gives the messages).
inline constexpr int16_t kErrFieldMemory = 8;  // AddField without memory ("Internal I/O error")
inline constexpr int16_t kErrFormRange = 1001;
inline constexpr int16_t kErrFormMemory = 1002;
inline constexpr int16_t kErrActivate = 1003;
inline constexpr int16_t kErrNoKind = 1004;
inline constexpr int16_t kErrFieldId = 1005;
inline constexpr int16_t kErrFormsCreated = 1006;
inline constexpr int16_t kErrAddItemType = 1007;
inline constexpr int16_t kErrAddItemMemory = 1008;
inline constexpr int16_t kErrFormWindow = 1009;
inline constexpr int16_t kErrScrollCase = 1010;

// Field kinds.
inline constexpr uint8_t kNoKind = 0;
inline constexpr uint8_t kStringKind = 1;
inline constexpr uint8_t kByteKind = 2;
inline constexpr uint8_t kWordKind = 3;
inline constexpr uint8_t kIntegerKind = 4;
inline constexpr uint8_t kLongKind = 5;
inline constexpr uint8_t kRealKind = 6;
inline constexpr uint8_t kDateKind = 9;
inline constexpr uint8_t kButtonKind = 10;

// Field states.
inline constexpr uint8_t kProtected = 0;  // shown, skipped
inline constexpr uint8_t kEditable = 1;
inline constexpr uint8_t kHidden = 2;  // not drawn

// Option flags.
inline constexpr uint16_t kEmptyValid = 1;    // an empty text is valid without further checks
inline constexpr uint16_t kZeroBlank = 2;     // a number field shows 0 as an empty text
inline constexpr uint16_t kRightToLeft = 4;   // calculator-style entry from the right
inline constexpr uint16_t kClearFirst = 8;    // the first character typed replaces the text
inline constexpr uint16_t kAutoAdvance = 16;  // filling the field moves to the next one

// Draw modes.
inline constexpr uint8_t kDrawEntered = 0;
inline constexpr uint8_t kDrawActive = 1;
inline constexpr uint8_t kDrawInactive = 2;
inline constexpr uint8_t kDrawProtected = 3;

// Colour slots of a form (slot k is ColourScheme entry 49 + k when the form is made).
enum ColourSlot : uint8_t {
  kSlotFresh = 0,
  kSlotInactive = 1,
  kSlotActive = 2,
  kSlotProtected = 3,
  kSlotButton = 4,
  kSlotButtonHot = 5,
  kSlotFocusButton = 6,
  kSlotFocusButtonHot = 7,
  kSlotDisabledButton = 8,
  kSlotDefaultButton = 9,
  kSlotDefaultButtonHot = 10,
  kSlotHelp = 11,
  kSlotLabel = 12,
  kSlotLabelHot = 13,
  kSlotActiveLabel = 14,
  kSlotActiveLabelHot = 15,
  kSlotProtectedLabel = 16,
  kSlotWindowFrame = 17,  // window elements 4 and 6
  kSlotWindowDark = 18,   // element 5
  kSlotWindowTitle = 19,  // element 7
  kSlotWindowInner = 20,  // element 8
  kSlotWindowMarks = 21,  // element 9
  kSlotWindowExtra = 22,  // element 14
  kSlotSpin = 29,
  kSlotScroll = 30,
};

// The form's navigation keys, in this order.
enum NavKey : uint8_t {
  kNextFieldKey = 0,
  kPrevFieldKey = 1,
  kAcceptKey = 2,
  kCancelKey = 3,
  kFieldAboveKey = 4,
  kFieldBelowKey = 5,
  kPrevFieldKey2 = 6,
  kNextFieldKey2 = 7,
  kClearFieldKey = 8,
  kNavKeyCount = 9,
};

// The navigation keys a form starts with, in NavKey order.
inline constexpr std::array<KeyCode, kNavKeyCount> kDefaultNavigationKeys = {
    input::kTab,  input::kShiftTab, input::kF10,      input::kEsc,   input::kUp,
    input::kDown, input::kAltLeft,  input::kAltRight, input::kCtrlE,
};

// Exit codes.
inline constexpr uint8_t kExitNone = 0;
inline constexpr uint8_t kExitNext = 1;
inline constexpr uint8_t kExitPrevious = 2;
inline constexpr uint8_t kExitHelp = 7;
inline constexpr uint8_t kExitOk = 8;      // first accept code
inline constexpr uint8_t kExitHook = 107;  // last accept code; what a hook's finish leaves
inline constexpr uint8_t kFirstCancel = 108;
inline constexpr uint8_t kExitCancel = 117;  // Esc, window close, the Cancel button
constexpr bool IsAcceptCode(uint8_t code) {
  return code >= kExitOk && code <= kExitHook;
}
constexpr bool IsCancelCode(uint8_t code) {
  return code >= kFirstCancel && code <= kExitCancel;
}

// Hook events.
inline constexpr uint8_t kEventNone = 0;
inline constexpr uint8_t kEventReload = 1;        // reload and redraw the current field
inline constexpr uint8_t kEventRedrawAll = 2;     // reload and redraw every field and label
inline constexpr uint8_t kEventReloadOthers = 3;  // reload and redraw all but the current field
inline constexpr uint8_t kEventFinish = 99;       // redraw every field, finish with 107

// Directions of the next-field walk.
inline constexpr uint8_t kDirNone = 0;
inline constexpr uint8_t kDirUp = 1;
inline constexpr uint8_t kDirDown = 2;
inline constexpr uint8_t kDirPrevious = 3;
inline constexpr uint8_t kDirNext = 4;

// The date formats (number 0-7) of date fields.
inline constexpr uint8_t kDateFormats = 8;

struct Field;

// Field procedures. Key: (key, mouse column, mouse row in the window's interior) -> exit code.
using KeyProc = uint8_t (*)(Field& f, KeyCode key, uint8_t x, uint8_t y);
using ValidateProc = bool (*)(Field& f);
using DrawProc = void (*)(Field& f, uint8_t mode);
using FieldProc = void (*)(Field& f);  // load, store, dispose
using HotKeyProc = bool (*)(Field& f, KeyCode& key, uint8_t& code);

// What a scrolling string field adds to its record.
struct ScrollExtension {
  uint8_t Capacity = 0;      // the most characters the text may hold
  uint8_t FirstVisible = 1;  // text position shown in the first text column
  uint8_t CaseRule = 3;      // 3 = taken and shown as typed
};

// One field. New values are those AddField gives.
struct Field {
  uint16_t Id = 0;
  uint8_t ReloadMark = 255;          // 255: reloaded from its variable whenever the form is redrawn
  uint8_t UpLink = 0, DownLink = 0;  // fields that Up and Down go to (255 up: the last)
  uint8_t PrevLink = 0, NextLink = 0;  // fields that Shift+Tab and Tab go to (255 prev: last)
  uint8_t Column = 0, Row = 0;         // first cell, in the form window's interior
  uint8_t EndColumn = 0;               // last column of the input area
  uint8_t EndRow = 0;
  uint8_t ExtraColumns = 0;  // columns after EndColumn that belong to the field for the mouse
  KeyCode Hotkey = 0;
  ShortString HelpText;                 // capacity 80
  ShortString Label;                    // capacity 80; "~" marks enclose the hot-key letter
  uint8_t HelpColumn = 0, HelpRow = 0;  // both 0: the form's; a column above 80: never shown
  int8_t LabelColumn = 0, LabelRow = 0;
  uint8_t CursorColumn = 0;  // screen column of the cursor, always on a placeholder
  uint8_t CursorIndex = 0;   // 1-based text position under the cursor (length + 1: append)
  uint8_t InputLength = 0;   // number of input positions
  ShortString Text;          // the characters typed, without the picture's literals
  ShortString Picture;       // capacity 80
  uint8_t Decimals = 255;    // real fields: digits after the point; 255 = free
  uint16_t Options = 0;
  CharSet Allowed;     // not empty: only these characters may be typed
  CharSet Forbidden;   // these characters may not be typed
  bool Fresh = false;  // just entered; cleared by the first key handled in it
  bool MultiLine = false;
  bool IsButton = false;
  uint8_t State = kEditable;
  bool TabStop = true;
  KeyProc KeyProcedure = nullptr;
  ValidateProc ValidateProcedure = nullptr;
  DrawProc DrawProcedure = nullptr;
  FieldProc LoadProcedure = nullptr;
  FieldProc StoreProcedure = nullptr;
  HotKeyProc HotKeyProcedure = nullptr;
  FieldProc DisposeProcedure = nullptr;
  uint8_t Kind = kNoKind;
  void* Variable = nullptr;  // the bound variable, of the kind's type
  std::array<uint8_t, kKindDataBytes> KindData{};
  // Real limits: a Real does not fit the kind data beside the other values, so real fields
  // keep them here.
  conv::Real RealMaximum = 0, RealMinimum = 0;
  // A scrolling string field's extension (the kind data keeps its size and marker).
  std::unique_ptr<ScrollExtension> Extension;
};

// Form hooks.
using FieldHook = std::function<void(uint8_t& field, uint8_t& event)>;
using KeyHookProc = std::function<void(KeyCode& key, uint8_t& field, uint8_t& event)>;
using AfterKeyHookProc = std::function<void(uint8_t field, uint8_t& event)>;
using AcceptHookProc = std::function<uint8_t()>;
using InsertModeHookProc = std::function<void(bool insert)>;

// One form. New values are those CreateForms and CreateTempForm give.
struct Form {
  std::array<uint8_t, kColourSlots> Colours{};
  bool CloseCancels = true;  // a window-close event ends the form with 117
  uint8_t FillChar = 250;    // shown in empty input positions
  FieldHook LeaveFieldHook;
  FieldHook EnterFieldHook;
  KeyHookProc KeyHook;
  AfterKeyHookProc AfterKeyHook;
  AcceptHookProc AcceptHook;  // non-zero: cancel the finish, focus that field
  InsertModeHookProc InsertModeHook;
  uint8_t FieldCount = 0;
  std::array<KeyCode, kNavKeyCount> NavigationKeys{};
  uint16_t DefaultFieldOptions = 9;
  uint8_t ExitCode = 0;
  uint8_t HelpColumn = 0, HelpRow = 50;  // 0: centred; a row beyond the screen: the last row
  bool HelpInWindow = true;
  uint8_t HelpShownColumn = 0, HelpShownRow = 0, HelpShownLength = 0;  // buffer coordinates
  std::array<host::Cell, 80> HelpSave{};
  bool ValidateAll = false;
  uint8_t CurrentField = 0;
  uint8_t PreviousField = 0;
  Field* CurrentNode = nullptr;
  bool Drawn = false;
  bool InsertMode = true;
  bool ValidateOnAccept = true;
  std::vector<std::unique_ptr<Field>> FieldList;
  uint16_t Window = 0;  // 0: drawn on the current output
  uint16_t DefaultButton = 0;
  bool FieldFullMessage = true;
  bool Done = false;
  std::array<uint8_t, 4> Events{};  // the last events of the leave, enter, key, after-key hooks
};

// Settings and state. Start() resets them.
struct State {
  std::array<std::unique_ptr<Form>, kMaxForms + 1> Forms;  // slot 0: the temporary form
  uint8_t ActiveForm = 0;
  uint8_t CreatedForms = 0;
  bool TempFormActive = false;
  uint8_t SavedFormNumber = 0;
  uint8_t LastTypedChar = 0;
  int16_t LastError = 0;
  std::function<ShortString(int16_t)> ErrorTextProc;

  // Settings copied into each new form.
  uint8_t FillChar = 250;
  bool CloseCancels = true;
  bool FieldFullMessage = true;
  uint16_t DefaultFieldOptions = 9;
  bool FormValidateAll = false;
  std::array<KeyCode, kNavKeyCount> NavigationKeys = kDefaultNavigationKeys;

  // Messages (declared capacities in brackets).
  ShortString ValidationTitle = " Validation Error ";                   // [40]
  ShortString InvalidNumberText = "Invalid number - make correction!";  // [60]
  ShortString DateErrorText = "Date Error: format is ";                 // [60]
  ShortString RangeErrorText = "Error value must be in the range ";     // [60]
  ShortString RangeJoiner = " to ";                                     // [20]
  ShortString EmptyFieldText = "This field cannot be empty!";           // [40]
  ShortString FieldFullTitle = " Field Full ";                          // [20]
  ShortString FieldFullText =
      "The field is full. Press Ins to change to overtype|mode or delete some characters.";  // [100]
};
extern State state;

// ---------------------------------------------------------------------------------------------
// Start-up and errors.

// Frees every form, resets the settings (fill character 250, close cancels, field-full
// message, options 9, no validate-all, the default navigation keys), the messages and the
// state, and installs ErrorText. This function can't fail.
void Start();

// The message of an error number: 1001-1010 as the module names them, no text (empty) for 0,
// any other number "Internal I/O error". This function can't fail.
ShortString ErrorText(int16_t code);

// ---------------------------------------------------------------------------------------------
// Forms (all work on the active form unless said otherwise).

// Makes forms 1 to Count and makes form 1 active. Records 1006 when forms exist already and
// 1001 for a count outside 1-10 (nothing made); 1002 when memory runs out part-way (the forms
// made stay allocated but none counts as created).
void CreateForms(uint8_t Count);

// Makes the temporary form in slot 0 active, remembering the active form. Records 1002 and
// changes nothing when there is no memory for it.
void CreateTempForm();

// Frees the temporary form (its fields included) and makes the remembered form active again.
// Does nothing while no temporary form is active. This function can't fail.
void ReleaseTempForm();

// Makes form n (1 to the number created) active; records 1003 and changes nothing otherwise.
void ActivateForm(uint8_t n);

// The active form, or null when there is none. This function can't fail.
Form* ActiveForm();

// Index 49-86 sets colour slot Index - 49 of the active form; anything else does nothing.
void SetFormColour(uint8_t Index, uint8_t Attribute);

// Creates the form's window on the screen and gives it the form's window colours. Records 1009
// when the window cannot be created (the form keeps no window).
void SetFormWindow(uint8_t Left, uint8_t Top, uint8_t Right, uint8_t Bottom, uint8_t FrameStyle);

// The form's window handle; 0 = none (or no active form). This function can't fail.
uint16_t FormWindow();

// Sets the form's key hook, creating form 1 first when no forms exist and no temporary form
// is active.
void SetKeyHook(KeyHookProc Hook);

// Frees every field of the form and closes its window (restoring what it covered); the form
// is then not drawn and can take new fields. This function can't fail.
void DisposeFields();

// ---------------------------------------------------------------------------------------------
// Fields.

// Appends a field with links up/previous Id - 1 and down/next Id + 1 (field 1: 255 and 2).
// Creates form 1 first when needed. Records 8 and adds nothing when memory is short.
void AddField(uint16_t Id, uint8_t Column, uint8_t Row);

// As AddField, but down and next go back to field 1.
void AddLastField(uint16_t Id, uint8_t Column, uint8_t Row);

// The field with that number (255: the last field) in the active form, or null.
Field* FindField(uint16_t Id);

// The field at 1-based position pos of the active form's list, or null.
Field* FieldAt(uint8_t pos);

// Sets the label (first 80 characters) and its placement: column > 0 that column, 0 ending one
// blank before the field, < 0 the field's column; row > 0 that row, 0 the field's row, < 0 the
// row above. Records 1005 for a number that names no field.
void SetFieldLabel(uint16_t Id, int8_t LabelColumn, int8_t LabelRow, const ShortString& Text);

// Sets the key that moves the focus to the field (or presses it). Records 1005 when no field
// has the number.
void SetFieldHotkey(uint16_t Id, KeyCode Key);

// Sets the options and the allowed and forbidden sets, then formats the text again from the
// variable with the cursor at the end. A real field with fixed decimals gets {"."} forbidden
// when Forbidden is empty, and with 1-254 decimals keeps only flag 4. Records 1005 for a
// number that names no field.
void SetFieldOptions(uint16_t Id, uint16_t Options, const CharSet& Allowed,
                     const CharSet& Forbidden);

// A set of characters from a text (for SetFieldOptions). This function can't fail.
CharSet CharsOf(std::string_view chars);

// ---------------------------------------------------------------------------------------------
// Field kinds (the standard edit field).

// Makes field Id a string field bound to S, with the picture's first 80 characters. Records
// 1005 when no field has the number.
void StringField(uint16_t Id, ShortString& S, const ShortString& Picture);

// Makes field Id a 32-bit integer field bound to V; an empty picture is 11 "#". Maximum 0 or
// below Minimum means 2147483647; Minimum and Maximum both 0, or Minimum above the maximum,
// means -2147483647. Does nothing when no field has the number.
void LongIntField(uint16_t Id, int32_t& V, const ShortString& Picture, int32_t Minimum,
                  int32_t Maximum);

// Byte, word and integer fields: as LongIntField, with the kind's own full range standing in
// for the 0 limits (0-255, 0-65535, -32767-32767). Record 1005 when no field has the number.
void ByteField(uint16_t Id, uint8_t& V, const ShortString& Picture, uint8_t Minimum,
               uint8_t Maximum);
void WordField(uint16_t Id, uint16_t& V, const ShortString& Picture, uint16_t Minimum,
               uint16_t Maximum);
void IntegerField(uint16_t Id, int16_t& V, const ShortString& Picture, int16_t Minimum,
                  int16_t Maximum);

// A real field bound to V with Decimals digits after the point (255: free). With fixed
// decimals the picture supplies the point: the text holds digits only ({"."} forbidden), and
// 1-254 decimals enter from the right (options 4). Limits both 0: no range check beyond
// +-1e38. Records 1005 when no field has the number.
void RealField(uint16_t Id, conv::Real& V, const ShortString& Picture, uint8_t Decimals,
               conv::Real Minimum, conv::Real Maximum);

// A date field bound to the day number V, in date format Format (0-7); its picture supplies
// the separators, the text keeps the digits. The range is tested only when Minimum and
// Maximum are both not 0. Records 1005 when no field has the number.
void DateField(uint16_t Id, int32_t& V, const ShortString& Picture, uint8_t Format, int32_t Minimum,
               int32_t Maximum);

// The format text of a date format ("MM/DD/YY" ...), empty outside 0-7. Can't fail.
ShortString DateFormatText(uint8_t Format);
// A day number as the format's text with separators ("12/31/99"); empty for 0 or an unknown
// format. Can't fail.
ShortString DateToText(int32_t Day, uint8_t Format);
// The day number of a date given as year, month and day (1 = 01/01/1900); 0 when invalid.
int32_t DayNumber(int32_t Year, int32_t Month, int32_t Day);

// The standard field procedures (used by the kinds of the buttons and spin modules too).
uint8_t StandardKey(Field& f, KeyCode key, uint8_t x, uint8_t y);
bool StandardValidate(Field& f);
void StandardDraw(Field& f, uint8_t mode);
void StandardLoad(Field& f);
void StandardStore(Field& f);
bool StandardHotKey(Field& f, KeyCode& key, uint8_t& code);
void NoAction(Field& f);

// The formatted text of the field's variable, by kind (empty for a field without variable).
ShortString FormatValue(const Field& f);

// Cursor to the end (after every load, the clear key and SetFieldOptions); a scrolling field
// moves as its End key does, without redrawing. This function can't fail.
void CursorToEnd(Field& f);

// Empties the field's text, stores it into the variable and puts the cursor at the end; a
// scrolling field also goes back to its first text position.
void ClearField(Field& f);

// AlertBeep and, when the form's flag is set, the " Field Full " message box.
void FieldFullResponse();

// The validation message box (with the validation title).
void ValidationMessage(const ShortString& text);

// True when every bit of mask is set in the field's options. This function can't fail.
inline bool HasOptions(const Field& f, uint16_t mask) {
  return (f.Options & mask) == mask;
}

// Kind data access (little-endian, as the record lays them out). These can't fail; an offset
// past the end reads 0 and writes nothing.
int32_t KindLong(const Field& f, uint8_t offset);
void SetKindLong(Field& f, uint8_t offset, int32_t value);
uint16_t KindWord(const Field& f, uint8_t offset);
void SetKindWord(Field& f, uint8_t offset, uint16_t value);
// The kind data's last 16 bits: a button's exit code, a scrolling field's marker.
inline constexpr uint8_t kKindCodeOffset = 12;

// True for a string field that carries the scrolling marker. This function can't fail.
bool IsScrollField(const Field& f);

// ---------------------------------------------------------------------------------------------
// Engine services (drawing and running; the field kinds use them).

// Draws a field's label: active in slots 14/15, inactive editable in 12/13, others in 16.
void DrawLabel(const Field& f, bool active);
// Shows the field's help line (saving the cells under it) / puts those cells back.
void ShowHelpLine(const Field& f);
void RemoveHelpLine();
// Draws the active form: the window and the labels, then every field reloaded and drawn.
void DrawForm();
// Calls a field procedure when the field has it.
void DrawField(Field& f, uint8_t mode);
void LoadField(Field& f);
void StoreField(Field& f);
bool ValidateField(Field& f);
// Draws a field inactive: mode 3 when protected, 2 when editable; hidden fields not at all.
void DrawFieldInactive(Field& f);

// The visible length of a hot-key text (without "~"). This function can't fail.
uint8_t VisibleLength(const ShortString& s);

// Edits the active form until it is finished; returns the exit code (see the exit codes).
uint8_t RunForm(uint8_t StartField);

// The field number the walk from the current field in a direction (1 up, 2 down, 3 previous,
// 4 next) stops at: an editable tab stop, the first field visited again, or 1 when it stops
// on no field.
uint8_t NextField(uint8_t Direction);

// Moves the focus to Target (validating and leaving the current field first, through the
// leave and enter hooks); a field that is not editable or no tab stop passes the focus on in
// Direction (0: entered anyway).
void MoveToField(uint8_t Target, uint8_t Direction);

// Applies an exit code during a run; for codes 1 and 2 target becomes the next or previous
// field, for 7 it is the field help is asked for.
void ApplyExitCode(uint8_t code, uint8_t& target);

// Applies a hook event; active tells whether the current field is to be drawn as active.
void ApplyEvent(uint8_t event, bool active);

// Asks the input layer's help hook for help on field n (request 3000).
void HelpRequest(uint8_t n);

// Accepts the form: validates (the current field, or every editable one), then the accept
// hook; on success the run is done.
void Accept();

// The field under a point (1-based position; 0 = none): the current field first, then the
// first tab stop (or field with hot key 500) that contains it, editable ones only when asked.
uint8_t MouseSearch(uint8_t x, uint8_t y, bool editableOnly);

// Asks the hot-key procedures (the current field first) about key; field is the position
// found (0 = none); returns the exit code the procedure left.
uint8_t HotKeySearch(KeyCode& key, uint8_t& field);

// True when the point lies in the field or on its label. This function can't fail.
bool FieldContains(const Field& f, uint8_t x, uint8_t y);

}  // namespace forms
