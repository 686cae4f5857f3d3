// The one two-way table between code page 437 bytes and Unicode used by every file we write.
#include "textlib/cp437_utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace cp437_utf8 {
namespace {

// Unlike the screen, which shows byte 0 as a blank, a file keeps it as U+0000 so that every
// byte value reads back as itself.
constexpr char32_t kTable[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //   ☺ ☻ ♥ ♦ ♣ ♠ •
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // ► ◄ ↕ ‼ ¶ § ▬ ↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // ↑ ↓ → ← ∟ ↔ ▲ ▼
};

constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // á í ó ú ñ Ñ ª º
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // └ ┴ ┬ ├ ─ ┼ ╞ ╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // α ß Γ π Σ σ µ τ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // Φ Θ Ω δ ∞ φ ε ∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // ° ∙ · √ ⁿ ² ■ nbsp
};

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

// Appends the UTF-8 form of a code point of the table (all below U+10000).
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {  // the table holds nothing above U+FFFF
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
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

char32_t CodePoint(uint8_t byte) {
  if (byte < 0x20) return kTable[byte];
  if (byte == 0x7F) return 0x2302;  // ⌂
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80];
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
  for (char c : bytes) AppendUtf8(CodePoint(static_cast<uint8_t>(c)), out);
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
