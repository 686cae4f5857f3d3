// The kit's text toolbox: operations on ShortString texts and number <-> text conversions.
//
// Every text result is a ShortString, so anything longer than 255 characters is cut there.
// Characters are code page 437 bytes passed as char; only the letters of the two letter
// tables in conv::state change case or count as letters.
#pragma once

#include <cstdint>
#include <functional>

#include "kit/base/short_string.h"

namespace conv {

// The real type of the forms' real fields. A double: 11 decimals shown by RealToStr, the
// digits it carries beyond them are kept but never shown.
using Real = double;

// The hot-key marker of captions and message lines; WidestLine does not count it.
inline constexpr char kHotkeyMarker = '~';
// Declared capacities of the letter tables and of the ellipsis.
inline constexpr size_t kLettersCapacity = 40;
inline constexpr size_t kEllipsisCapacity = 5;

// Error numbers recorded in state.LastError.
inline constexpr int16_t kNumberToStrError = 1001;  // no operation records it
inline constexpr int16_t kStrToLongError = 1002;
inline constexpr int16_t kStrToRealError = 1003;
inline constexpr int16_t kStrToIntError = 1004;

// Settings and state; Start() resets them.
struct State {
  ShortString LowerLetters = "abcdefghijklmnopqrstuvwxyz";  // capacity 40; position k ...
  ShortString UpperLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // ... matches position k here
  char LineSeparator = '|';                                 // splits multi-line texts
  ShortString Ellipsis = "..";                              // capacity 5; marks FitText's cut
  int16_t LastError = 0;  // 0 = no error; a successful conversion never clears it
  std::function<ShortString(int16_t)> ErrorTextProc;
};
extern State state;

// Clears LastError, installs ErrorText as ErrorTextProc and sets the defaults above.
// This function can't fail.
void Start();

// Stores code in state.LastError (the date module clears it with 0 before its conversions).
void SetLastError(int16_t code);
// The number in state.LastError.
int16_t GetLastError();

// The message of a conversion error number; every number but 1001-1004, 0 included, gives
// "Internal String error". This function can't fail.
ShortString ErrorText(int16_t code);

// ----- Texts. None of these can fail; any text and any count is accepted.

// count copies of ch; empty for 0.
ShortString Replicate(uint8_t count, char ch);

// True for the picture characters that take input: '!', '#', '*' and '@'.
bool IsPlaceholder(char ch);

// A field's text shown through its picture: an empty picture gives text itself; otherwise a
// text as long as picture, literals in place, placeholders showing text's characters from the
// left (right_to_left false) or from the right end backwards (true), fill where text runs out.
ShortString MergePicture(const ShortString& text, const ShortString& picture, char fill,
                         bool right_to_left);

// text without its first first - 1 characters (first 0 counts as 1), then cut or padded on
// the right with fill to exactly width characters.
ShortString ScrollView(const ShortString& text, uint8_t first, uint8_t width, char fill);

// Exactly width characters: the first width characters of text, padded on the right with ch.
ShortString PadRight(const ShortString& text, uint8_t width, char ch);

// text right-aligned in width characters with ch on the left; a longer text gives its first
// width characters.
ShortString PadLeft(const ShortString& text, uint8_t width, char ch);

// The last count characters of text; all of text when it is shorter.
ShortString RightPart(uint8_t count, const ShortString& text);

// text fitted to width: empty for width 0; a shorter text padded with blanks; otherwise
// (a text as long as width included) side 'L'/'l' keeps the start and ends with the ellipsis,
// any other side starts with the ellipsis and keeps the end. When width leaves no room for
// any character besides the ellipsis, the result is the ellipsis cut to width.
ShortString FitText(char side, const ShortString& text, uint8_t width);

// text with ch removed: mode 'L' from the start, 'R' from the end, 'B' both, 'A' everywhere
// (either case); any other mode gives text unchanged.
ShortString StripChar(char mode, char ch, const ShortString& text);

// 1-based position of the last ch in text; 0 when there is none.
uint8_t LastPos(char ch, const ShortString& text);

// How many times ch occurs in text.
uint8_t CountChar(char ch, const ShortString& text);

// Number of lines of a multi-line text: separators + 1 (1 for the empty text). 16 bits wide,
// so that a text of 255 separators gives 256 and not 0.
uint16_t LineCount(const ShortString& text);

// Visible width of the widest line of a multi-line text, hot-key markers not counted.
uint8_t WidestLine(const ShortString& text);

// Case through the letter tables: the partner letter, or ch itself when it is in no table.
char UpCaseChar(char ch);
char LoCaseChar(char ch);

// code is below 256 and its character is a small letter (IsLowerChar), or a letter of either
// table (IsLetterChar).
bool IsLowerChar(uint16_t code);
bool IsLetterChar(uint16_t code);

// ch is '0' to '9'.
bool IsDigitChar(char ch);

// Every character through UpCaseChar, respectively LoCaseChar.
ShortString ToUpperText(const ShortString& text);
ShortString ToLowerText(const ShortString& text);

// Lower case, then the first small letter of the text and the first small letter after each
// blank in capitals ('1st place' gives '1St Place').
ShortString ToTitleText(const ShortString& text);

// Mode 0 lower, 1 upper, 2 title case; any other mode gives text unchanged.
ShortString ConvertCase(uint8_t mode, const ShortString& text);

// The n-th character of text that is a digit; character 0 when there are fewer than n
// digits (or n is 0).
char NthDigit(const ShortString& text, uint8_t n);

// ----- Numbers.

// The decimal text of value, '-' before a negative value. This function can't fail.
ShortString LongToStr(int32_t value);

// Reads a whole number: leading blanks (character 32), one optional sign, then '$' and one or
// more hexadecimal digits (either case) or one or more decimal digits, and nothing after.
// Decimal numbers must lie in the 32-bit signed range; hexadecimal ones must fit in 32 bits,
// the top bit making them negative before the sign is applied. True and value set when text
// reads; false and value untouched otherwise. LastError is not touched.
bool ReadWholeNumber(const ShortString& text, int32_t& value);

// The whole number in text; 0 for the empty text. A text that does not read gives 0 and
// records 1002.
int32_t StrToLong(const ShortString& text);

// The low 16 bits of the whole number in text, as a signed number (32768 gives -32768);
// 0 for the empty text, "-" and "+". A text that does not read gives 0 and records 1004.
int16_t StrToInt(const ShortString& text);

// The real number in text, 0 for the empty text. ".5" and "-.5" read as 0.5 and -0.5 and a
// trailing "." is dropped; then leading blanks, an optional sign, digits with an optional
// point followed by digits and an optional exponent (E or e, optional sign, digits), and
// nothing after. A text that does not read, or whose value is too large for a Real, gives 0
// and records 1003; a value too small for a Real reads as 0.
Real StrToReal(const ShortString& text);

// value in fixed-point notation with decimals digits after the point (at most 11, no point
// for 0), rounded half up at the last digit shown, '-' before every negative value (also one
// that rounds to zeros: -0.001 with 2 decimals is "-0.00"). decimals 255: 11 digits, then trailing
// zeros and a trailing point removed. Infinities and NaN give "INF", "-INF" and "NAN". This
// function can't fail.
ShortString RealToStr(Real value, uint8_t decimals);

}  // namespace conv
