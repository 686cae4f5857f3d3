// The kit's text toolbox: operations on ShortString texts and number <-> text conversions.
#include "kit/base/conv.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace conv {

State state;

void Start() {
  state = State();
  state.ErrorTextProc = ErrorText;
}

void SetLastError(int16_t code) {
  state.LastError = code;
}
int16_t GetLastError() {
  return state.LastError;
}

ShortString ErrorText(int16_t code) {
  switch (code) {
    case kNumberToStrError:
      return "Number to string conversion error";
    case kStrToLongError:
      return "String to long conversion error";
    case kStrToRealError:
      return "String to real conversion error";
    case kStrToIntError:
      return "String to integer conversion error";
    default:
      return "Internal String error";
  }
}

// ----- Texts.

ShortString Replicate(uint8_t count, char ch) {
  return ShortString(std::string(count, ch));
}

bool IsPlaceholder(char ch) {
  return ch == '!' || ch == '#' || ch == '*' || ch == '@';
}

ShortString MergePicture(const ShortString& text, const ShortString& picture, char fill,
                         bool right_to_left) {
  if (picture.empty()) return text;
  std::string out(picture.view());
  if (!right_to_left) {
    size_t k = 0;
    for (char& c : out) {
      if (!IsPlaceholder(c)) continue;
      c = k < text.size() ? static_cast<char>(text.at(k)) : fill;
      ++k;
    }
  } else {
    size_t left = text.size();  // characters of text not yet placed
    for (size_t i = out.size(); i-- > 0;) {
      if (!IsPlaceholder(out[i])) continue;
      out[i] = left > 0 ? static_cast<char>(text.at(--left)) : fill;
    }
  }
  return ShortString(out);
}

ShortString ScrollView(const ShortString& text, uint8_t first, uint8_t width, char fill) {
  size_t skip = first > 1 ? first - 1u : 0u;
  return PadRight(text.substr(skip), width, fill);
}

ShortString PadRight(const ShortString& text, uint8_t width, char ch) {
  std::string s(text.view().substr(0, width));
  s.resize(width, ch);
  return ShortString(s);
}

ShortString PadLeft(const ShortString& text, uint8_t width, char ch) {
  if (text.size() > width) return text.substr(0, width);
  return ShortString(std::string(width - text.size(), ch) + text.str());
}

ShortString RightPart(uint8_t count, const ShortString& text) {
  if (count >= text.size()) return text;
  return text.substr(text.size() - count);
}

ShortString FitText(char side, const ShortString& text, uint8_t width) {
  if (width == 0) return ShortString();
  if (text.size() < width) return PadRight(text, width, ' ');
  const ShortString& dots = state.Ellipsis;
  if (width <= dots.size()) return dots.substr(0, width);  // no room left for the text
  size_t keep = width - dots.size();
  if (side == 'L' || side == 'l') return text.substr(0, keep) + dots.view();
  return dots + text.view().substr(text.size() - keep);
}

ShortString StripChar(char mode, char ch, const ShortString& text) {
  std::string_view v = text.view();
  switch (mode) {
    case 'L':
    case 'l':
      while (!v.empty() && v.front() == ch) v.remove_prefix(1);
      return ShortString(v);
    case 'R':
    case 'r':
      while (!v.empty() && v.back() == ch) v.remove_suffix(1);
      return ShortString(v);
    case 'B':
    case 'b':
      return StripChar('R', ch, StripChar('L', ch, text));
    case 'A':
    case 'a': {
      std::string s;
      for (char c : v)
        if (c != ch) s.push_back(c);
      return ShortString(s);
    }
    default:
      return text;
  }
}

uint8_t LastPos(char ch, const ShortString& text) {
  size_t p = text.view().rfind(ch);
  return p == std::string_view::npos ? 0 : static_cast<uint8_t>(p + 1);
}

uint8_t CountChar(char ch, const ShortString& text) {
  uint8_t n = 0;
  for (char c : text.view())
    if (c == ch) ++n;
  return n;
}

uint16_t LineCount(const ShortString& text) {
  return static_cast<uint16_t>(CountChar(state.LineSeparator, text) + 1);
}

uint8_t WidestLine(const ShortString& text) {
  std::string_view v = text.view();
  size_t widest = 0;
  for (;;) {
    size_t sep = v.find(state.LineSeparator);
    std::string_view line = v.substr(0, sep);
    size_t width = 0;
    for (char c : line)
      if (c != kHotkeyMarker) ++width;
    if (width > widest) widest = width;
    if (sep == std::string_view::npos) break;
    v.remove_prefix(sep + 1);
  }
  return static_cast<uint8_t>(widest);
}

namespace {

// Looks ch up in one table and gives the partner of the other, or ch itself.
char Partner(char ch, const ShortString& from, const ShortString& to) {
  size_t p = from.find(ch);
  if (p == ShortString::npos || p >= to.size()) return ch;
  return static_cast<char>(to.at(p));
}

bool InTable(uint16_t code, const ShortString& table) {
  return code < 256 && table.find(static_cast<char>(code)) != ShortString::npos;
}

ShortString MapText(const ShortString& text, char (*f)(char)) {
  ShortString r = text;
  for (size_t i = 0; i < r.size(); ++i) r.set(i, f(static_cast<char>(r.at(i))));
  return r;
}

}  // namespace

char UpCaseChar(char ch) {
  return Partner(ch, state.LowerLetters, state.UpperLetters);
}
char LoCaseChar(char ch) {
  return Partner(ch, state.UpperLetters, state.LowerLetters);
}

bool IsLowerChar(uint16_t code) {
  return InTable(code, state.LowerLetters);
}
bool IsLetterChar(uint16_t code) {
  return InTable(code, state.LowerLetters) || InTable(code, state.UpperLetters);
}

bool IsDigitChar(char ch) {
  return ch >= '0' && ch <= '9';
}

ShortString ToUpperText(const ShortString& text) {
  return MapText(text, UpCaseChar);
}
ShortString ToLowerText(const ShortString& text) {
  return MapText(text, LoCaseChar);
}

ShortString ToTitleText(const ShortString& text) {
  ShortString r = ToLowerText(text);
  bool word_start = true;
  for (size_t i = 0; i < r.size(); ++i) {
    uint8_t c = r.at(i);
    if (word_start && IsLowerChar(c)) {
      r.set(i, UpCaseChar(static_cast<char>(c)));
      word_start = false;
    } else if (c == ' ' && !word_start) {
      word_start = true;
    }
  }
  return r;
}

ShortString ConvertCase(uint8_t mode, const ShortString& text) {
  switch (mode) {
    case 0:
      return ToLowerText(text);
    case 1:
      return ToUpperText(text);
    case 2:
      return ToTitleText(text);
    default:
      return text;
  }
}

char NthDigit(const ShortString& text, uint8_t n) {
  if (n == 0) return 0;
  for (char c : text.view())
    if (IsDigitChar(c) && --n == 0) return c;
  return 0;
}

// ----- Numbers.

ShortString LongToStr(int32_t value) {
  return ShortString(std::to_string(value));
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ReadWholeNumber(const ShortString& text, int32_t& value) {
  std::string_view v = text.view();
  size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  if (i < v.size() && v[i] == '$') {
    if (++i == v.size()) return false;
    uint64_t u = 0;
    for (; i < v.size(); ++i) {
      int d = HexValue(v[i]);
      if (d < 0) return false;
      u = u * 16 + static_cast<uint64_t>(d);
      if (u > 0xFFFFFFFFu) return false;
    }
    uint32_t bits = static_cast<uint32_t>(u);  // the top bit makes it negative ...
    if (negative) bits = 0u - bits;            // ... and the sign applies after that
    value = static_cast<int32_t>(bits);
    return true;
  }
  if (i == v.size()) return false;
  uint64_t magnitude = 0;
  for (; i < v.size(); ++i) {
    if (!IsDigitChar(v[i])) return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(v[i] - '0');
    if (magnitude > 2147483648u) return false;
  }
  if (!negative && magnitude > 2147483647u) return false;
  value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                        : static_cast<int64_t>(magnitude));
  return true;
}

int32_t StrToLong(const ShortString& text) {
  if (text.empty()) return 0;
  int32_t v = 0;
  if (ReadWholeNumber(text, v)) return v;
  state.LastError = kStrToLongError;
  return 0;
}

int16_t StrToInt(const ShortString& text) {
  if (text.empty() || text.view() == "-" || text.view() == "+") return 0;
  int32_t v = 0;
  if (ReadWholeNumber(text, v)) return static_cast<int16_t>(static_cast<uint16_t>(v));
  state.LastError = kStrToIntError;
  return 0;
}

namespace {

size_t SkipDigits(std::string_view v, size_t i) {
  while (i < v.size() && IsDigitChar(v[i])) ++i;
  return i;
}

// Reads the mended real text; false when it is not a real number or too large for a Real.
bool ReadReal(std::string_view v, Real& out) {
  size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  const size_t int_start = i;
  i = SkipDigits(v, i);
  const size_t int_end = i;
  if (int_end == int_start) return false;
  size_t frac_start = i, frac_end = i;
  if (i < v.size() && v[i] == '.') {
    frac_start = ++i;
    i = frac_end = SkipDigits(v, i);
    if (frac_end == frac_start) return false;
  }
  int64_t exponent = 0;
  if (i < v.size() && (v[i] == 'E' || v[i] == 'e')) {
    ++i;
    bool exp_negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) exp_negative = v[i++] == '-';
    size_t exp_start = i;
    for (; i < v.size() && IsDigitChar(v[i]); ++i)
      if (exponent < 100000) exponent = exponent * 10 + (v[i] - '0');
    if (i == exp_start) return false;
    if (exp_negative) exponent = -exponent;
  }
  if (i != v.size()) return false;

  std::string_view number = v.substr(int_start);  // from_chars takes no '+'
  Real r = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), r);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small: the order of magnitude of the first non-zero digit decides.
    int64_t order = 0;
    size_t k = int_start;
    while (k < int_end && v[k] == '0') ++k;
    if (k < int_end) {
      order = static_cast<int64_t>(int_end - k);
    } else {
      k = frac_start;
      while (k < frac_end && v[k] == '0') ++k;
      order = -static_cast<int64_t>(k - frac_start);
    }
    if (order + exponent > 0) return false;
    r = 0;
  } else if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(r)) {
    return false;
  }
  out = negative ? -r : r;
  return true;
}

}  // namespace

Real StrToReal(const ShortString& text) {
  if (text.empty()) return 0;
  std::string s = text.str();
  if (s[0] == '.') s.insert(0, "0");
  if (s.size() >= 2 && s[0] == '-' && s[1] == '.') s.insert(1, "0");
  if (s.back() == '.') s.pop_back();
  Real r = 0;
  if (ReadReal(s, r)) return r;
  state.LastError = kStrToRealError;
  return 0;
}

ShortString RealToStr(Real value, uint8_t decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  const int places = decimals == 255 ? 11 : (decimals > 11 ? 11 : decimals);
  const bool negative = value < 0;  // -0.0 is no negative value

  // The shortest decimal digits that give back the value: the digits the value was typed
  // with, so 2.675 rounds to 2.68 although its binary form lies just below.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t e_pos = sci.find('e');
  std::string digits;  // d0 d1 d2 ...: d0 has the place value 10^exp10
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits.push_back(c);
  int exp10 = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);

  auto digit_at = [&](int place) -> char {  // the digit with place value 10^place
    int idx = exp10 - place;
    return idx >= 0 && idx < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(idx)]
                                                             : '0';
  };
  const int top = exp10 > 0 ? exp10 : 0;
  std::string shown;  // places top down to -places
  for (int p = top; p >= -places; --p) shown.push_back(digit_at(p));
  if (digit_at(-places - 1) >= '5') {
    size_t i = shown.size();
    while (i > 0 && shown[i - 1] == '9') shown[--i] = '0';
    if (i == 0)
      shown.insert(0, "1");
    else
      ++shown[i - 1];
  }

  std::string int_part = shown.substr(0, shown.size() - static_cast<size_t>(places));
  size_t nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
  std::string out = int_part;
  if (places > 0) out += "." + shown.substr(shown.size() - static_cast<size_t>(places));
  if (decimals == 255) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  // Every negative value gets its sign, also one that rounds to zeros (-0.001 gives -0.00).
  if (negative) out.insert(0, "-");
  return ShortString(out);
}

}  // namespace conv
