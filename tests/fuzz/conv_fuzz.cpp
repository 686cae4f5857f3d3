// Fuzz target: the kit's number conversions, MergePicture and ScrollView.
//
// The first byte picks a check, the rest is its material:
//  0  a text read by ReadWholeNumber, StrToLong, StrToInt and StrToReal, each against a reader
//     written from the rules (strtod gives the value of a real text);
//  1  a 32-bit number: LongToStr, and reading it back in decimal and in hexadecimal;
//  2  a real (any bit pattern) and a decimals count: RealToStr's form, its distance from the
//     value, and that a shown text reads back to a real that shows the same;
//  3  MergePicture and 4 ScrollView, against their rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/base/conv.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.c_str());
  std::abort();
}

std::string Show(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    char b[8];
    std::snprintf(b, sizeof b, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
    out += b;
  }
  return out + "\"";
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}
int Hex(char c) {
  if (Digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A whole number: blanks, one sign, then $ and hex digits (32 bits, top bit negative, the sign
// after that) or decimal digits in the 32-bit range; nothing after.
bool WholeNumber(std::string_view s, int32_t& value) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  if (i < s.size() && s[i] == '$') {
    std::string_view h = s.substr(i + 1);
    if (h.empty() || h.size() - std::min(h.find_first_not_of('0'), h.size()) > 8) return false;
    uint32_t u = 0;
    for (char c : h) {
      if (Hex(c) < 0) return false;
      u = u * 16 + static_cast<uint32_t>(Hex(c));
    }
    value = static_cast<int32_t>(neg ? 0u - u : u);
    return true;
  }
  std::string_view d = s.substr(i);
  if (d.empty()) return false;
  for (char c : d)
    if (!Digit(c)) return false;
  std::string_view sig = d.substr(std::min(d.find_first_not_of('0'), d.size()));
  if (sig.size() > 10) return false;
  int64_t m = sig.empty() ? 0 : std::stoll(std::string(sig));
  if (neg) m = -m;
  if (m < INT32_MIN || m > INT32_MAX) return false;
  value = static_cast<int32_t>(m);
  return true;
}

// The real text after mending, by its grammar: blanks, sign, digits, optional point and
// digits, optional exponent.
bool RealGrammar(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t d = i;
  while (i < n && Digit(s[i])) ++i;
  if (i == d) return false;
  if (i < n && s[i] == '.') {
    d = ++i;
    while (i < n && Digit(s[i])) ++i;
    if (i == d) return false;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    d = i;
    while (i < n && Digit(s[i])) ++i;
    if (i == d) return false;
  }
  return i == n;
}

constexpr int16_t kSentinel = 777;  // LastError before each call: success must leave it

void CheckText(const std::string& raw) {
  ShortString text(raw);
  std::string s = text.str();

  int32_t want = 0, got = 12345;
  bool reads = WholeNumber(s, want);
  bool got_reads = conv::ReadWholeNumber(text, got);
  if (got_reads != reads || (reads && got != want) || (!reads && got != 12345))
    Fail("ReadWholeNumber", Show(s) + " gives " + std::to_string(got_reads) + "/" +
                                std::to_string(got) + ", expected " + std::to_string(reads) + "/" +
                                std::to_string(want));

  conv::state.LastError = kSentinel;
  int32_t l = conv::StrToLong(text);
  int16_t e = conv::state.LastError;
  if (s.empty() ? (l != 0 || e != kSentinel)
      : reads   ? (l != want || e != kSentinel)
                : (l != 0 || e != conv::kStrToLongError))
    Fail("StrToLong", Show(s) + " gives " + std::to_string(l) + " error " + std::to_string(e));

  conv::state.LastError = kSentinel;
  int16_t n = conv::StrToInt(text);
  e = conv::state.LastError;
  bool zero_ok = s.empty() || s == "-" || s == "+";
  if (zero_ok ? (n != 0 || e != kSentinel)
      : reads ? (n != static_cast<int16_t>(static_cast<uint16_t>(want)) || e != kSentinel)
              : (n != 0 || e != conv::kStrToIntError))
    Fail("StrToInt", Show(s) + " gives " + std::to_string(n) + " error " + std::to_string(e));

  conv::state.LastError = kSentinel;
  conv::Real r = conv::StrToReal(text);
  e = conv::state.LastError;
  if (s.empty()) {
    if (r != 0 || e != kSentinel) Fail("StrToReal of the empty text", "");
    return;
  }
  std::string m = s;
  if (m[0] == '.') m.insert(0, "0");
  if (m.size() >= 2 && m[0] == '-' && m[1] == '.') m.insert(1, "0");
  if (m.back() == '.') m.pop_back();
  bool real_reads = RealGrammar(m);
  double v = real_reads ? std::strtod(m.c_str(), nullptr) : 0;
  if (std::isinf(v)) real_reads = false;  // too large for a Real
  char buf[160];
  std::snprintf(buf, sizeof buf, " gives %.17g error %d, expected %.17g%s", r, e, v,
                real_reads ? "" : " with an error");
  if (!real_reads) {
    if (r != 0 || e != conv::kStrToRealError) Fail("StrToReal", Show(s) + buf);
  } else if (e != kSentinel || !(r == v || (std::fabs(v) < DBL_MIN && r == 0))) {
    Fail("StrToReal", Show(s) + buf);
  }
}

void CheckLong(int32_t v) {
  ShortString t = conv::LongToStr(v);
  if (t.view() != std::to_string(v)) Fail("LongToStr", std::to_string(v) + " gives " + Show(t));
  conv::state.LastError = kSentinel;
  if (conv::StrToLong(t) != v || conv::StrToInt(t) != static_cast<int16_t>(v) ||
      conv::state.LastError != kSentinel)
    Fail("decimal text does not read back", Show(t));
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%" PRIX32, static_cast<uint32_t>(v));
  if (conv::StrToLong(hex) != v) Fail("hexadecimal text does not read back", hex);
  std::snprintf(hex, sizeof hex, "-$%" PRIx32, static_cast<uint32_t>(v));
  if (conv::StrToLong(hex) != static_cast<int32_t>(0u - static_cast<uint32_t>(v)))
    Fail("negated hexadecimal text", hex);
}

void CheckReal(double x, uint8_t decimals) {
  ShortString t = conv::RealToStr(x, decimals);
  std::string s = t.str();
  char buf[200];
  std::snprintf(buf, sizeof buf, "RealToStr(%.17g, %u) = ", x, decimals);
  std::string what = buf + Show(s);
  if (std::isnan(x)) {
    if (s != "NAN") Fail("NaN", what);
    return;
  }
  if (std::isinf(x)) {
    if (s != (x > 0 ? "INF" : "-INF")) Fail("infinity", what);
    return;
  }
  if (s.size() >= 255) return;  // cut at the text's capacity: nothing more to compare
  const int places = decimals == 255 ? 11 : std::min<int>(decimals, 11);
  // Form: [-]digits[.digits], no leading zero but a single one, the decimals given.
  size_t i = s[0] == '-' ? 1 : 0;
  size_t point = s.find('.');
  std::string int_part = s.substr(i, point == std::string::npos ? std::string::npos : point - i);
  std::string frac = point == std::string::npos ? "" : s.substr(point + 1);
  bool digits_only = !int_part.empty() &&
                     int_part.find_first_not_of("0123456789") == std::string::npos &&
                     frac.find_first_not_of("0123456789") == std::string::npos;
  if (!digits_only || (int_part.size() > 1 && int_part[0] == '0')) Fail("form", what);
  if (decimals == 255) {
    if (point != std::string::npos && (frac.empty() || frac.back() == '0'))
      Fail("trailing zeros", what);
    if (frac.size() > 11) Fail("more than 11 decimals", what);
  } else if (static_cast<int>(frac.size()) != places ||
             (places == 0) != (point == std::string::npos)) {
    Fail("number of decimals", what);
  }
  if ((s[0] == '-') != (x < 0)) Fail("sign", what);

  // The text reads back, within half a unit of the last place shown (and the value's own
  // rounding); a text of at most 15 digits shows again as itself.
  conv::state.LastError = kSentinel;
  double y = conv::StrToReal(t);
  if (conv::state.LastError != kSentinel) Fail("the shown text does not read", what);
  double tolerance = 0.5 * std::pow(10.0, -places) * (1 + 1e-9) + 4 * std::fabs(x) * DBL_EPSILON;
  if (!(std::fabs(y - x) <= tolerance)) Fail("rounded too far", what);
  size_t significant = 0;
  bool started = false;
  for (char c : s) {
    if (c >= '1' && c <= '9') started = true;
    if (started && Digit(c)) ++significant;
  }
  // A negative value shown as zeros ("-0.0") reads back as negative zero, which is no negative
  // value and so shows without its sign.
  const bool negative_zeros = s[0] == '-' && significant == 0;
  if (significant <= 15 && !negative_zeros && conv::RealToStr(y, decimals).view() != s)
    Fail("shown text reads back to another text",
         what + " -> " + Show(conv::RealToStr(y, decimals)));
}

bool Placeholder(char c) {
  return c == '!' || c == '#' || c == '*' || c == '@';
}

void CheckMerge(const ShortString& text, const ShortString& picture, char fill, bool rtl) {
  ShortString got = conv::MergePicture(text, picture, fill, rtl);
  std::string want;
  if (picture.empty()) {
    want = text.str();
  } else {
    want = picture.str();
    std::string t = text.str();
    size_t holes = 0;
    for (char c : want) holes += Placeholder(c);
    size_t k = 0;  // placeholders met so far, from the left
    for (char& c : want) {
      if (!Placeholder(c)) continue;
      if (!rtl) {
        c = k < t.size() ? t[k] : fill;
      } else {
        // The j-th placeholder from the right shows the j-th character from the end.
        size_t j = holes - 1 - k;
        c = j < t.size() ? t[t.size() - 1 - j] : fill;
      }
      ++k;
    }
  }
  if (got.view() != want)
    Fail("MergePicture", Show(text) + " in " + Show(picture) + (rtl ? " right to left" : "") +
                             " gives " + Show(got) + ", expected " + Show(want));
}

void CheckScroll(const ShortString& text, uint8_t first, uint8_t width, char fill) {
  ShortString got = conv::ScrollView(text, first, width, fill);
  std::string t = text.str();
  size_t skip = first > 1 ? first - 1u : 0u;
  std::string want = skip < t.size() ? t.substr(skip) : "";
  want.resize(width, fill);
  if (got.view() != want)
    Fail("ScrollView", Show(text) + " from " + std::to_string(first) + " width " +
                           std::to_string(width) + " gives " + Show(got));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  conv::Start();
  FuzzedDataProvider in(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      CheckText(in.ConsumeRemainingBytesAsString());
      break;
    case 1:
      CheckLong(in.ConsumeIntegral<int32_t>());
      break;
    case 2: {
      uint8_t decimals = in.ConsumeIntegral<uint8_t>();
      uint64_t bits = in.ConsumeIntegral<uint64_t>();
      double x;
      std::memcpy(&x, &bits, sizeof x);
      CheckReal(x, decimals);
      // A value typed as text, the way a field gets one.
      std::string typed = in.ConsumeRemainingBytesAsString();
      conv::Real r = conv::StrToReal(ShortString(typed));
      CheckReal(r, decimals);
      break;
    }
    case 3: {
      char fill = in.ConsumeIntegral<char>();
      bool rtl = in.ConsumeBool();
      ShortString picture(in.ConsumeRandomLengthString(300));
      CheckMerge(ShortString(in.ConsumeRemainingBytesAsString()), picture, fill, rtl);
      break;
    }
    default: {
      uint8_t first = in.ConsumeIntegral<uint8_t>();
      uint8_t width = in.ConsumeIntegral<uint8_t>();
      char fill = in.ConsumeIntegral<char>();
      CheckScroll(ShortString(in.ConsumeRemainingBytesAsString()), first, width, fill);
      break;
    }
  }
  return 0;
}
