// The standard edit field: pictures, cursor, insert and overtype, drawing, load, store, validation.
#include <cmath>

#include "kit/base/misc.h"
#include "kit/forms/forms.h"
#include "kit/screen/screen.h"
#include "kit/windows/msgbox.h"
#include "kit/windows/windows.h"

namespace forms {

namespace {

// The default long range is symmetric, so -2147483648 lies just outside what LongIntField sets up
// when it is given no limits.
constexpr int32_t kLongMax = 2147483647;
constexpr int32_t kLongMin = -2147483647;
constexpr conv::Real kRealLimit = 1e38;

// Kind data offsets.
constexpr uint8_t kMaxOffset = 0;      // 32-bit maximum (byte: one byte; word, integer: 16 bits)
constexpr uint8_t kLongMinOffset = 4;  // 32-bit minimum
constexpr uint8_t kWordMinOffset = 2;  // 16-bit minimum of word and integer fields
constexpr uint8_t kByteMinOffset = 1;  // byte minimum
// The format takes byte 0 of a date field's kind data, so the maximum fills bytes 1 to 4 and the
// minimum bytes 5 to 8.
constexpr uint8_t kDateFormatOffset = 0;
constexpr uint8_t kDateMaxOffset = 1;
constexpr uint8_t kDateMinOffset = 5;

Form* TheForm() {
  return ActiveForm();
}
// Falls back to the engine's setting while no form is active, so a field can be merged with its
// picture at that time too.
uint8_t Fill() {
  Form* fm = TheForm();
  return fm ? fm->FillChar : state.FillChar;
}
bool Rtl(const Field& f) {
  return HasOptions(f, kRightToLeft);
}

// ----- Pictures.

// The picture character shown at screen column col (0 outside the picture).
uint8_t PictureAt(const Field& f, int col) {
  int i = col - f.Column;
  if (i < 0 || i >= static_cast<int>(f.Picture.length())) return 0;
  return f.Picture.at(static_cast<size_t>(i));
}

bool IsPlaceholderAt(const Field& f, int col) {
  uint8_t p = PictureAt(f, col);
  return p != 0 && conv::IsPlaceholder(static_cast<char>(p));
}

// Screen column of the k-th placeholder (1-based); the field's column when there is none.
uint8_t PlaceholderColumn(const Field& f, int k) {
  // With picture ##/## at column 10 the placeholders are at columns 10, 11, 13 and 14, so k = 3
  // gives 13. A k beyond the last placeholder gives the last one's column.
  int n = 0, last = -1;
  for (size_t i = 0; i < f.Picture.length(); ++i) {
    if (!conv::IsPlaceholder(static_cast<char>(f.Picture.at(i)))) continue;
    last = static_cast<int>(i);
    if (++n == k) break;
  }
  return static_cast<uint8_t>(f.Column + (last < 0 ? 0 : last));
}

// Relies on PlaceholderColumn stopping at the last placeholder when k is larger than their number.
uint8_t LastPlaceholderColumn(const Field& f) {
  return PlaceholderColumn(f, 255);
}

// Placeholders from the field's first column up to col (inclusive).
int PlaceholdersUpTo(const Field& f, int col) {
  // The reverse of PlaceholderColumn: with ##/## at column 10, column 13 gives 3. A literal's
  // column gives the number of placeholders before it, so column 12 gives 2.
  int n = 0;
  for (int c = f.Column; c <= col; ++c)
    if (IsPlaceholderAt(f, c)) ++n;
  return n;
}

// The next / previous placeholder column beside col, or col itself when there is none.
uint8_t NextPlaceholder(const Field& f, uint8_t col) {
  // Literals of the picture are stepped over, so the cursor never comes to rest on a slash or a
  // point by moving this way.
  for (int c = col + 1; c < f.Column + static_cast<int>(f.Picture.length()); ++c)
    if (IsPlaceholderAt(f, c)) return static_cast<uint8_t>(c);
  return col;
}
uint8_t PrevPlaceholder(const Field& f, uint8_t col) {
  for (int c = col - 1; c >= f.Column; --c)
    if (IsPlaceholderAt(f, c)) return static_cast<uint8_t>(c);
  return col;
}

// These codes lie outside A to Z and a to z, so the letter test in Fits would refuse them without
// this list.
bool IsNationalLetter(uint8_t ch) {
  return ch == 129 || ch == 132 || ch == 142 || ch == 148 || ch == 153 || ch == 154 || ch == 225;
}

// Whether a character may stand at a placeholder.
bool Fits(uint8_t placeholder, uint8_t ch) {
  switch (placeholder) {
    // Only the character is judged, not its position: 1-2 can be typed here, and StandardValidate
    // decides later whether the whole text is a number.
    case '#':
      return ch == '-' || ch == '.' || (ch >= '0' && ch <= '9') || ch == 'E' || ch == 'e';
    case '@':
      return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == ' ' || ch == ',' ||
             ch == '.' || ch == ':' || ch == ';' || IsNationalLetter(ch);
    // Both take everything; TypeChar has already turned a to z into capitals for '!'.
    case '*':
    case '!':
      return true;
    // Literals and 0, which PictureAt gives outside the picture, accept nothing.
    default:
      return false;
  }
}

// ----- Cursor (the cursor table).

void MoveRight(Field& f) {
  // CursorIndex is the 1-based text position. Left to right it may reach one past the text, where
  // typing appends, but not beyond InputLength: 12 in a four-place field lets it reach 3. Right to
  // left it ends on the last character.
  int len = f.Text.length();
  bool can = Rtl(f) ? (f.CursorIndex < len && f.CursorIndex < f.InputLength)
                    : (f.CursorIndex <= len && f.CursorIndex < f.InputLength);
  if (!can) return;
  ++f.CursorIndex;
  f.CursorColumn = NextPlaceholder(f, f.CursorColumn);
}

void MoveLeft(Field& f) {
  // A right-to-left text that doesn't fill the field has an extra index 0, the fill position left
  // of its first character; a full one ends at 1.
  bool can = f.CursorIndex > 1 || (Rtl(f) && f.CursorIndex > 0 && f.Text.length() < f.InputLength);
  if (!can) return;
  --f.CursorIndex;
  f.CursorColumn = PrevPlaceholder(f, f.CursorColumn);
}

void MoveHome(Field& f) {
  // Stops at the first step that leaves the column unchanged. MoveLeft keeps index and column
  // together, so no separate count is needed, and the guard bounds the loop in any case.
  for (int guard = 0; guard < 256; ++guard) {
    uint8_t col = f.CursorColumn;
    MoveLeft(f);
    if (f.CursorColumn == col) break;
  }
}

// ----- Editing.

void InsertChar(Field& f, char ch) {
  // Left to right, the character goes in before the cursor's character and the cursor moves past
  // it. Right to left it goes in after: with 12 and index 2, the index becomes 3 and typing 5
  // gives 125, the cursor still in its column.
  int len = f.Text.length();
  if (len < f.InputLength) {
    if (!Rtl(f)) {
      f.Text.insert(f.CursorIndex > 0 ? f.CursorIndex - 1u : 0u, std::string_view(&ch, 1));
      MoveRight(f);
    } else {
      ++f.CursorIndex;  // the column stays, the text moves left
      f.Text.insert(f.CursorIndex - 1u, std::string_view(&ch, 1));
    }
  } else if (f.InputLength == 1) {
    f.Text = std::string_view(&ch, 1);
  } else {
    FieldFullResponse();
  }
}

void OvertypeChar(Field& f, char ch) {
  int len = f.Text.length();
  if (!Rtl(f) || f.CursorIndex > 0) {
    // The append position of a full text has nothing to overwrite: the text would grow.
    if (f.CursorIndex > len && len >= f.InputLength) {
      FieldFullResponse();
      return;
    }
    // At the append position there is no character to erase, so the insert alone lengthens the
    // text by one. The check above has made sure that there is room.
    size_t pos = f.CursorIndex > 0 ? f.CursorIndex - 1u : 0u;
    f.Text.erase(pos, 1);
    f.Text.insert(pos, std::string_view(&ch, 1));
    MoveRight(f);
  } else if (len >= f.InputLength) {
    FieldFullResponse();  // index 0 of a full right-to-left text: nothing to overwrite either
  } else {
    // Index 0 is the fill position, so the character becomes the first of the text. The text is
    // right-aligned and grows to the left, which puts the new character in the cursor's own
    // column.
    f.Text.insert(0, std::string_view(&ch, 1));
    f.CursorIndex = 1;
  }
}

void DeleteChar(Field& f) {
  if (f.CursorIndex == 0) return;
  f.Text.erase(f.CursorIndex - 1u, 1);
  // The part left of the gap slides right, so the unchanged column now shows the preceding
  // character. Deleting at index 2 of 123 leaves 13 with the index at 1.
  if (Rtl(f)) --f.CursorIndex;
}

void Backspace(Field& f) {
  if (f.CursorIndex <= 1) return;
  // Left to right the cursor steps back first, then the character now under it goes. Right to left
  // the cursor's character keeps its column and only its index drops: at index 3 of 123 the 2 is
  // removed, leaving 13 and index 2.
  if (!Rtl(f)) {
    MoveLeft(f);
    f.Text.erase(f.CursorIndex - 1u, 1);
  } else {
    f.Text.erase(f.CursorIndex - 2u, 1);
    --f.CursorIndex;
  }
}

void TypeChar(Field& f, uint8_t ch) {
  uint8_t placeholder = PictureAt(f, f.CursorColumn);
  // The change to a capital comes first, so the two sets and the placeholder below are checked
  // against the character that will be stored.
  if (placeholder == '!' && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
  // A character refused by the sets is dropped silently; one that doesn't suit the placeholder
  // beeps.
  if ((f.Allowed.any() && !f.Allowed[ch]) || (f.Forbidden.any() && f.Forbidden[ch])) return;
  if (!Fits(placeholder, ch)) {
    misc::ErrorBeep();
    return;
  }
  // The old value is cleared only after the new character has passed every check, so a refused key
  // leaves it intact. Fresh ends with the first accepted character, with or without kClearFirst.
  if (f.Fresh) {
    if (HasOptions(f, kClearFirst)) ClearField(f);
    f.Fresh = false;
  }
  // Without an active form there is no mode to ask, and the character is inserted.
  Form* fm = TheForm();
  if (!fm || fm->InsertMode)
    InsertChar(f, static_cast<char>(ch));
  else
    OvertypeChar(f, static_cast<char>(ch));
}

ShortString Display(const Field& f) {
  return conv::MergePicture(f.Text, f.Picture, static_cast<char>(Fill()), Rtl(f));
}

// The cursor follows the pointer over the selectable columns while the left button is held.
void MousePlace(Field& f) {
  ShortString display = Display(f);
  uint8_t fill = Fill();
  // The pointer may reach the text and one fill position beside it. Left to right, 12 in #### at
  // column 10 has its first fill at offset 2, so columns 10 to 12 count. Right to left the range
  // runs from the last fill to the field's end. A full text opens the whole field.
  int first, last;
  if (!Rtl(f)) {
    size_t p = display.find(static_cast<char>(fill));
    first = f.Column;
    last = p == ShortString::npos ? f.EndColumn : f.Column + static_cast<int>(p);
  } else {
    size_t p = display.view().rfind(static_cast<char>(fill));
    first = p == std::string_view::npos ? f.Column : f.Column + static_cast<int>(p);
    last = f.EndColumn;
  }
  bool moved = false;
  // Polls the mouse until the left button is up. Only the column follows the pointer meanwhile;
  // CursorIndex is worked out from it once, after the loop.
  for (;;) {
    bool left, middle, right;
    uint8_t mx, my;
    input::GetMouseStatusInWindow(left, middle, right, mx, my);
    if (!left) break;
    if (my == f.Row && mx >= first && mx <= last && IsPlaceholderAt(f, mx)) {
      f.CursorColumn = mx;
      screen::FastGotoXY(mx, f.Row);
      // The first valid position ends the fresh state, so the next character won't replace the
      // value. One redraw shows that; later positions only move the cursor.
      if (!moved) {
        moved = true;
        f.Fresh = false;
        DrawField(f, kDrawActive);
        if (FormWindow() != 0) screen::RefreshScreen();
      }
    }
  }
  if (!Rtl(f)) {
    f.CursorIndex = static_cast<uint8_t>(PlaceholdersUpTo(f, f.CursorColumn));
  } else {
    // Counting from the end; 0 is the fill position left of the text. A full text has no
    // such position, so its first column is index 1, not 0.
    int after = 0;
    for (int c = f.CursorColumn; c <= f.EndColumn; ++c)
      if (IsPlaceholderAt(f, c)) ++after;
    // With three characters in five places, the fill column beside the text has four places from
    // it to the end, giving 3 - 4 + 1 = 0. A full five-character text clicked at its first column
    // gives 5 - 5 + 1 = 1.
    int index = f.Text.length() - after + 1;
    f.CursorIndex = static_cast<uint8_t>(index < 0 ? 0 : index);
  }
}

// ----- Dates.

struct DatePart {
  char what;      // 'M', 'D' or 'Y'
  uint8_t width;  // digits
};

// The position in this table is the format number that callers pass and date fields keep, so
// reordering the entries would change existing fields. DateParts needs the slashes and the first
// letter of each part.
const char* const kDateFormatTexts[kDateFormats] = {
    "MM/DD/YY", "MM/DD/YYYY", "MM/YY",    "MM/YYYY",
    "DD/MM/YY", "DD/MM/YYYY", "YY/MM/DD", "YYYY/MM/DD",
};

// MM/DD/YYYY becomes M with 2 digits, D with 2 and Y with 4. An unknown format gives an empty
// list, which DateText and ParseDate treat as no date.
std::vector<DatePart> DateParts(uint8_t format) {
  std::vector<DatePart> parts;
  if (format >= kDateFormats) return parts;
  std::string_view s = kDateFormatTexts[format];
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string_view::npos) j = s.size();
    parts.push_back({s[i], static_cast<uint8_t>(j - i)});
    i = j + 1;
  }
  return parts;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is counted from March, which puts the leap day at its end; January and February
  // belong to the year before. The caller checks the date, as DayNumber does.
  y -= m <= 2;
  // Whole 400-year eras of 146097 days are split off, rounding down for negative years too, so
  // that the year within the era stays between 0 and 399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the shifted year is 1969: era 4, year 369 of the era, day 306 of the year. That
  // makes 135080 days in the era plus 4 * 146097 = 719468, and the result is 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year and 400-year eras.
void CivilFromDays(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, so that the last day of a leap year isn't
  // counted into the next year.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the March year before, so they get their calendar year
  // back here.
  y = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
}

// This is -25568, so 1970-01-01 becomes day 25568. Day 0 is left free to mean no date.
const int64_t kDayZero = DaysFromCivil(1900, 1, 1) - 1;  // day 1 is 01/01/1900
constexpr int32_t kLastDay = 2958463;                    // 12/31/9999

// Outside the range y, m and d stay unset, so a caller must test the result before using them.
bool DayToDate(int32_t day, int32_t& y, int32_t& m, int32_t& d) {
  if (day < 1 || day > kLastDay) return false;
  CivilFromDays(kDayZero + day, y, m, d);
  return true;
}

// Keeps the last digits and pads with zeros: 1999 in two digits is 99, and 5 is 05.
ShortString Digits(int32_t v, uint8_t width) {
  ShortString s = conv::LongToStr(v);
  return conv::PadLeft(conv::RightPart(width, s), width, '0');
}

// The date's digits in the format's order, with sep between the parts.
ShortString DateText(int32_t day, uint8_t format, std::string_view sep) {
  int32_t y, m, d;
  std::vector<DatePart> parts = DateParts(format);
  // A bad format or day, including 0 for no date, gives an empty text. The test also guards y, m
  // and d, which are set only when DayToDate succeeds.
  if (parts.empty() || !DayToDate(day, y, m, d)) return ShortString();
  ShortString out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    int32_t v = parts[i].what == 'M' ? m : parts[i].what == 'D' ? d : y;
    out.append(Digits(v, parts[i].width).view());
  }
  return out;
}

// Reads a text of the format's digits; false when it is not a date.
bool ParseDate(const ShortString& text, uint8_t format, int32_t& day) {
  std::vector<DatePart> parts = DateParts(format);
  if (parts.empty()) return false;
  size_t need = 0;
  for (const DatePart& p : parts) need += p.width;
  // The text holds digits alone, since the picture supplies the slashes, and each place must be
  // filled: 0324 fits MM/YY, 324 doesn't.
  if (text.length() != need) return false;
  for (size_t i = 0; i < need; ++i)
    if (!conv::IsDigitChar(static_cast<char>(text.at(i)))) return false;
  // The formats without a day part mean the first of the month, so 0324 as MM/YY is March 1, 2024.
  int32_t y = 0, m = 0, d = 1;
  size_t at = 0;
  for (const DatePart& p : parts) {
    int32_t v = 0;
    for (uint8_t k = 0; k < p.width; ++k) v = v * 10 + (text.at(at++) - '0');
    if (p.what == 'M')
      m = v;
    else if (p.what == 'D')
      d = v;
    else
      y = p.width == 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
  }
  // DayNumber gives 0 for dates that don't exist, such as February 30, so this one test covers
  // month, day and year range.
  day = DayNumber(y, m, d);
  return day != 0;
}

// ----- Numbers of the kinds.

void NumberLimits(const Field& f, int32_t& mn, int32_t& mx) {
  switch (f.Kind) {
    case kByteKind:
      mx = f.KindData[kMaxOffset];
      mn = f.KindData[kByteMinOffset];
      break;
    case kWordKind:
      mx = KindWord(f, kMaxOffset);
      mn = KindWord(f, kWordMinOffset);
      break;
    case kIntegerKind:
      // The limits are kept as unsigned 16-bit words; without the cast back a minimum of -5 would
      // be read as 65531.
      mx = static_cast<int16_t>(KindWord(f, kMaxOffset));
      mn = static_cast<int16_t>(KindWord(f, kWordMinOffset));
      break;
    default:
      mx = KindLong(f, kMaxOffset);
      mn = KindLong(f, kLongMinOffset);
      break;
  }
}

// The real in a real field's display: fill taken off both ends; fill left inside (between the
// point and the digits of a short calculator entry) reads as 0.
ShortString RealDisplayText(const Field& f) {
  // Reads the display rather than Text because with fixed decimals the point is only in the
  // picture. With ###.## and fill _, a right-to-left 5 shows as ___._5, is stripped to ._5 and
  // reads as .05.
  char fill = static_cast<char>(Fill());
  ShortString s = conv::StripChar('B', fill, Display(f));
  ShortString out;
  for (size_t i = 0; i < s.length(); ++i)
    out.push_back(s.at(i) == static_cast<uint8_t>(fill) ? '0' : static_cast<char>(s.at(i)));
  return out;
}

// StrToReal with a verdict: false when the text does not read (the conversion records 1003).
bool ReadReal(const ShortString& text, conv::Real& value) {
  // The error is cleared first so that one left from earlier isn't taken for a failure of this
  // conversion. Success puts the old one back; a failure leaves the new one recorded.
  int16_t before = conv::GetLastError();
  conv::SetLastError(0);
  value = conv::StrToReal(text);
  if (conv::GetLastError() != 0) return false;
  conv::SetLastError(before);
  return true;
}

ShortString RangeMessage(const ShortString& mn, const ShortString& mx) {
  // The cuts keep long settings from crowding out the two limits.
  ShortString s = state.RangeErrorText.substr(0, 60);
  s.append(mn.view());
  s.append(state.RangeJoiner.substr(0, 20).view());
  s.append(mx.view());
  return s;
}

// Kind operations: find the field, give it the kind's procedures, geometry and variable.
Field* KindTarget(uint16_t id, bool recordMissing) {
  Field* f = FindField(id);
  if (!f) {
    if (recordMissing) state.LastError = kErrFieldId;
    return nullptr;
  }
  // Must run before the new kind's procedures are set, while the field still has the data of the
  // old kind. NoAction then keeps the same clean-up from running a second time.
  if (f->DisposeProcedure) f->DisposeProcedure(*f);  // what an earlier kind added
  f->DisposeProcedure = NoAction;
  f->KindData.fill(0);
  return f;
}

// The field keeps the bare pointer, so the variable must live as long as the field is in use.
// Options, Allowed and Forbidden are not touched here.
void SetupEdit(Field& f, uint8_t kind, void* var, const ShortString& picture) {
  f.Kind = kind;
  f.Variable = var;
  f.Picture = picture.substr(0, kPictureCapacity);
  // Only placeholders take text, while literals still take columns: ##/##/#### has an InputLength
  // of 8 on 10 columns.
  int n = 0;
  for (size_t i = 0; i < f.Picture.length(); ++i)
    if (conv::IsPlaceholder(static_cast<char>(f.Picture.at(i)))) ++n;
  f.InputLength = static_cast<uint8_t>(n);
  int end = f.Column + static_cast<int>(f.Picture.length()) - 1;
  f.EndColumn = static_cast<uint8_t>(end < 0 ? 0 : end);
  f.ExtraColumns = 0;
  f.IsButton = false;
  f.KeyProcedure = StandardKey;
  f.ValidateProcedure = StandardValidate;
  f.DrawProcedure = StandardDraw;
  f.LoadProcedure = StandardLoad;
  f.StoreProcedure = StandardStore;
  f.HotKeyProcedure = StandardHotKey;
}

// Call this last: FormatValue depends on the decimals or date format already set, and CursorToEnd
// on the direction and the picture.
void FinishNumber(Field& f) {
  f.Text = FormatValue(f);
  CursorToEnd(f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void NoAction(Field&) {}

void CursorToEnd(Field& f) {
  if (IsScrollField(f)) {
    ScrollExtension& e = *f.Extension;
    int len = f.Text.length(), w = f.InputLength;
    if (len == 0) {
      // The first column of a scrolling field is its arrow, so text starts at Column + 1.
      f.CursorIndex = 1;
      f.CursorColumn = static_cast<uint8_t>(f.Column + 1);
      e.FirstVisible = 1;
      return;
    }
    // A cursor already past the last character is at the end, and the visible part stays as it is.
    if (f.CursorIndex > len) return;
    f.CursorIndex = static_cast<uint8_t>(len + 1);
    // With 8 text columns, 20 characters and FirstVisible 1, the index becomes 21 and 21 - 1
    // exceeds 8, so FirstVisible becomes 13: characters 13 to 20 show and the cursor stands at
    // EndColumn.
    if (f.CursorIndex - e.FirstVisible > w) {
      e.FirstVisible = static_cast<uint8_t>(f.CursorIndex - w);
      f.CursorColumn = f.EndColumn;
    } else {
      f.CursorColumn = static_cast<uint8_t>(f.Column + 1 + f.CursorIndex - e.FirstVisible);
    }
    return;
  }
  int len = f.Text.length();
  if (Rtl(f)) {
    // An empty right-to-left text gets index 0, its fill position, in the last placeholder's
    // column.
    f.CursorIndex = static_cast<uint8_t>(len);
    f.CursorColumn = LastPlaceholderColumn(f);
    return;
  }
  // The cursor goes to the append position, or stays on the last place of a full text: in four
  // places, 12 gives index 3 and 1234 gives 4. A picture without placeholders gives 0 and the
  // field's own column.
  int index = len == 0 ? 1 : len + 1;
  if (index > f.InputLength) index = f.InputLength;
  f.CursorIndex = static_cast<uint8_t>(index);
  f.CursorColumn = index >= 1 ? PlaceholderColumn(f, index) : f.Column;
}

void ClearField(Field& f) {
  f.Text = ShortString();
  if (IsScrollField(f)) {
    f.CursorIndex = 1;
    f.CursorColumn = static_cast<uint8_t>(f.Column + 1);
    f.Extension->FirstVisible = 1;
  }
  // Clearing reaches past the text on screen: the empty value is stored at once, not when the
  // field is left.
  StoreField(f);
  CursorToEnd(f);
}

void FieldFullResponse() {
  misc::AlertBeep();
  Form* fm = TheForm();
  // The beep sounds in any case; the message needs an active form that has asked for it.
  if (fm && fm->FieldFullMessage)
    msgbox::MessageBox(state.FieldFullTitle.substr(0, 20), state.FieldFullText.substr(0, 100));
}

void ValidationMessage(const ShortString& text) {
  msgbox::MessageBox(state.ValidationTitle.substr(0, 40), text);
}

uint8_t StandardKey(Field& f, KeyCode key, uint8_t /*x*/, uint8_t /*y*/) {
  uint8_t ch = input::KeyToChar(key);
  if (f.Allowed.any() && !f.Allowed[ch]) {
    if (ch != 0) misc::ErrorBeep();
    return 0;
  }
  if (key >= 32 && key <= 255) {
    TypeChar(f, ch);
    return 0;
  }
  switch (key) {
    case input::kDel:
      DeleteChar(f);
      break;
    case input::kLeft:
      MoveLeft(f);
      break;
    case input::kRight:
      MoveRight(f);
      break;
    case input::kHome:
      MoveHome(f);
      break;
    case input::kEnd:
      CursorToEnd(f);
      break;
    case input::kIns:
      // Insert mode belongs to the form, so the switch holds for its other fields too, and the
      // hook is told the new mode.
      if (Form* fm = TheForm()) {
        fm->InsertMode = !fm->InsertMode;
        if (fm->InsertModeHook) fm->InsertModeHook(fm->InsertMode);
      }
      break;
    case input::kBackspace:
      Backspace(f);
      break;
    case input::kLeftClick:
      MousePlace(f);
      break;
    default:
      // Codes from 600 to 1000 pass without a sound, though nothing here acts on them; other
      // unknown keys beep.
      if (key < 600 || key > 1000) misc::ErrorBeep();
      break;
  }
  return 0;
}

void StandardDraw(Field& f, uint8_t mode) {
  Form* fm = TheForm();
  if (!fm) return;
  ShortString display = Display(f).substr(0, 80);
  if (mode == kDrawEntered || mode == kDrawActive) {
    // The first character typed will replace the value, so the cursor waits where the new text
    // starts: the right end for right-to-left fields, the first place for the others.
    if (mode == kDrawEntered && HasOptions(f, kClearFirst)) {
      if (Rtl(f))
        CursorToEnd(f);
      else
        MoveHome(f);
    }
    uint8_t fresh = fm->Colours[kSlotFresh], active = fm->Colours[kSlotActive];
    char fill = static_cast<char>(fm->FillChar);
    if (f.Fresh && !f.Text.empty() && HasOptions(f, kClearFirst)) {
      // The typed part shows that the first character will replace it.
      if (!Rtl(f)) {
        size_t p = display.find(fill);
        if (p == ShortString::npos) p = display.length();
        screen::FastWrite(f.Column, f.Row, fresh, display.substr(0, p));
        if (p < display.length())
          screen::FastWrite(static_cast<uint8_t>(f.Column + p), f.Row, active, display.substr(p));
      } else {
        size_t p = display.view().rfind(fill);
        if (p == std::string_view::npos) {
          screen::FastWrite(f.Column, f.Row, fresh, display);
        } else {
          // Literals after the last fill stay with the empty part: in ___.12 the last fill is at
          // offset 2, the point moves p to 3, and only 12 gets the fresh colour.
          while (p + 1 < display.length() &&
                 !IsPlaceholderAt(f, f.Column + static_cast<int>(p) + 1))
            ++p;
          screen::FastWrite(f.Column, f.Row, active, display.substr(0, p + 1));
          if (p + 1 < display.length())
            screen::FastWrite(static_cast<uint8_t>(f.Column + p + 1), f.Row, fresh,
                              display.substr(p + 1));
        }
      }
    } else {
      screen::FastWrite(f.Column, f.Row, active, display);
    }
    screen::FastGotoXY(f.CursorColumn, f.Row);
  } else if (mode == kDrawInactive || mode == kDrawProtected) {
    // The colour follows the field's State, not the mode, so both modes draw the same field alike.
    uint8_t a = f.State == kEditable ? fm->Colours[kSlotInactive] : fm->Colours[kSlotProtected];
    screen::FastWrite(f.Column, f.Row, a, display);
  }
}

ShortString FormatValue(const Field& f) {
  // A field without a variable has its text as its only value, so loading leaves it unchanged.
  if (!f.Variable) return f.Text;
  bool blank = HasOptions(f, kZeroBlank);
  auto number = [&](int64_t v) -> ShortString {
    if (v == 0 && blank) return ShortString();
    return conv::LongToStr(static_cast<int32_t>(v));
  };
  switch (f.Kind) {
    case kStringKind:
      return *static_cast<ShortString*>(f.Variable);
    case kByteKind:
      return number(*static_cast<uint8_t*>(f.Variable));
    case kWordKind:
      return number(*static_cast<uint16_t*>(f.Variable));
    case kIntegerKind:
      return number(*static_cast<int16_t*>(f.Variable));
    case kLongKind:
      return number(*static_cast<int32_t*>(f.Variable));
    case kRealKind: {
      conv::Real v = *static_cast<conv::Real*>(f.Variable);
      if (v == 0 && blank) return ShortString();
      // With 2 decimals, 12.5 becomes 12.50 and then the text 1250, which fills the places around
      // the picture's point. Decimals 255 means no fixed number, and the text keeps its own point.
      ShortString s = conv::RealToStr(v, f.Decimals);
      if (f.Decimals != 255) s = conv::StripChar('A', '.', s);  // the picture supplies it
      return s;
    }
    case kDateKind:
      return DateText(*static_cast<int32_t*>(f.Variable), f.KindData[kDateFormatOffset], "");
    default:
      return f.Text;
  }
}

void StandardLoad(Field& f) {
  f.Text = FormatValue(f);
  CursorToEnd(f);
}

// Converts without looking at the limits; StandardValidate is where they are checked.
void StandardStore(Field& f) {
  if (!f.Variable) return;
  switch (f.Kind) {
    case kStringKind:
      *static_cast<ShortString*>(f.Variable) = f.Text;
      break;
    case kByteKind:
      *static_cast<uint8_t*>(f.Variable) = static_cast<uint8_t>(conv::StrToInt(f.Text));
      break;
    case kWordKind:
      *static_cast<uint16_t*>(f.Variable) = static_cast<uint16_t>(conv::StrToInt(f.Text));
      break;
    case kIntegerKind:
      *static_cast<int16_t*>(f.Variable) = conv::StrToInt(f.Text);
      break;
    case kLongKind:
      *static_cast<int32_t*>(f.Variable) = conv::StrToLong(f.Text);
      break;
    // Text may lack the decimal point, so the value is read from the display, just as
    // StandardValidate reads it.
    case kRealKind:
      *static_cast<conv::Real*>(f.Variable) = conv::StrToReal(RealDisplayText(f));
      break;
    case kDateKind: {
      int32_t day = 0;
      // An empty, incomplete or impossible date is stored as 0, which FormatValue shows as an
      // empty field.
      if (!f.Text.empty() && !ParseDate(f.Text, f.KindData[kDateFormatOffset], day)) day = 0;
      *static_cast<int32_t*>(f.Variable) = day;
      break;
    }
    default:
      break;
  }
}

bool StandardValidate(Field& f) {
  // Comes before the kinds, so with kEmptyValid an empty field passes even if 0 lies outside its
  // limits.
  if (f.Text.empty() && HasOptions(f, kEmptyValid)) return true;
  switch (f.Kind) {
    case kStringKind:
      if (!f.Text.empty()) return true;
      ValidationMessage(state.EmptyFieldText.substr(0, 40));
      return false;
    case kByteKind:
    case kWordKind:
    case kIntegerKind:
    case kLongKind: {
      int32_t v = 0;
      // An empty text with kZeroBlank counts as 0 but must still pass the range check below.
      if (!(f.Text.empty() && HasOptions(f, kZeroBlank)) && !conv::ReadWholeNumber(f.Text, v)) {
        misc::ErrorBeep();
        ValidationMessage(state.InvalidNumberText.substr(0, 60));
        return false;
      }
      static constexpr uint8_t kDigitLimit[] = {2, 4, 5, 11};
      static constexpr std::string_view kLimitText[] = {"255", "65535", "32767", "2147483647"};
      // Indexes both tables, so the byte, word, integer and long kinds must keep consecutive
      // numbers in this order.
      int k = f.Kind - kByteKind;
      int32_t mn, mx;
      NumberLimits(f, mn, mx);
      bool tooLong = f.Text.length() > kDigitLimit[k] && f.Text.view() > kLimitText[k];
      if (v < mn || v > mx || tooLong) {
        misc::ErrorBeep();
        ValidationMessage(RangeMessage(conv::LongToStr(mn), conv::LongToStr(mx)));
        return false;
      }
      return true;
    }
    case kRealKind: {
      conv::Real v = 0;
      if (!ReadReal(RealDisplayText(f), v)) {
        misc::ErrorBeep();
        ValidationMessage(state.InvalidNumberText.substr(0, 60));
        return false;
      }
      if (v < f.RealMinimum || v > f.RealMaximum) {
        ValidationMessage(RangeMessage(conv::RealToStr(f.RealMinimum, f.Decimals),
                                       conv::RealToStr(f.RealMaximum, f.Decimals)));
        return false;
      }
      return true;
    }
    case kDateKind: {
      uint8_t format = f.KindData[kDateFormatOffset];
      int32_t day = 0;
      if (!ParseDate(f.Text, format, day)) {
        misc::ErrorBeep();
        ShortString msg = state.DateErrorText.substr(0, 60);
        msg.append(DateFormatText(format).view());
        ValidationMessage(msg);
        return false;
      }
      int32_t mx = KindLong(f, kDateMaxOffset), mn = KindLong(f, kDateMinOffset);
      // The range counts only when both ends are set; a 0 at either end switches off the whole
      // check. An empty date has already failed above unless kEmptyValid let it pass.
      if (mn != 0 && mx != 0 && (day < mn || day > mx)) {
        ValidationMessage(RangeMessage(DateToText(mn, format), DateToText(mx, format)));
        return false;
      }
      return true;
    }
    default:
      return true;
  }
}

bool StandardHotKey(Field& f, KeyCode& key, uint8_t& /*code*/) {
  // Key 0 is refused first because a field without a hot key may hold 0 too. A match is set to 0
  // to mark the key as used up.
  if (key == 0 || key != f.Hotkey || f.State != kEditable) return false;
  key = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Kind operations.

void StringField(uint16_t Id, ShortString& S, const ShortString& Picture) {
  Field* f = KindTarget(Id, true);
  if (!f) return;
  SetupEdit(*f, kStringKind, &S, Picture);
  f->Text = S;
  CursorToEnd(*f);
}

void LongIntField(uint16_t Id, int32_t& V, const ShortString& Picture, int32_t Minimum,
                  int32_t Maximum) {
  // Unlike the other kinds, an unknown field number is not recorded in LastError here.
  Field* f = KindTarget(Id, false);
  if (!f) return;
  SetupEdit(*f, kLongKind, &V, Picture.empty() ? ShortString("###########") : Picture);
  // A maximum of 0, or one below the minimum, means no upper limit: -10 and 0 give -10 to
  // 2147483647. So 0 itself can't be set as the upper limit. Both at 0 give the full range.
  int32_t mx = (Maximum == 0 || Maximum < Minimum) ? kLongMax : Maximum;
  int32_t mn = ((Minimum == 0 && Maximum == 0) || Minimum > mx) ? kLongMin : Minimum;
  SetKindLong(*f, kMaxOffset, mx);
  SetKindLong(*f, kLongMinOffset, mn);
  FinishNumber(*f);
}

void ByteField(uint16_t Id, uint8_t& V, const ShortString& Picture, uint8_t Minimum,
               uint8_t Maximum) {
  Field* f = KindTarget(Id, true);
  if (!f) return;
  SetupEdit(*f, kByteKind, &V, Picture.empty() ? ShortString("###") : Picture);
  // The same rule in one byte: 0 and 0 allow 0 to 255, 5 and 0 allow 5 to 255.
  uint8_t mx = (Maximum == 0 || Maximum < Minimum) ? 255 : Maximum;
  uint8_t mn = ((Minimum == 0 && Maximum == 0) || Minimum > mx) ? 0 : Minimum;
  f->KindData[kMaxOffset] = mx;
  f->KindData[kByteMinOffset] = mn;
  FinishNumber(*f);
}

void WordField(uint16_t Id, uint16_t& V, const ShortString& Picture, uint16_t Minimum,
               uint16_t Maximum) {
  Field* f = KindTarget(Id, true);
  if (!f) return;
  SetupEdit(*f, kWordKind, &V, Picture.empty() ? ShortString("#####") : Picture);
  // A maximum below the minimum is dropped, not swapped: 10 and 5 allow 10 to 65535.
  uint16_t mx = (Maximum == 0 || Maximum < Minimum) ? 65535 : Maximum;
  uint16_t mn = ((Minimum == 0 && Maximum == 0) || Minimum > mx) ? 0 : Minimum;
  SetKindWord(*f, kMaxOffset, mx);
  SetKindWord(*f, kWordMinOffset, mn);
  FinishNumber(*f);
}

void IntegerField(uint16_t Id, int16_t& V, const ShortString& Picture, int16_t Minimum,
                  int16_t Maximum) {
  Field* f = KindTarget(Id, true);
  if (!f) return;
  SetupEdit(*f, kIntegerKind, &V, Picture.empty() ? ShortString("######") : Picture);
  // The default range is -32767 to 32767, so -32768 is outside it. The casts below keep the bit
  // pattern, and NumberLimits restores the sign.
  int16_t mx = (Maximum == 0 || Maximum < Minimum) ? int16_t{32767} : Maximum;
  int16_t mn = ((Minimum == 0 && Maximum == 0) || Minimum > mx) ? int16_t{-32767} : Minimum;
  SetKindWord(*f, kMaxOffset, static_cast<uint16_t>(mx));
  SetKindWord(*f, kWordMinOffset, static_cast<uint16_t>(mn));
  FinishNumber(*f);
}

void RealField(uint16_t Id, conv::Real& V, const ShortString& Picture, uint8_t Decimals,
               conv::Real Minimum, conv::Real Maximum) {
  Field* f = KindTarget(Id, true);
  if (!f) return;
  SetupEdit(*f, kRealKind, &V, Picture.empty() ? ShortString("###########") : Picture);
  f->Decimals = Decimals;
  f->RealMaximum = (Maximum == 0 || Maximum < Minimum) ? kRealLimit : Maximum;
  f->RealMinimum =
      ((Minimum == 0 && Maximum == 0) || Minimum > f->RealMaximum) ? -kRealLimit : Minimum;
  // With a fixed number of decimals the picture holds the point, so typing one is forbidden; 255
  // leaves it free.
  if (Decimals != 255) f->Forbidden = CharsOf(".");
  // From 1 to 254 decimals the digits enter from the right, as on a calculator. This replaces
  // earlier options and the line above the forbidden set, so SetFieldOptions has to come after
  // this call.
  if (Decimals >= 1 && Decimals <= 254) f->Options = kRightToLeft;
  FinishNumber(*f);
}

void DateField(uint16_t Id, int32_t& V, const ShortString& Picture, uint8_t Format, int32_t Minimum,
               int32_t Maximum) {
  Field* f = KindTarget(Id, true);
  if (!f) return;
  ShortString picture = Picture;
  if (picture.empty()) {  // the format with its letters as digit places
    picture = DateFormatText(Format);
    // MM/DD/YY becomes ##/##/##. An unknown format leaves the picture empty, and the field then
    // has no place for text.
    for (size_t i = 0; i < picture.length(); ++i)
      if (picture.at(i) != '/') picture.set(i, '#');
  }
  SetupEdit(*f, kDateKind, &V, picture);
  f->KindData[kDateFormatOffset] = Format;
  // A limit of 0 is kept as it is, because StandardValidate reads it as not set.
  SetKindLong(*f, kDateMaxOffset, Maximum);
  SetKindLong(*f, kDateMinOffset, Minimum);
  FinishNumber(*f);
}

void SetFieldOptions(uint16_t Id, uint16_t Options, const CharSet& Allowed,
                     const CharSet& Forbidden) {
  Field* f = FindField(Id);
  if (!f) {
    state.LastError = kErrFieldId;
    return;
  }
  f->Options = Options;
  f->Allowed = Allowed;
  f->Forbidden = Forbidden;
  // A caller that names no forbidden characters keeps the point locked out. One that passes its
  // own set replaces this and must include the point itself.
  if (f->Kind == kRealKind && f->Decimals != 255 && Forbidden.none()) f->Forbidden = CharsOf(".");
  if (f->Kind == kRealKind && f->Decimals >= 1 && f->Decimals <= 254)
    f->Options = static_cast<uint16_t>(f->Options & kRightToLeft);
  // The text is rebuilt from the variable because options such as kZeroBlank change how it reads,
  // so typing not yet stored is lost. The cursor follows, since its place depends on the
  // direction.
  f->Text = FormatValue(*f);
  CursorToEnd(*f);
}

ShortString DateFormatText(uint8_t Format) {
  return Format < kDateFormats ? ShortString(kDateFormatTexts[Format]) : ShortString();
}

ShortString DateToText(int32_t Day, uint8_t Format) {
  return DateText(Day, Format, "/");
}

int32_t DayNumber(int32_t Year, int32_t Month, int32_t Day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returns 0 for anything that isn't a date. The month is checked before it indexes kDays.
  if (Year < 1900 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return 0;
  // Century years are leap years only when 400 divides them: February 29 is valid in 2000 but
  // gives 0 for 1900.
  bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
  int limit = kDays[Month - 1] + (Month == 2 && leap ? 1 : 0);
  if (Day > limit) return 0;
  return static_cast<int32_t>(DaysFromCivil(Year, Month, Day) - kDayZero);
}

}  // namespace forms
