// Fuzz target: the colour-code writer on arbitrary texts, against a model of the console.
//
// The input is a script of writer calls (write, line, centred line, write at, move, render,
// switch translation, set the attribute) with arbitrary texts. After every call the screen,
// attribute and cursor must equal what the model of the codes and the console gives, the
// cursor must be on the 80 x 25 screen and the host state around video memory untouched;
// StripCodes must match the model and never be longer than its input.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "tests/fuzz/screen_guard.h"
#include "textlib/colorcode.h"

namespace {

using fuzz_guard::Check;

constexpr int kCols = host::kScreenCols;
constexpr int kRows = host::kScreenRows;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The text library's leading number: blanks, a sign, then $hex or decimal digits; 0 when no
// digit follows or the number does not fit 32 bits.
int64_t LeadingNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int64_t v = 0;
  int digits = 0;
  if (i < s.size() && s[i] == '$') {
    for (++i; i < s.size() && Hex(s[i]) >= 0; ++i, ++digits) v = v * 16 + Hex(s[i]);
    v = static_cast<int32_t>(static_cast<uint32_t>(v));
  } else {
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) v = v * 10 + (s[i] - '0');
  }
  if (digits == 0) return 0;
  return neg ? -v : v;
}

const char* CodeCommand(char code) {
  static const char* const kDigits[] = {"~C0A", "~C01", "~C02", "~C03", "~C04",
                                        "~C05", "~C06", "~C07", "~C08", "~C09"};
  if (code >= '0' && code <= '9') return kDigits[code - '0'];
  switch (code) {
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

// Backtick translation, step by step: the first backtick each time, the text cut at 255.
std::string Expand(std::string s) {
  for (size_t p; (p = s.find('`')) != std::string::npos;) {
    char code = p + 1 < s.size() ? Upper(s[p + 1]) : '\0';
    if (p + 1 >= s.size()) {
      s.erase(p, 1);
    } else if (const char* cmd = CodeCommand(code)) {
      s.replace(p, 2, cmd);
      if (s.size() > 255) s.resize(255);
    } else {
      s.erase(p, code == 'B' ? 2 : 1);
    }
  }
  return s;
}

size_t CommandLength(char letter) {
  switch (Upper(letter)) {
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

std::string Strip(std::string s) {
  for (size_t p; (p = s.find('~')) != std::string::npos;)
    s.erase(p, p + 1 < s.size() ? CommandLength(s[p + 1]) : 1);
  return s;
}

// The console as the writer sees it: cells, attribute and cursor.
struct Console {
  host::Cell cells[kRows][kCols];
  uint8_t attr = 0x07;
  int col = 1, row = 1;

  void Clear() {
    for (auto& r : cells)
      for (auto& c : r) c = {' ', 0x07};
    attr = 0x07;
    col = row = 1;
  }
  void NewLine() {
    if (row >= kRows) {
      for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c < kCols; ++c) cells[r][c] = cells[r + 1][c];
      for (int c = 0; c < kCols; ++c) cells[kRows - 1][c] = {' ', attr};
    } else {
      ++row;
    }
    col = 1;
  }
  void Put(uint8_t ch) {
    cells[row - 1][col - 1] = {ch, attr};
    if (col >= kCols)
      NewLine();
    else
      ++col;
  }
  void Go(int64_t c, int64_t r) {
    if (c >= 1 && c <= kCols && r >= 1 && r <= kRows)
      col = static_cast<int>(c), row = static_cast<int>(r);
  }
  void Foreground(int f, bool blink) {
    attr = static_cast<uint8_t>((attr & 0x70) | (f & 0x0F) | (blink ? 0x80 : 0));
  }
  void Background(int b) { attr = static_cast<uint8_t>((attr & 0x8F) | ((b & 7) << 4)); }

  // Writes a coded text (already translated) by the rules of the tilde commands.
  void Render(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      if (s[i] != '~') {
        Put(static_cast<uint8_t>(s[i++]));
        continue;
      }
      if (i + 1 >= s.size()) return;  // a last tilde is dropped
      size_t len = CommandLength(s[i + 1]);
      if (i + len > s.size()) return;  // cut short: the rest goes
      std::string arg = s.substr(i + 2, len - 2);
      switch (Upper(s[i + 1])) {
        case 'B':
          Background(std::max(Hex(arg[0]), 0));
          break;
        case 'F':
          Foreground(std::max(Hex(arg[0]), 0), false);
          break;
        case 'C': {
          int b = std::max(Hex(arg[0]), 0), f = std::max(Hex(arg[1]), 0);
          Foreground(f, b > 7);
          Background(b > 7 ? b - 8 : b);
          break;
        }
        case 'W':
          for (auto& r : cells)
            for (auto& c : r) c = {' ', attr};
          col = row = 1;
          break;
        case 'X':
          Go(LeadingNumber(arg), row);
          break;
        case 'Y':
          Go(col, LeadingNumber(arg));
          break;
        case 'Z':
          for (int c = col; c <= kCols; ++c) cells[row - 1][c - 1] = {' ', attr};
          break;
        default:
          break;
      }
      i += len;
    }
  }
};

Console model;

void CompareWithModel(const char* after) {
  fuzz_guard::CheckHost(false);
  const host::Cell* v = host::VideoCells();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const host::Cell& got = v[r * kCols + c];
      const host::Cell& want = model.cells[r][c];
      if (got.ch != want.ch || got.attr != want.attr) {
        std::fprintf(stderr, "cell %d,%d is %02x/%02x, model %02x/%02x\n", c + 1, r + 1, got.ch,
                     got.attr, want.ch, want.attr);
        fuzz_guard::Fail(after);
      }
    }
  Check(console::TextAttr() == model.attr, after);
  Check(host::CursorCol() == model.col && host::CursorRow() == model.row, after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  headless::Start();
  console::Start();
  textlib::Start();
  model.Clear();
  bool translate = in.ConsumeBool();
  textlib::state.TranslateBackticks = translate;

  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    uint8_t op = in.ConsumeIntegralInRange<uint8_t>(0, 7);
    if (op == 6) {  // switch the translation
      translate = !translate;
      textlib::state.TranslateBackticks = translate;
      continue;
    }
    if (op == 7) {  // another starting colour
      uint8_t a = in.ConsumeIntegral<uint8_t>();
      console::SetTextAttr(a);
      model.attr = a;
      continue;
    }
    uint8_t col = 0, row = 0;
    if (op == 3 || op == 4) {
      col = in.ConsumeIntegral<uint8_t>();
      row = in.ConsumeIntegral<uint8_t>();
    }
    std::string raw = in.ConsumeRandomLengthString(300);
    ShortString text(raw);
    std::string cut = text.str();
    std::string expanded = translate ? Expand(cut) : cut;

    // The code-free copy: as the model says, and never longer than the text.
    ShortString stripped = textlib::StripCodes(text);
    Check(stripped.size() <= text.size(), "StripCodes longer than its input");
    Check(stripped.view() == Strip(expanded), "StripCodes differs from the model");
    if (translate) Check(textlib::ExpandBacktickCodes(text).view() == expanded, "expansion");

    switch (op) {
      case 0:
        textlib::WriteText(text);
        model.Render(expanded);
        break;
      case 1:
        textlib::WriteLine(text);
        model.Render(expanded);
        model.NewLine();
        break;
      case 2: {
        textlib::WriteCentered(text);
        int c = 40 - static_cast<int>(Strip(expanded).size() / 2);
        if (c >= 1) model.Go(c, model.row);
        model.Render(expanded);
        model.NewLine();
        break;
      }
      case 3:
        textlib::WriteAt(col, row, text);
        model.Go(col, row);
        model.Render(expanded);
        break;
      case 4:
        textlib::MoveTo(col, row);
        model.Go(col, row);
        break;
      case 5: {
        // What is left to write is the whole text when no command is in it, else nothing.
        ShortString rest = textlib::RenderCodedText(text);
        bool plain = expanded.find('~') == std::string::npos;
        Check(rest.view() == (plain ? expanded : std::string()), "RenderCodedText's remainder");
        console::Write(rest.view());
        model.Render(expanded);
        break;
      }
      default:
        break;
    }
    CompareWithModel("screen differs from the model");
  }
  return 0;
}
