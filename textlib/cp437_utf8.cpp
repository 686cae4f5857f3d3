// The one two-way mapping between code page 437 bytes and Unicode used by every file we write.
#include "textlib/cp437_utf8.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/term_cp437.h"

namespace cp437_utf8 {
namespace {

using Entry = std::pair<char32_t, uint8_t>;

// Code points of the non-ASCII bytes, sorted, for the way back.
const std::array<Entry, 161>& Reverse() {
  static const std::array<Entry, 161> r = [] {
    std::array<Entry, 161> t{};
    size_t n = 0;
    for (int b = 0; b < 256; ++b) {
      if (b >= 0x20 && b < 0x7F) continue;
      t[n++] = {CodePoint(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return r;
}

// Decodes one UTF-8 sequence at text[i] into cp and moves i past it; false for a malformed,
// overlong or surrogate sequence.
bool DecodeOne(std::string_view text, size_t& i, char32_t& cp) {
  uint8_t lead = static_cast<uint8_t>(text[i]);
  size_t extra;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    ++i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, min = 0x80, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, min = 0x800, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, min = 0x10000, cp = lead & 0x07;
  } else {
    return false;
  }
  if (i + extra >= text.size()) return false;  // cut off at the end
  for (size_t k = 1; k <= extra; ++k) {
    uint8_t c = static_cast<uint8_t>(text[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

}  // namespace

// The screen's glyphs, except byte 0: the screen shows it as a blank, a file keeps it as U+0000
// so that every byte value reads back as itself.
char32_t CodePoint(uint8_t byte) {
  return byte == 0 ? 0 : term_cp437::ToUnicode(byte);
}

int16_t ByteOf(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int16_t>(cp);
  const auto& r = Reverse();
  auto it = std::lower_bound(r.begin(), r.end(), Entry{cp, 0});
  if (it != r.end() && it->first == cp) return it->second;
  return -1;
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  char utf8[4];
  for (char c : bytes)
    out.append(utf8, static_cast<size_t>(
                         term_cp437::EncodeUtf8(CodePoint(static_cast<uint8_t>(c)), utf8)));
  return out;
}

bool FromUtf8(std::string_view text, std::string& bytes, size_t& bad_at) {
  std::string out;
  size_t i = 0;
  for (size_t n = 0; i < text.size(); ++n) {
    char32_t cp;
    int16_t b = DecodeOne(text, i, cp) ? ByteOf(cp) : -1;
    if (b < 0) {
      bad_at = n;
      return false;
    }
    out += static_cast<char>(b);
  }
  bytes = std::move(out);
  return true;
}

}  // namespace cp437_utf8
