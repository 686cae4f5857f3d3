// The colour-code writer: expands backtick codes, obeys tilde commands, writes to the console.
#include "textlib/colorcode.h"

#include "platform/console.h"
#include "textlib/helpers.h"

namespace textlib {

State state;

void Start() {
  state = State();
}

namespace {

char Upper(uint8_t c) {
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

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
  switch (Upper(static_cast<uint8_t>(cmd[1]))) {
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

ShortString ExpandBacktickCodes(const ShortString& text) {
  ShortString s = text;
  // Each pass removes one backtick; the inserted commands hold none.
  for (size_t p = s.find('`'); p != ShortString::npos; p = s.find('`')) {
    if (p + 1 >= s.size()) {
      s.erase(p, 1);
      continue;
    }
    char code = Upper(s.at(p + 1));
    if (const char* cmd = CommandForCode(code)) {
      s.erase(p, 2);
      s.insert(p, cmd);  // what passes 255 characters is lost at the end
    } else if (code == 'B') {
      s.erase(p, 2);
    } else {
      s.erase(p, 1);
    }
  }
  return s;
}

// A command cut short by the end of the text (say "~C0" or "~X5" as the last characters of a
// damaged name) does nothing and consumes the rest: its value would only be a guess. A tilde
// before a character outside the table is dropped alone and that character is read afresh, so
// "~~W" still clears the screen, just as StripCodes counts it.
ShortString RenderCodedText(const ShortString& text) {
  ShortString s = state.TranslateBackticks ? ExpandBacktickCodes(text) : text;
  if (s.find('~') == ShortString::npos) return s;
  std::string_view v = s.view();
  size_t i = 0;
  while (i < v.size()) {
    size_t t = v.find('~', i);
    if (t == std::string_view::npos) t = v.size();
    if (t > i) console::Write(v.substr(i, t - i));  // a run of plain characters
    i = t;
    if (i + 1 >= v.size()) break;  // no command, or a last tilde, which is dropped
    size_t len = CommandLength(Upper(static_cast<uint8_t>(v[i + 1])));
    if (i + len > v.size()) break;        // cut short: consumes the rest
    if (len > 1) Obey(v.substr(i, len));  // a length of 1 drops the tilde alone
    i += len;
  }
  return ShortString();
}

void WriteText(const ShortString& text) {
  console::Write(RenderCodedText(text).view());
}

void WriteLine(const ShortString& text) {
  WriteText(text);
  console::WriteLn();
}

void WriteCentered(const ShortString& text) {
  int col = 40 - static_cast<int>(StripCodes(text).size() / 2);
  if (col >= 1) MoveTo(static_cast<uint8_t>(col), console::WhereY());
  WriteLine(text);
}

void WriteAt(uint8_t col, uint8_t row, const ShortString& text) {
  MoveTo(col, row);
  WriteText(text);
}

void MoveTo(uint8_t col, uint8_t row) {
  console::GotoXY(col, row);
}

ShortString StripCodes(const ShortString& text) {
  ShortString s = state.TranslateBackticks ? ExpandBacktickCodes(text) : text;
  for (size_t p = s.find('~'); p != ShortString::npos; p = s.find('~')) {
    size_t len = p + 1 < s.size() ? CommandLength(Upper(s.at(p + 1))) : 1;
    s.erase(p, len);  // a command cut short takes the rest
  }
  return s;
}

}  // namespace textlib
