// Text and file helpers: upper-casing, number texts, key reading, file existence and appending.
#include "textlib/helpers.h"

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/host.h"

namespace textlib {

ShortString UpperCase(const ShortString& text) {
  ShortString out = text;
  for (size_t i = 0; i < out.size(); ++i) out.set(i, UpperAscii(static_cast<char>(out.at(i))));
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

ShortString IntToStr(int32_t value) {
  return ShortString(std::to_string(value));
}

ShortString FormatThousands(int32_t value) {
  ShortString s = IntToStr(value);
  size_t len = s.size();
  ShortString out;
  for (size_t i = 1; i <= len; ++i) {
    out.push_back(static_cast<char>(s.at(i - 1)));
    if ((len - i) % 3 == 0 && i != len) out.push_back(',');
  }
  return out;
}

namespace {

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int32_t ParseLeadingInteger(const ShortString& text) {
  // Reading stops at the first character that cannot continue the number; what was read
  // before it is the result, which is the same as reading that shorter text again.
  size_t i = 0, n = text.size();
  while (i < n && text.at(i) == ' ') ++i;
  bool negative = false;
  if (i < n && (text.at(i) == '+' || text.at(i) == '-')) negative = text.at(i++) == '-';
  int64_t value = 0;
  int digits = 0;
  if (i < n && text.at(i) == '$') {
    ++i;
    for (; i < n && HexValue(text.at(i)) >= 0; ++i, ++digits) {
      value = value * 16 + HexValue(text.at(i));
      if (value > 0xFFFFFFFFll) return 0;  // does not fit 32 bits
    }
    // Hexadecimal texts fill all 32 bits: $FFFFFFFF is -1.
    value = static_cast<int32_t>(static_cast<uint32_t>(value));
  } else {
    for (; i < n && text.at(i) >= '0' && text.at(i) <= '9'; ++i, ++digits) {
      value = value * 10 + (text.at(i) - '0');
      if (value > 2147483648ll) return 0;  // does not fit 32 bits
    }
    if (!negative && value > 2147483647ll) return 0;
  }
  if (digits == 0) return 0;
  if (negative) value = -value;
  return static_cast<int32_t>(value);
}

ShortString RepeatChar(uint8_t count, char ch) {
  char buf[ShortString::kMax];
  std::memset(buf, ch, count);
  return ShortString(std::string_view(buf, count));
}

void BlankLines(uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) console::WriteLn();
}

char ReadKeyInSet(const ShortString& set) {
  for (;;) {
    uint8_t c = console::ReadKey();
    if (c == 0) {
      // An extended key: its scan code is no typed character (Up would read as H and toggle
      // a flag), so both halves are dropped together.
      console::ReadKey();
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    if (set.find(static_cast<char>(c)) != ShortString::npos) return static_cast<char>(c);
  }
}

bool FileExists(const ShortString& name) {
  return dosfile::FileExists(name.view());
}

uint8_t DeleteFile(const ShortString& name) {
  if (!FileExists(name)) return 255;
  return dosfile::Erase(name.view()) == dosfile::kOk ? 0 : 1;
}

ShortString AddTrailingBackslash(const ShortString& text) {
  if (text.empty()) return text;
  uint8_t last = text.at(text.size() - 1);
  if (last == '\\' || last == '/' || last == ':') return text;
  return text + "\\";
}

namespace {

// Ends the program when a file step failed.
void Check(int16_t code, const char* what, const ShortString& file_name) {
  if (code != dosfile::kOk) host::RuntimeError(code, std::string(what) + " " + file_name.str());
}

}  // namespace

void AppendLineToFile(const ShortString& line, const ShortString& file_name, bool delete_first) {
  if (delete_first) DeleteFile(file_name);
  dosfile::TextFile f;
  if (!FileExists(file_name)) {
    Check(dosfile::CreateText(f, file_name.view()), "creating", file_name);
    Check(dosfile::CloseText(f), "closing", file_name);
  }
  dosfile::TextFile g;
  Check(dosfile::OpenTextAppend(g, file_name.view()), "opening", file_name);
  Check(dosfile::WriteLine(g, line.view()), "writing", file_name);
  Check(dosfile::CloseText(g), "closing", file_name);
}

}  // namespace textlib
