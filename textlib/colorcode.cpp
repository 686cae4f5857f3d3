// The colour-code writer: expands backtick codes, obeys tilde commands, writes to the console.
#include "textlib/colorcode.h"

#include <algorithm>
#include <string_view>

#include "platform/console.h"
#include "textlib/helpers.h"

namespace textlib {

State state;

void Start() {
  state = State();
}

namespace {

// The command a backtick code becomes, or nullptr for codes without one.
const char* CommandForCode(char code) {
  switch (code) {
    case '1':
      return "~C01";
    case '2':
      return "~C02";
    case '3':
      return "~C03";
    case '4':
      return "~C04";
    case '5':
      return "~C05";
    case '6':
      return "~C06";
    case '7':
      return "~C07";
    case '8':
      return "~C08";
    case '9':
      return "~C09";
    case '0':
      return "~C0A";
    case '!':
      return "~C0B";
    case '@':
      return "~C0C";
    case '#':
      return "~C0D";
    case '$':
      return "~C0E";
    case '%':
      return "~C0F";
    default:
      return nullptr;
  }
}

// The backtick code that v begins with: how many characters it takes, and in cmd the command it
// becomes (nullptr for none). A last backtick is dropped; 'B' codes vanish whole; any other
// backtick goes alone and its character is read afresh.
size_t BacktickCode(std::string_view v, const char*& cmd) {
  cmd = nullptr;
  if (v.size() < 2) return v.size();
  const char code = UpperAscii(v[1]);
  cmd = CommandForCode(code);
  return cmd || code == 'B' ? 2 : 1;
}

// Characters a tilde command takes, tilde included, by its (upper-cased) letter; 1 means the
// tilde alone is dropped and the next character is text.
size_t CommandLength(char letter) {
  switch (letter) {
    case 'B':
    case 'F':
      return 3;
    case 'C':
    case 'X':
    case 'Y':
      return 4;
    case 'W':
    case 'Z':
      return 2;
    default:
      return 1;
  }
}

// Carries out one complete command; cmd points at its tilde.
void Obey(std::string_view cmd) {
  switch (UpperAscii(cmd[1])) {
    case 'B':
      console::TextBackground(HexDigitValue(cmd[2]) & 0x07);
      break;
    case 'F':
      console::TextColor(HexDigitValue(cmd[2]));
      break;  // blink off
    case 'C':
      SetColorPair(cmd[2], cmd[3]);
      break;
    case 'W':
      console::ClrScr();
      break;
    case 'X':
      console::GotoXY(ParseLeadingInteger(cmd.substr(2, 2)), console::WhereY());
      break;
    case 'Y':
      console::GotoXY(console::WhereX(), ParseLeadingInteger(cmd.substr(2, 2)));
      break;
    case 'Z':
      console::ClrEol();
      break;
    default:
      break;
  }
}

// The visible part of a text whose backtick codes are already expanded: each tilde command
// left out (a command cut short takes the rest; a tilde before another character goes alone).
ShortString StripExpanded(const ShortString& s) {
  std::string_view v = s.view();
  ShortString out;
  size_t i = 0;
  while (i < v.size()) {
    size_t t = v.find('~', i);
    if (t == std::string_view::npos) t = v.size();
    out.append(v.substr(i, t - i));
    if (t == v.size()) break;
    i = t + (t + 1 < v.size() ? CommandLength(UpperAscii(v[t + 1])) : 1);
  }
  return out;
}

}  // namespace

uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

void SetColorPair(char background_digit, char foreground_digit) {
  uint8_t b = HexDigitValue(background_digit);
  uint8_t f = HexDigitValue(foreground_digit);
  bool blink = b > 7;
  if (blink) b = static_cast<uint8_t>(b - 8);
  console::TextColor(static_cast<uint8_t>(f | (blink ? 0x80 : 0x00)));
  console::TextBackground(b);
}

// One pass, no heap: the text is read left to right; out holds what is done, rest what is not.
// A command grows the text by two, and whatever would pass 255 characters is lost at the end,
// so the unread rest shrinks to what still fits.
ShortString ExpandBacktickCodes(const ShortString& text) {
  std::string_view rest = text.view();
  ShortString out;
  for (;;) {
    size_t p = rest.find('`');
    if (p == std::string_view::npos) {
      out.append(rest);
      return out;
    }
    out.append(rest.substr(0, p));
    const char* cmd;
    rest.remove_prefix(p + BacktickCode(rest.substr(p), cmd));
    if (cmd) {
      out.append(cmd);
      size_t room = ShortString::kMax - out.size();
      if (rest.size() > room) rest = rest.substr(0, room);
    }
  }
}

namespace {

// RenderCodedText for a text whose backtick codes are already expanded. A command cut short by
// the end of the text (say "~C0" or "~X5" as the last characters of a damaged name) does
// nothing and consumes the rest: its value would only be a guess. A tilde before a character
// outside the table is dropped alone and that character is read afresh, so "~~W" still clears
// the screen, just as StripCodes counts it.
ShortString RenderExpanded(const ShortString& s) {
  if (s.find('~') == ShortString::npos) return s;
  std::string_view v = s.view();
  size_t i = 0;
  while (i < v.size()) {
    size_t t = v.find('~', i);
    if (t == std::string_view::npos) t = v.size();
    if (t > i) console::Write(v.substr(i, t - i));  // a run of plain characters
    i = t;
    if (i + 1 >= v.size()) break;  // no command, or a last tilde, which is dropped
    size_t len = CommandLength(UpperAscii(v[i + 1]));
    if (i + len > v.size()) break;        // cut short: consumes the rest
    if (len > 1) Obey(v.substr(i, len));  // a length of 1 drops the tilde alone
    i += len;
  }
  return ShortString();
}

}  // namespace

ShortString RenderCodedText(const ShortString& text) {
  return RenderExpanded(state.TranslateBackticks ? ExpandBacktickCodes(text) : text);
}

namespace {

// WriteText for a text without tildes whose expansion cannot pass 255 characters (two more for
// each backtick at most), with translation on: the expansion's only commands are its colours,
// so each backtick code is carried out where it stands, without the expanded copy; the
// characters between colour changes go out as one run, as the expansion would join them.
void WriteColoured(std::string_view v) {
  char run[ShortString::kMax];
  size_t n = 0;
  auto flush = [&] {
    if (n) console::Write(std::string_view(run, n));
    n = 0;
  };
  for (size_t i = 0; i < v.size();) {
    if (v[i] != '`') {
      run[n++] = v[i++];
      continue;
    }
    const char* cmd;
    i += BacktickCode(v.substr(i), cmd);
    if (cmd) {
      flush();
      Obey(cmd);
    }
  }
  flush();
}

}  // namespace

void WriteText(const ShortString& text) {
  std::string_view v = text.view();
  if (state.TranslateBackticks && v.find('~') == std::string_view::npos &&
      v.size() + 2 * static_cast<size_t>(std::count(v.begin(), v.end(), '`')) <=
          ShortString::kMax) {
    WriteColoured(v);
    return;
  }
  console::Write(RenderCodedText(text).view());
}

void WriteLine(const ShortString& text) {
  WriteText(text);
  console::WriteLn();
}

void WriteCentered(const ShortString& text) {
  // Expanded once for both the measure and the writing.
  ShortString s = state.TranslateBackticks ? ExpandBacktickCodes(text) : text;
  int col = 40 - static_cast<int>(StripExpanded(s).size() / 2);
  if (col >= 1) MoveTo(static_cast<uint8_t>(col), console::WhereY());
  console::Write(RenderExpanded(s).view());
  console::WriteLn();
}

void WriteAt(uint8_t col, uint8_t row, const ShortString& text) {
  MoveTo(col, row);
  WriteText(text);
}

void MoveTo(uint8_t col, uint8_t row) {
  console::GotoXY(col, row);
}

ShortString StripCodes(const ShortString& text) {
  return StripExpanded(state.TranslateBackticks ? ExpandBacktickCodes(text) : text);
}

}  // namespace textlib
