// The locale's character set through setlocale and nl_langinfo, its bytes through iconv.
#include "platform/charset.h"

#ifndef _WIN32
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/environment.h"
#include "platform/term_cp437.h"

namespace charset {
namespace {

// A codeset name compared without case and punctuation ("ISO_8859-1" is "ISO88591").
std::string Key(std::string_view name) {
  std::string k;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      k += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

bool IsUtf8OrNone(const std::string& key) {
  return key.empty() || key == "UTF8" || key == "ANSIX341968" || key == "ASCII" ||
         key == "USASCII" || key == "POSIX" || key == "C";
}

bool IsCp437(const std::string& key) {
  return key == "CP437" || key == "IBM437" || key == "437" || key == "CSPC8CODEPAGE437";
}

#ifndef _WIN32
// What one byte of the set converts to: its character, or none, or the first byte of several.
enum class One { kChar, kNone, kLead };

One Convert(iconv_t cd, uint8_t b, char32_t& cp) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state for each byte
  char in[1] = {static_cast<char>(b)};
  unsigned char out[8];
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
    return errno == EINVAL ? One::kLead : One::kNone;
  if (sizeof out - ol != 4) return One::kNone;
  cp = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                             static_cast<uint32_t>(out[3]) << 24);
  return One::kChar;
}
#endif

// The length of the UTF-8 character at s[0] and its code point; 0 when it is not valid there.
size_t DecodeUtf8(std::string_view s, char32_t& cp) {
  auto b = static_cast<uint8_t>(s[0]);
  size_t len;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    auto c = static_cast<uint8_t>(s[i]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

#ifdef _WIN32
// The Windows console host puts the console into UTF-8 both ways, and the command line writes
// UTF-8 to files: no other set is read or written there (code page 437 when asked for).
Charset Named(std::string_view codeset) {
  Charset set;
  const std::string key = Key(codeset);
  if (IsUtf8OrNone(key) || !IsCp437(key)) return set;
  set.name = std::string(codeset);
  set.kind = Kind::kCp437;
  return set;
}

Charset FromLocale() {
  return Charset();
}
#else
Charset Named(std::string_view codeset) {
  Charset set;
  const std::string key = Key(codeset);
  if (IsUtf8OrNone(key)) return set;
  set.name = std::string(codeset);
  if (IsCp437(key)) {
    set.kind = Kind::kCp437;
    return set;
  }
  const std::string name(codeset);
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Charset();
  set.kind = Kind::kSingleByte;
  for (int b = 0x80; b <= 0xFF; ++b) {
    char32_t cp = 0;
    One got = Convert(cd, static_cast<uint8_t>(b), cp);
    if (got == One::kLead) set.kind = Kind::kMultiByte;
    if (got != One::kChar) continue;
    if (cp >= 0x80 && cp <= 0x9F) {
      if (b <= 0x9F) set.c1_controls = true;
      continue;
    }
    if (cp >= 0x20 && cp != 0x7F) set.high[static_cast<size_t>(b - 0x80)] = cp;
  }
  iconv_close(cd);
  if (set.kind == Kind::kMultiByte) set.high.fill(0);
  return set;
}

// The locale name that setlocale(LC_CTYPE, "") takes from the environment: LC_ALL, else
// LC_CTYPE, else LANG, the first one set and not empty; "" when there is none.
std::string EnvironmentLocale() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (std::string v = environment::Text(var); !v.empty()) return v;
  return "";
}

// True when the name alone says that the locale's set is UTF-8 or that there is none (no name,
// C, POSIX, or a codeset part of UTF-8: "en_US.UTF-8", "C.utf8@euro"); a locale not installed
// comes to the same. The locale's data need not be loaded then: its character tables and
// converters cost some 150 KiB of resident memory at start-up.
bool NameSaysUtf8(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX") return true;
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  return Key(codeset.substr(0, codeset.find('@'))) == "UTF8";
}

Charset FromLocale() {
  if (NameSaysUtf8(EnvironmentLocale())) return Charset();
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  std::string codeset;
  if (setlocale(LC_CTYPE, "")) {
    const char* c = nl_langinfo(CODESET);
    codeset = c ? c : "";
  }
  setlocale(LC_CTYPE, saved.c_str());
  return Named(codeset);
}
#endif

Charset Chosen() {
  if (environment::Flag("TOLVANIK_CP437")) {
    Charset set;
    set.kind = Kind::kCp437;
    set.name = "CP437";
    return set;
  }
  return FromLocale();
}

int ByteOf(const Charset& set, char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  if (set.kind != Kind::kSingleByte || cp < 0x80) return -1;
  for (size_t i = 0; i < set.high.size(); ++i)
    if (set.high[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

std::string FromCp437(std::string_view cp437, const Charset& set) {
  std::string out;
  for (char c : cp437) {
    auto b = static_cast<uint8_t>(c);
    switch (set.kind) {
      case Kind::kUtf8: {
        char buf[4];
        out.append(buf, static_cast<size_t>(term_cp437::EncodeUtf8(term_cp437::ToUnicode(b), buf)));
        break;
      }
      case Kind::kCp437:
        out += b < 32 || b == 127 ? term_cp437::LookAlike(b) : c;
        break;
      case Kind::kSingleByte:
      case Kind::kMultiByte: {
        int own = ByteOf(set, term_cp437::ToUnicode(b));
        out += own >= 0 ? static_cast<char>(own) : term_cp437::LookAlike(b);
        break;
      }
    }
  }
  return out;
}

bool ToCp437(std::string_view text, const Charset& set, std::string& cp437, size_t& bad_at) {
  std::string bytes;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++chars) {
    auto b = static_cast<uint8_t>(text[i]);
    int ch = -1;
    size_t used = 1;
    if (b >= 0x20 && b < 0x7F) {
      ch = b;
    } else if (set.kind == Kind::kCp437) {
      ch = b >= 0x80 ? b : -1;
    } else if (set.kind == Kind::kUtf8) {
      char32_t cp;
      used = DecodeUtf8(text.substr(i), cp);
      if (used > 0) ch = term_cp437::FromUnicode(cp);
    } else if (set.kind == Kind::kSingleByte && b >= 0x80) {
      char32_t cp = set.high[b - 0x80];
      if (cp != 0) ch = term_cp437::FromUnicode(cp);
    }
    if (ch < 0) {
      bad_at = chars;
      return false;
    }
    bytes += static_cast<char>(ch);
    i += used;
  }
  cp437 = std::move(bytes);
  return true;
}

}  // namespace charset
