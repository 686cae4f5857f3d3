// The frame renderer: diffs video memory against what the terminal shows and emits the bytes.
#include "platform/term_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/screen_view.h"
#include "platform/term_cp437.h"

namespace term_output {
namespace {

constexpr int kCols = host::kScreenCols;
constexpr int kRows = host::kScreenRows;

// Gaps up to this many cells may be rewritten instead of jumped over.
constexpr int kMaxOverwriteGap = 8;
// Frames longer than this are wrapped in synchronized output, so they appear at once.
constexpr size_t kSyncThreshold = 1024;

// The VGA palette, in DOS colour order.
constexpr uint8_t kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// DOS numbers blue in bit 0 and red in bit 2; ANSI the other way round.
int AnsiOf(int dos) {
  return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
}

int Luminance(int dos) {
  const uint8_t* c = kVgaRgb[dos & 15];
  return 299 * c[0] + 587 * c[1] + 114 * c[2];
}

Pen PenOfAttr(uint8_t attr, const Settings& settings) {
  Pen p;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  bool blink = (attr & 0x80) != 0;
  if (settings.blink_as_bright && blink) {
    bg |= 8;
    blink = false;
  }
  p.blink = blink;
  if (!settings.mono) {
    p.fg = static_cast<int8_t>(fg);
    p.bg = static_cast<int8_t>(bg);
    return p;
  }
  // A monochrome display, as the PC's mono adapter shows colour attributes: a background
  // brighter than the text is reverse video, a bright text is intense, blue on black underlined.
  p.reverse = Luminance(bg) > Luminance(fg);
  p.bold = (fg & 8) != 0;
  p.underline = (attr & 0x77) == 0x01;
  p.hidden = fg == bg;
  return p;
}

// Pens compare as their bytes: they have no padding.
static_assert(sizeof(Pen) == 7, "a pen is seven one-byte fields");

// The pen of every attribute, by mono and blink_as_bright, the only settings it depends on:
// built before main, so that drawing a cell looks its pen up.
struct PenTables {
  Pen pens[2][2][256];
};

PenTables MakePenTables() {
  PenTables t{};
  for (int mono = 0; mono < 2; ++mono)
    for (int bright = 0; bright < 2; ++bright) {
      Settings s;
      s.mono = mono != 0;
      s.blink_as_bright = bright != 0;
      for (int a = 0; a < 256; ++a) t.pens[mono][bright][a] = PenOfAttr(static_cast<uint8_t>(a), s);
    }
  return t;
}

const PenTables kPens = MakePenTables();

const Pen* PensFor(const Settings& s) {
  return kPens.pens[s.mono ? 1 : 0][s.blink_as_bright ? 1 : 0];
}

// Stand-ins for the control-range symbols on a terminal that takes code page 437 bytes but would
// act on control codes: the arrows and triangles keep their direction, the rest shows as '?'.
char RawControlStandIn(uint8_t ch) {
  switch (ch) {
    case 0:
      return ' ';
    case 16:
    case 26:
      return '>';
    case 17:
    case 27:
      return '<';
    case 24:
    case 30:
      return '^';
    case 25:
    case 31:
      return 'v';
    default:
      return '?';
  }
}

// A frame's bytes as they are put together: written through a pointer into a string that is
// kept longer than they are and grows ahead of each piece, so that a piece costs a compare and
// its stores. Offers what the builders use of std::string.
class Sink {
 public:
  explicit Sink(size_t reserve = 0) : buf_(reserve, '\0') {}
  size_t size() const { return len_; }
  std::string_view view() const { return {buf_.data(), len_}; }
  void clear() { len_ = 0; }
  // Room for n more bytes at the end; Grow(k) then counts k of them in.
  [[gnu::always_inline]] char* Room(size_t n) {
    if (n > buf_.size() - len_) Enlarge(n);
    return buf_.data() + len_;
  }
  void Grow(size_t n) { len_ += n; }
  [[gnu::always_inline]] void push_back(char c) {
    *Room(1) = c;
    ++len_;
  }
  [[gnu::always_inline]] void append(const char* p, size_t n) {
    char* at = Room(n);
    // Short pieces (escape sequences, glyphs) are copied without a call.
    if (n <= 8) {
      for (size_t i = 0; i < n; ++i) at[i] = p[i];
    } else {
      std::memcpy(at, p, n);
    }
    len_ += n;
  }
  Sink& operator+=(char c) {
    push_back(c);
    return *this;
  }
  [[gnu::always_inline]] Sink& operator+=(std::string_view v) {
    append(v.data(), v.size());
    return *this;
  }
  Sink& operator+=(const Sink& o) { return *this += o.view(); }
  std::string Take() {
    buf_.resize(len_);
    return std::move(buf_);
  }

 private:
  [[gnu::noinline]] void Enlarge(size_t n) {
    buf_.resize(std::max(buf_.size() * 2, len_ + n + 64));
  }

  std::string buf_;
  size_t len_ = 0;
};

// A glyph's bytes: up to four.
struct GlyphCode {
  char bytes[4];
  uint8_t size;
  std::string_view view() const { return {bytes, size}; }
};

struct GlyphTables {
  std::array<GlyphCode, 256> utf8, raw;
};

GlyphTables MakeGlyphTables() {
  GlyphTables g{};
  for (int i = 0; i < 256; ++i) {
    GlyphCode& u = g.utf8[static_cast<size_t>(i)];
    u.size = static_cast<uint8_t>(
        term_cp437::EncodeUtf8(term_cp437::ToUnicode(static_cast<uint8_t>(i)), u.bytes));
    bool control = i < 32 || i == 127;
    GlyphCode& r = g.raw[static_cast<size_t>(i)];
    r.bytes[0] = control ? RawControlStandIn(static_cast<uint8_t>(i)) : static_cast<char>(i);
    r.size = 1;
  }
  return g;
}

// Built before main, so that a frame's every glyph is a plain look-up.
const GlyphTables kGlyphs = MakeGlyphTables();

std::string_view GlyphRef(uint8_t ch, const Settings& s) {
  return s.raw_cp437 ? kGlyphs.raw[ch].view() : kGlyphs.utf8[ch].view();
}

// One glyph as the terminal is sent it: its bytes, and whether they are read in the terminal's
// line-drawing set (only with a glyph set of the locale's character set).
struct GlyphBytes {
  std::string_view bytes;
  bool line = false;
  bool operator==(const GlyphBytes&) const = default;
};

[[gnu::always_inline]] inline GlyphBytes GlyphOf(uint8_t ch, const Settings& s) {
  if (const GlyphSet* g = s.glyphs) {
    if (g->line[ch]) return {std::string_view(&g->line[ch], 1), true};
    return {g->text[ch], false};
  }
  return {GlyphRef(ch, s), false};
}

// Appends a glyph, first switching the line-drawing set on or off where the glyph needs the
// other; line is the terminal's state (1 on, 0 off, -1 unknown) and follows the bytes.
[[gnu::always_inline]] inline void AppendGlyph(Sink& out, const GlyphBytes& g, const Settings& s,
                                               int8_t& line) {
  if (s.glyphs && line != (g.line ? 1 : 0)) {
    out += g.line ? s.glyphs->line_on : s.glyphs->line_off;
    line = g.line ? 1 : 0;
  }
  if (g.bytes.size() == 1)
    out.push_back(g.bytes[0]);
  else
    out += g.bytes;
}

// Decimal digits of n (0 or more).
int Digits(int n) {
  int d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

void AppendNumber(Sink& out, int n) {
  char* at = out.Room(12);
  out.Grow(static_cast<size_t>(std::to_chars(at, at + 12, n).ptr - at));
}

// An SGR sequence being put together: its parameters, joined by ';'.
struct SgrParams {
  char text[64];  // two true colours and four switches take at most 50
  size_t size = 0;

  void Separate() {
    if (size) text[size++] = ';';
  }
  void Add(std::string_view p) {
    Separate();
    std::memcpy(text + size, p.data(), p.size());
    size += p.size();
  }
  void AddNumber(int n) {
    Separate();
    size = static_cast<size_t>(std::to_chars(text + size, text + sizeof text, n).ptr - text);
  }
};

// A colour parameter: the 16-colour number base + the ANSI colour, or in true colour
// "lead;2;r;g;b" with the VGA palette's value.
void AddColour(SgrParams& p, int colour, int base, const char* lead, const Settings& s) {
  if (s.truecolour) {
    const uint8_t* c = kVgaRgb[colour];
    p.Add(lead);
    p.AddNumber(2);
    for (int i = 0; i < 3; ++i) p.AddNumber(c[i]);
    return;
  }
  p.AddNumber((colour & 8 ? base + 60 : base) + AnsiOf(colour & 7));
}

// Appends PenChange(from, to, settings) to out.
void AppendPenChange(Sink& out, const Pen* from, const Pen& to, const Settings& settings) {
  const Pen blank;
  const Pen& f = from ? *from : blank;
  SgrParams p;
  if (!from) p.Add("0");
  if (to.fg >= 0 && (!from || f.fg != to.fg)) AddColour(p, to.fg, 30, "38", settings);
  if (to.bg >= 0 && (!from || f.bg != to.bg)) AddColour(p, to.bg, 40, "48", settings);
  if (f.bold != to.bold) p.Add(to.bold ? "1" : "22");
  if (f.underline != to.underline) p.Add(to.underline ? "4" : "24");
  if (f.blink != to.blink) p.Add(to.blink ? "5" : "25");
  if (f.reverse != to.reverse) p.Add(to.reverse ? "7" : "27");
  if (p.size == 0) return;
  out.append("\x1b[", 2);
  out.append(p.text, p.size);
  out += 'm';
}

[[gnu::always_inline]] inline bool CellEq(const host::Cell& a, const host::Cell& b) {
  return a.ch == b.ch && a.attr == b.attr;
}

// Space, 0 and 255 all show as an empty cell.
[[gnu::always_inline]] inline bool IsBlank(uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 255;
}

// What a blank shows in colour: its background (0-15) and 16 when it blinks.
[[gnu::always_inline]] inline int BlankLook(uint8_t attr, const Settings& s) {
  int bg = (attr >> 4) & 7;
  bool blink = (attr & 0x80) != 0;
  if (blink && s.blink_as_bright) return bg | 8;
  return bg | (blink ? 16 : 0);
}

// True when a terminal showing `have` already shows `want`. In colour a blank's foreground is
// invisible, so blanks compare by background and blink only; in mono underline and reverse make
// a blank visible, so cells compare exactly there.
// BlankLook is a function of the attribute's upper four bits alone, one to one.
[[gnu::always_inline]] inline bool LooksSame(const host::Cell& have, const host::Cell& want,
                                             const Settings& s) {
  if (CellEq(have, want)) return true;
  return !s.mono && IsBlank(have.ch) && IsBlank(want.ch) && ((have.attr ^ want.attr) & 0xF0) == 0;
}

// Four cells as one 64-bit word, the first cell in the low 16 bits and each cell's character in
// the low byte of its 16 (as a little-endian host loads them). The masks below pick bytes of
// such a word: the characters, and the attributes' upper four bits (background and blink).
constexpr int kCellsPerWord = 8 / sizeof(host::Cell);
static_assert(kCols % kCellsPerWord == 0, "a row is whole words");
constexpr uint64_t kBytesOf(uint8_t b) {
  return 0x0101010101010101ull * b;
}
constexpr uint64_t kCharBytes = 0x00FF00FF00FF00FFull;
constexpr uint64_t kAttrTops = 0xF000F000F000F000ull;
// The top bit of each character byte: where the flags below are kept.
constexpr uint64_t kCharFlags = kCharBytes & kBytesOf(0x80);

uint64_t WordAt(const host::Cell* c) {
  uint64_t w;
  std::memcpy(&w, c, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// 0x80 in each byte of x that is zero, 0 in the others.
uint64_t ZeroBytes(uint64_t x) {
  return ~(((x & kBytesOf(0x7F)) + kBytesOf(0x7F)) | x | kBytesOf(0x7F));
}

// The flag of each cell whose character is a blank (space, 0, 255).
uint64_t BlankFlags(uint64_t v) {
  return (ZeroBytes(v ^ kBytesOf(' ')) | ZeroBytes(v) | ZeroBytes(~v)) & kCharFlags;
}

// The flag of each of four cells where have does not look like want in colour (LooksSame
// without mono): not the same cell, and not two blanks of one background and blink.
uint64_t PaintFlags(uint64_t have, uint64_t want) {
  const uint64_t d = have ^ want;
  const uint64_t z = ZeroBytes(d);
  const uint64_t same_cell = z & (z >> 8);
  const uint64_t same_look = (ZeroBytes(d & kAttrTops) >> 8) & BlankFlags(have) & BlankFlags(want);
  return ~(same_cell | same_look) & kCharFlags;
}

// The four flags of a word as bits 0-3, one for each cell in order: each flag bit 16k + 7 is
// moved to bit 48 + k by one multiplication, whose other products fall elsewhere.
uint64_t FlagBits(uint64_t flags) {
  return (((flags >> 7) * 0x0001000200040008ull) >> 48) & 0xF;
}

// A set of a row's cells, one bit each.
struct CellMask {
  uint64_t w[2] = {0, 0};
  bool Has(int x) const { return (w[x >> 6] >> (x & 63)) & 1; }
  void Set(int x, bool on) {
    const uint64_t bit = 1ull << (x & 63);
    w[x >> 6] = on ? w[x >> 6] | bit : w[x >> 6] & ~bit;
  }
  bool Empty() const { return (w[0] | w[1]) == 0; }
  // The first cell at or after x in the set; kCols when there is none.
  int Next(int x) const {
    if (x < 64) {
      const uint64_t m = w[0] & (~0ull << x);
      if (m) return std::countr_zero(m);
      x = 64;
    }
    if (x >= kCols) return kCols;
    const uint64_t m = w[1] & (~0ull << (x - 64));
    return m ? 64 + std::countr_zero(m) : kCols;
  }
  // The first cell at or after x that is not in the set; kCols when there is none.
  int NextClear(int x) const {
    CellMask c;
    c.w[0] = ~w[0];
    c.w[1] = ~w[1];
    return c.Next(x);
  }
  // Cells [from, to) (0 <= from <= to <= kCols).
  static CellMask Range(int from, int to) {
    CellMask m;
    auto upto = [](int n) { return n >= 64 ? ~0ull : (1ull << n) - 1; };
    m.w[0] = upto(std::min(to, 64)) & ~upto(std::min(from, 64));
    m.w[1] = upto(std::max(to - 64, 0)) & ~upto(std::max(from - 64, 0));
    return m;
  }
  CellMask operator&(const CellMask& o) const { return {{w[0] & o.w[0], w[1] & o.w[1]}}; }
  CellMask operator|(const CellMask& o) const { return {{w[0] | o.w[0], w[1] | o.w[1]}}; }
  CellMask operator~() const { return {{~w[0], ~w[1]}}; }
  // The last cell in the set (the set is not empty).
  int Last() const { return w[1] ? 127 - std::countl_zero(w[1]) : 63 - std::countl_zero(w[0]); }
  // The last cell before end in the set; -1 when there is none.
  int LastBelow(int end) const {
    if (end > 64) {
      const uint64_t m = w[1] & (~0ull >> (128 - end));
      if (m) return 127 - std::countl_zero(m);
      end = 64;
    }
    if (end <= 0) return -1;
    const uint64_t m = w[0] & (~0ull >> (64 - end));
    return m ? 63 - std::countl_zero(m) : -1;
  }
};

// The cells of a row where have does not look like want in colour, four at a time.
CellMask PaintMask(const host::Cell* have, const host::Cell* want) {
  CellMask m;
  for (int x = 0; x < kCols; x += kCellsPerWord) {
    const uint64_t h = WordAt(have + x), w = WordAt(want + x);
    if (h != w) m.w[x >> 6] |= FlagBits(PaintFlags(h, w)) << (x & 63);
  }
  return m;
}

// Narrows [lo, hi) of a row to the cells from the first to the last that differ at all between
// have and want (lo == hi when none does), comparing four cells at a time.
void DiffSpan(const host::Cell* have, const host::Cell* want, int& lo, int& hi) {
  // The first and the last cell of a word whose bits differ.
  auto cell_of = [](uint64_t bits) { return std::countr_zero(bits) / 16; };
  auto last_of = [](uint64_t bits) { return kCellsPerWord - 1 - std::countl_zero(bits) / 16; };
  int w = 0;
  while (w < kCols && WordAt(have + w) == WordAt(want + w)) w += kCellsPerWord;
  if (w == kCols) {
    lo = hi = kCols;
    return;
  }
  lo = w + cell_of(WordAt(have + w) ^ WordAt(want + w));
  int e = kCols - kCellsPerWord;
  while (WordAt(have + e) == WordAt(want + e)) e -= kCellsPerWord;
  hi = e + last_of(WordAt(have + e) ^ WordAt(want + e)) + 1;
}

// The background an erase may paint the cell with, or -1: erased cells take the pen's background
// (where the terminal has bce) but never blink, so only non-blinking blanks in colour qualify.
// By blink_as_bright and attribute: what an erase leaves a blank of that attribute right in.
struct EraseTables {
  int8_t bg[2][256];
};

EraseTables MakeEraseTables() {
  EraseTables t{};
  for (int bright = 0; bright < 2; ++bright) {
    Settings s;
    s.blink_as_bright = bright != 0;
    for (int a = 0; a < 256; ++a) {
      int look = BlankLook(static_cast<uint8_t>(a), s);
      t.bg[bright][a] = static_cast<int8_t>(look < 16 ? look : -1);
    }
  }
  return t;
}

const EraseTables kErase = MakeEraseTables();

[[gnu::always_inline]] inline int EraseBg(const host::Cell& c, const Settings& s) {
  if (s.mono || !s.bce || !IsBlank(c.ch)) return -1;
  return kErase.bg[s.blink_as_bright ? 1 : 0][c.attr];
}

// A video attribute whose blank shows background bg (0-15) without blinking.
uint8_t BlankAttrOf(int bg, const Settings& s) {
  uint8_t attr = static_cast<uint8_t>(((bg & 7) << 4) | 0x07);
  if ((bg & 8) && s.blink_as_bright) attr |= 0x80;
  return attr;
}

// Bytes of "ESC [ n X" and its kin, the count left out when it is 1.
int CountedBytes(int n) {
  return n == 1 ? 3 : 3 + Digits(n);
}

// Appends "ESC [ n final" with the count left out when it is 1 (ECH, REP, CUF, CUB).
void AppendCounted(Sink& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final;
}

// Bytes of "ESC [ row ; col H" with the defaults of 1 left out.
size_t CupBytes(int row, int col) {
  return 3 + (row > 0 ? static_cast<size_t>(Digits(row + 1)) : 0) +
         (col > 0 ? 1 + static_cast<size_t>(Digits(col + 1)) : 0);
}

// Appends "ESC [ row ; col H" with the defaults of 1 left out.
void AppendCup(Sink& s, int row, int col) {
  s += "\x1b[";
  if (row > 0) AppendNumber(s, row + 1);
  if (col > 0) {
    s += ';';
    AppendNumber(s, col + 1);
  }
  s += 'H';
}

// "ESC [ row ; col H" with the defaults of 1 left out.
std::string Cup(int row, int col) {
  Sink s(16);
  AppendCup(s, row, col);
  return s.Take();
}

// Builds one frame, tracking the terminal's cursor and pen as the bytes would leave them.
struct Builder {
  Shown& shown;
  const host::Cell* cells;  // the first row the terminal shows
  const Settings& settings;
  int rows;         // how many it shows
  const Pen* pens;  // PensFor(settings)
  Sink out;

  Sink scratch;  // an overwrite being weighed (MoveTo)

  void SetPen(const Pen& p) {
    AppendPenChange(out, shown.pen_known ? &shown.pen : nullptr, p, settings);
    shown.pen = p;
    shown.pen_known = true;
  }

  // The pen to draw a cell with after `pen`: its own, but a blank in colour keeps whatever
  // foreground is set, as only its background and blink show.
  Pen PenFor(const host::Cell& c, const Pen& pen, bool known) const {
    Pen p = pens[c.attr];
    if (known && !settings.mono && IsBlank(c.ch)) {
      Pen keep = pen;
      keep.bg = p.bg;
      keep.blink = p.blink;
      return keep;
    }
    return p;
  }

  // Appends the bytes of one cell drawn after pen (known: the pen is on the terminal), and
  // leaves pen as the cell's.
  [[gnu::always_inline]] void Draw(Sink& s, const host::Cell& c, Pen& pen, bool& known,
                                   int8_t& line) const {
    Pen p = PenFor(c, pen, known);
    if (!known || std::memcmp(&p, &pen, sizeof p) != 0)
      AppendPenChange(s, known ? &pen : nullptr, p, settings);
    pen = p;
    known = true;
    const uint8_t ch = p.hidden ? ' ' : c.ch;
    if (settings.glyphs) {
      AppendGlyph(s, GlyphOf(ch, settings), settings, line);
      return;
    }
    // All four bytes of the glyph are stored, its own counted.
    const GlyphCode& g = settings.raw_cp437 ? kGlyphs.raw[ch] : kGlyphs.utf8[ch];
    std::memcpy(s.Room(sizeof g.bytes), g.bytes, sizeof g.bytes);
    s.Grow(g.size);
  }

  // Draws one cell at the terminal's cursor, which must be at (row, col).
  void Put(int row, int col) {
    const host::Cell& c = cells[row * kCols + col];
    Draw(out, c, shown.pen, shown.pen_known, shown.line);
    shown.cells[row * kCols + col] = c;
    // With autowrap off the cursor sticks at the last column, a wider terminal moves on: the
    // column is unknown there (-1), the row is not.
    shown.col = col + 1 < kCols ? col + 1 : -1;
  }

  // After Put(row, col): repeats that cell's bytes over the cells after it that draw exactly
  // alike, up to the last of them that need(c) asks for, when REP is allowed and shorter than
  // writing them. Returns the number of cells repeated (0: none).
  template <typename Need>
  int Repeat(int row, int col, const Need& need) {
    if (!settings.rep) return 0;
    const host::Cell* want = cells + row * kCols;
    const GlyphBytes glyph = GlyphOf(shown.pen.hidden ? ' ' : want[col].ch, settings);
    int last = col;
    for (int c = col + 1; c < kCols; ++c) {
      if (!(PenFor(want[c], shown.pen, true) == shown.pen)) break;
      if (!(GlyphOf(shown.pen.hidden ? ' ' : want[c].ch, settings) == glyph)) break;
      if (need(c)) last = c;
    }
    int n = last - col;
    if (n < 1 ||
        static_cast<size_t>(CountedBytes(n)) >= static_cast<size_t>(n) * glyph.bytes.size())
      return 0;
    AppendCounted(out, n, 'b');
    for (int c = col + 1; c <= last; ++c) shown.cells[row * kCols + c] = want[c];
    shown.col = last + 1 < kCols ? last + 1 : -1;
    return n;
  }

  // Weighs redrawing cells [from, to) of a row, which the terminal already shows, against
  // limit bytes: true with their bytes in scratch and the pen they leave behind when they take
  // fewer, false as soon as they would not.
  bool Overwrite(int row, int from, int to, size_t limit, Pen& pen, bool& pen_known, int8_t& line) {
    scratch.clear();
    for (int c = from; c < to; ++c) {
      Draw(scratch, cells[row * kCols + c], pen, pen_known, line);
      if (scratch.size() >= limit) return false;
    }
    return true;
  }

  // Moves the terminal's cursor to (row, col) the cheapest way: CUP, or on the same row CR,
  // CUF, BS, CUB or rewriting the cells between, or on the next row CR LF and CUF; the first
  // of the shortest, in that order.
  void MoveTo(int row, int col) {
    if (!shown.pos_known || shown.row != row || shown.col != col) MoveFar(row, col);
  }

  // MoveTo where the cursor is elsewhere or unknown.
  void MoveFar(int row, int col) {
    enum class Move { kCup, kCr, kCuf, kBs, kCub, kOverwrite, kCrLf };
    Move move = Move::kCup;
    size_t best = CupBytes(row, col);
    auto consider = [&best, &move](Move m, size_t bytes) {
      if (bytes < best) best = bytes, move = m;
    };
    int gap = 0;
    Pen over_pen = shown.pen;
    bool over_known = shown.pen_known;
    int8_t over_line = shown.line;
    if (shown.pos_known && shown.row == row && shown.col < 0) {
      if (col == 0) consider(Move::kCr, 1);
    } else if (shown.pos_known && shown.row == row) {
      gap = col - shown.col;
      if (col == 0) consider(Move::kCr, 1);
      if (gap >= 1) consider(Move::kCuf, static_cast<size_t>(CountedBytes(gap)));
      if (gap == -1) consider(Move::kBs, 1);
      if (gap < -1) consider(Move::kCub, static_cast<size_t>(CountedBytes(-gap)));
      if (gap > 0 && gap <= kMaxOverwriteGap && shown.valid) {
        bool same = true;
        for (int c = shown.col; c < col && same; ++c)
          same = LooksSame(shown.cells[row * kCols + c], cells[row * kCols + c], settings);
        if (same && Overwrite(row, shown.col, col, best, over_pen, over_known, over_line))
          consider(Move::kOverwrite, scratch.size());
      }
    } else if (shown.pos_known && shown.row + 1 == row && row < rows) {
      // The next row: CR LF, then forward to the column (shorter than CUP on most rows).
      consider(Move::kCrLf, 2 + static_cast<size_t>(col == 0 ? 0 : CountedBytes(col)));
    }
    switch (move) {
      case Move::kCup:
        AppendCup(out, row, col);
        break;
      case Move::kCr:
        out += '\r';
        break;
      case Move::kCuf:
        AppendCounted(out, gap, 'C');
        break;
      case Move::kBs:
        out += '\b';
        break;
      case Move::kCub:
        AppendCounted(out, -gap, 'D');
        break;
      case Move::kOverwrite:
        out += scratch;
        shown.pen = over_pen;
        shown.pen_known = over_known;
        shown.line = over_line;
        break;
      case Move::kCrLf:
        out += "\r\n";
        if (col > 0) AppendCounted(out, col, 'C');
        break;
    }
    shown.row = row;
    shown.col = col;
    shown.pos_known = true;
  }
};

// The rows of the screen that the terminal shows: all 25, or on a terminal of 24 rows a view
// of 24 of them (screen_view's rule).
struct View {
  int top = 0;  // the first row shown, 0-based
  int rows = kRows;
};

View ViewOf(const host::Cell* cells, int term_rows) {
  return View{screen_view::Top(cells, term_rows), screen_view::Rows(term_rows)};
}

bool WantVisible(const Cursor& c, const View& v) {
  return (c.start & 0x20) == 0 && c.col >= 1 && c.col <= kCols && c.row > v.top &&
         c.row <= v.top + v.rows;
}

std::string Notice(Shown& shown, int rows, int cols) {
  std::string out = "\x1b[0m\x1b[?25l\x1b[2J";
  const screen_view::Notice notice = screen_view::NoticeFor(rows, cols);
  for (int i = 0; i < 3 && notice.top + i < rows; ++i) {
    const std::string& t = notice.lines[static_cast<size_t>(i)];
    out += Cup(notice.top + i, screen_view::NoticeColumn(t, cols));
    out += t;
  }
  Forget(shown);
  shown.visible = 0;
  shown.notice_rows = rows;
  shown.notice_cols = cols;
  return out;
}

}  // namespace

bool TooSmall(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return false;
  return rows < kMinRows || cols < kCols;
}

void Forget(Shown& shown) {
  shown.valid = false;
  shown.line = -1;
  shown.notice_rows = shown.notice_cols = 0;
  shown.pos_known = false;
  shown.pen_known = false;
  shown.visible = -1;
  shown.shape = -1;
}

bool Changed(const Shown& shown, const host::Cell* cells, const Cursor& cursor, int term_rows,
             int term_cols) {
  if (TooSmall(term_rows, term_cols))
    return shown.notice_rows != term_rows || shown.notice_cols != term_cols;
  const View view = ViewOf(cells, term_rows);
  if (!shown.valid || shown.top != view.top) return true;
  if (std::memcmp(shown.cells, cells + view.top * kCols,
                  static_cast<size_t>(view.rows) * kCols * sizeof(host::Cell)) != 0) {
    // Settings are not known here: a blank whose colour changed may look the same, but Frame()
    // decides that (and then sends nothing).
    return true;
  }
  bool want = WantVisible(cursor, view);
  if (shown.visible != (want ? 1 : 0)) return true;
  if (!want) return false;
  return !shown.pos_known || shown.row != cursor.row - 1 - view.top ||
         shown.col != cursor.col - 1 ||
         (shown.shape != CursorShapeParam(cursor.start, cursor.end) && shown.shape != 0);
}

namespace {

// The first frame after Forget(): clears the screen and records what the clear leaves. With
// colours on a terminal of exactly 80 x 25 that has bce the clear is made in the commonest
// background of the blanks, so those blanks cost nothing; in mono it is made in the plain pen,
// which draws {' ', 0x07} exactly. Returns false when the cells are unknown after the clear
// (colours without bce, or on a larger terminal, whose rest must keep the terminal's colours).
bool ClearForRepaint(Builder& b, int term_rows, int term_cols) {
  Shown& shown = b.shown;
  const Settings& s = b.settings;
  shown.pos_known = false;
  shown.notice_rows = shown.notice_cols = 0;
  bool fits = (term_rows <= 0 || term_rows == b.rows) && (term_cols <= 0 || term_cols == kCols);
  uint8_t clear_attr = 0x07;
  Pen pen = PenOf(clear_attr, s);
  if (!s.mono) {
    // Without bce a coloured clear would show the terminal's own background anyway.
    if (!fits || !s.bce) {
      b.out += "\x1b[0m\x1b[2J";
      shown.pen_known = false;
      return false;
    }
    int count[16] = {};
    for (int i = 0; i < b.rows * kCols; ++i) {
      int bg = EraseBg(b.cells[i], s);
      if (bg >= 0) ++count[bg];
    }
    int best = 0;
    for (int bg = 1; bg < 16; ++bg)
      if (count[bg] > count[best]) best = bg;
    clear_attr = BlankAttrOf(best, s);
    pen = PenOf(clear_attr, s);
  }
  shown.pen_known = false;
  b.SetPen(pen);
  b.out += "\x1b[2J";
  for (host::Cell& c : shown.cells) c = {' ', clear_attr};
  return true;
}

// Brings one row up to date. An erase (EL to the row end, ECH elsewhere) paints a run of blanks
// of one background where it is cheaper than writing them; the erased cells are recorded as
// video memory has them, which is right as blanks compare by background only. paint, when
// given, has each cell that looks different from what the terminal shows. No cell outside
// [lo, hi) needs painting (the caller has found them equal).
void Row(Builder& b, int row, bool all, bool el_ok, const CellMask* paint = nullptr, int lo = 0,
         int hi = kCols) {
  const Settings& s = b.settings;
  const host::Cell* want = b.cells + row * kCols;
  host::Cell* have = b.shown.cells + row * kCols;
  auto need = [&](int col) {
    return paint ? paint->Has(col) : all || !LooksSame(have[col], want[col], s);
  };
  // Cells that show right already are recorded as video memory has them at the end; until then
  // the terminal shows them as it does either way, which is all the moves look at.
  for (int col = lo; col < hi;) {
    if (!need(col)) {
      col = paint ? paint->Next(col) : col + 1;
      continue;
    }
    int bg = EraseBg(want[col], s);
    if (bg >= 0) {
      int end = col, last = col;
      if (paint) {
        while (end < kCols && EraseBg(want[end], s) == bg) ++end;
        last = paint->LastBelow(end);
      } else {
        for (; end < kCols && EraseBg(want[end], s) == bg; ++end)
          if (need(end)) last = end;
      }
      int n = last - col + 1;
      bool to_end = el_ok && end == kCols;
      size_t erase = to_end ? 3 : s.ech ? static_cast<size_t>(CountedBytes(n)) : SIZE_MAX / 2;
      // Spaces leave the cursor after the run, an erase at its start: a cell to draw right after
      // the run then costs a move.
      if (last + 1 < kCols && need(last + 1)) erase += n == 1 ? 3 : 3 + (n >= 10 ? 2 : 1);
      if (erase < static_cast<size_t>(n)) {
        b.MoveTo(row, col);
        b.SetPen(b.PenFor(want[col], b.shown.pen, b.shown.pen_known));
        if (to_end)
          b.out += "\x1b[K";
        else
          AppendCounted(b.out, n, 'X');
        int upto = to_end ? kCols : last + 1;
        for (int c = col; c < upto; ++c) have[c] = want[c];
        col = upto;
        continue;
      }
    }
    b.MoveTo(row, col);
    b.Put(row, col);
    col += 1 + b.Repeat(row, col, need);
  }
  std::memcpy(have, want, kCols * sizeof(host::Cell));
}

// How many bytes erasing cells [from, end) of a row in one background first would save against
// Row() alone, estimated from the runs of such blanks to paint in the span (colours and the
// cells between priced alike both ways): Row() writes each run as spaces or erases it and moves
// past it; after one erase of the whole span each run is only passed over (spaces or CUF), the
// last one not even that. 0 or less when it would not pay, or when the erase would wipe a cell
// that shows right already. paint has the cells to paint, blanks the cells from `from` on that
// an erase in that background leaves right.
int EraseFirstSaving(const CellMask& paint, const CellMask& blanks, const Settings& s, int from,
                     int end, bool el_ok) {
  const CellMask span = CellMask::Range(from, end);
  if (!(span & ~blanks & ~paint).Empty()) return 0;  // would be wiped
  const bool ech = s.ech;
  int alone = 0, first = el_ok && end == kCols ? 3 : CountedBytes(end - from);
  int runs = 0;
  for (int x = blanks.Next(from); x < end;) {
    const int run_end = std::min(blanks.NextClear(x), end);
    const int n = run_end - x;
    if (paint.Next(x) < run_end) {
      ++runs;
      bool row_end = run_end == kCols;
      int erase = row_end && el_ok ? 3 : ech ? CountedBytes(n) : n;
      alone += std::min(n, erase + (row_end ? 0 : CountedBytes(n)));
      if (paint.Next(run_end) < end) first += std::min(n, CountedBytes(n));
    }
    x = blanks.Next(run_end);
  }
  return runs >= 2 ? alone - first : 0;
}

// Erase-then-paint: erases cells [from, end) of a row in background bg (EL when end is the row
// end and EL may be used, else ECH), then paints what the erase left wrong as Row() does; paint
// says which cells look different before the erase and is updated. The cursor is moved first;
// the caller checks that the terminal has bce and the erase exists.
// blanks has the cells of the span that the erase leaves right.
void EraseThenPaint(Builder& b, int row, int from, int end, int bg, bool el_ok, CellMask& paint,
                    const CellMask& blanks, int lo, int hi) {
  const host::Cell blank{' ', BlankAttrOf(bg, b.settings)};
  b.MoveTo(row, from);
  b.SetPen(b.PenFor(blank, b.shown.pen, b.shown.pen_known));
  if (el_ok && end == kCols)
    b.out += "\x1b[K";
  else
    AppendCounted(b.out, end - from, 'X');
  std::fill_n(b.shown.cells + row * kCols + from, end - from, blank);
  const CellMask span = CellMask::Range(from, end);
  paint = (paint & ~span) | (span & ~blanks);
  // The span wipes no cell that showed right unless it is a blank of bg, which stays right.
  Row(b, row, false, el_ok, &paint, lo, hi);
}

// Brings one row up to date: as Row() paints it, or by erase-then-paint where that saves bytes,
// as when a dialog closes over text: the span from the first blank to paint of one of the two
// backgrounds with the most such blanks, to the row end or to the end of the last run of those
// blanks to paint, whichever saves most. Only where erased cells take the pen's background (bce)
// and the cells shown are known.
void PlanRow(Builder& b, int row, bool all, bool el_ok) {
  const Settings& s = b.settings;
  if (all) {
    Row(b, row, all, el_ok);
    return;
  }
  if (s.mono || !s.bce) {
    int lo = 0, hi = kCols;
    DiffSpan(b.shown.cells + row * kCols, b.cells + row * kCols, lo, hi);
    Row(b, row, all, el_ok, nullptr, lo, hi);
    return;
  }
  const host::Cell* want = b.cells + row * kCols;
  const host::Cell* have = b.shown.cells + row * kCols;
  const CellMask paint = PaintMask(have, want);
  if (paint.Empty()) {
    // Only blanks' foregrounds changed: nothing to send, the row is recorded as it is.
    std::memcpy(b.shown.cells + row * kCols, want, kCols * sizeof(host::Cell));
    return;
  }
  // The cells to paint: from the first to the last one.
  const int lo = paint.Next(0), hi = paint.Last() + 1;
  int count[16] = {}, first[16] = {}, last[16] = {};
  // Cells that show right already are looked at only where a span would wipe them.
  for (int x = lo; x < hi; x = paint.Next(x + 1)) {
    const int bg = EraseBg(want[x], s);
    if (bg < 0) continue;
    if (count[bg]++ == 0) first[bg] = x;
    last[bg] = x;
  }
  int top[2] = {-1, -1};
  for (int bg = 0; bg < 16; ++bg) {
    if (count[bg] < 2) continue;  // one blank: Row() weighs its erase already
    if (top[0] < 0 || count[bg] > count[top[0]]) {
      top[1] = top[0];
      top[0] = bg;
    } else if (top[1] < 0 || count[bg] > count[top[1]]) {
      top[1] = bg;
    }
  }
  int best = 0, from = 0, end = 0, best_bg = -1;
  CellMask best_blanks;
  for (int bg : top) {
    if (bg < 0) continue;
    // The blanks an erase in bg leaves right, from the first one to paint on.
    CellMask blanks;
    for (int x = first[bg]; x < kCols; ++x)
      if (EraseBg(want[x], s) == bg) blanks.Set(x, true);
    const int run_end = blanks.NextClear(last[bg] + 1);
    for (int e : {kCols, run_end}) {
      if (!(e == kCols && el_ok) && !s.ech) continue;
      int saving = EraseFirstSaving(paint, blanks, s, first[bg], e, el_ok);
      if (saving > best)
        best = saving, from = first[bg], end = e, best_bg = bg, best_blanks = blanks;
    }
  }
  CellMask rest = paint;
  if (best_bg < 0)
    Row(b, row, all, el_ok, &rest, lo, hi);
  else
    EraseThenPaint(b, row, from, end, best_bg, el_ok, rest, best_blanks, lo, hi);
}

}  // namespace

std::string Frame(Shown& shown, const host::Cell* cells, const Cursor& cursor,
                  const Settings& settings, int term_rows, int term_cols) {
  if (TooSmall(term_rows, term_cols)) {
    if (shown.notice_rows == term_rows && shown.notice_cols == term_cols) return "";
    return Notice(shown, term_rows, term_cols);
  }
  // The view moving by a row changes every row the terminal shows: it is drawn afresh.
  const View view = ViewOf(cells, term_rows);
  if (shown.top != view.top) {
    Forget(shown);
    shown.top = view.top;
  }
  if (!Changed(shown, cells, cursor, term_rows, term_cols)) return "";
  Builder b{shown,     cells + view.top * kCols, settings,
            view.rows, PensFor(settings),        Sink(kSyncThreshold),
            Sink(64)};
  const bool full = !shown.valid;
  const bool want = WantVisible(cursor, view);
  // Hide the cursor while a whole screen is drawn, and when it is to be hidden anyway.
  if (shown.visible != 0 && (full || !want)) {
    b.out += "\x1b[?25l";
    shown.visible = 0;
  }
  // Cells are known after the clear, unless it had to be made in the terminal's own colours.
  const bool all = full && !ClearForRepaint(b, term_rows, term_cols);
  if (full && !all) shown.valid = true;  // lets the cursor moves rewrite known cells
  // EL erases to the terminal's row end: only where that is the screen's.
  const bool el_ok = term_cols <= 0 || term_cols == kCols;
  for (int row = 0; row < view.rows; ++row) {
    const host::Cell* want_row = b.cells + row * kCols;
    const host::Cell* have_row = shown.cells + row * kCols;
    if (!all && std::memcmp(want_row, have_row, kCols * sizeof(host::Cell)) == 0) continue;
    PlanRow(b, row, all, el_ok);
  }
  shown.valid = true;
  if (want) {
    b.MoveTo(cursor.row - 1 - view.top, cursor.col - 1);
    int shape = CursorShapeParam(cursor.start, cursor.end);
    if (!settings.cursor_shape) {
      shown.shape = 0;
    } else if (shown.shape != shape) {
      b.out += "\x1b[";
      AppendNumber(b.out, shape);
      b.out += " q";
      shown.shape = shape;
    }
    if (shown.visible != 1) {
      b.out += "\x1b[?25h";
      shown.visible = 1;
    }
  }
  if (settings.sync_output && b.out.size() > kSyncThreshold)
    return "\x1b[?2026h" + std::string(b.out.view()) + "\x1b[?2026l";
  return b.out.Take();
}

std::string Glyph(uint8_t ch, const Settings& settings) {
  const GlyphBytes g = GlyphOf(ch, settings);
  if (!g.line) return std::string(g.bytes);
  return settings.glyphs->line_on + std::string(g.bytes) + settings.glyphs->line_off;
}

Pen PenOf(uint8_t attr, const Settings& settings) {
  return PensFor(settings)[attr];
}

std::string PenChange(const Pen* from, const Pen& to, const Settings& settings) {
  Sink out(64);
  AppendPenChange(out, from, to, settings);
  return out.Take();
}

int CursorShapeParam(uint8_t start, uint8_t end) {
  int s = start & 0x1F, e = end & 0x1F;
  // A shape that wraps round (end above start) fills most of the cell on the PC: a block.
  if (e < s) return 1;
  return e - s + 1 <= 3 ? 3 : 1;
}

std::string KeepScreenText(const host::Cell* cells, const Settings& settings) {
  auto visible = [&settings](const host::Cell& c) {
    bool blank_char = c.ch == 0 || c.ch == ' ' || c.ch == 255;
    if (!blank_char) return true;
    if (settings.mono) return PenOf(c.attr, settings).reverse;
    return PenOf(c.attr, settings).bg != 0;
  };
  int last_row = -1;
  int row_end[kRows];
  for (int row = 0; row < kRows; ++row) {
    int end = 0;
    for (int col = 0; col < kCols; ++col)
      if (visible(cells[row * kCols + col])) end = col + 1;
    row_end[row] = end;
    if (end > 0) last_row = row;
  }
  Sink out(256);
  int8_t line = -1;
  for (int row = 0; row <= last_row; ++row) {
    Pen pen;
    bool known = false;
    for (int col = 0; col < row_end[row]; ++col) {
      const host::Cell& c = cells[row * kCols + col];
      Pen p = PenOf(c.attr, settings);
      AppendPenChange(out, known ? &pen : nullptr, p, settings);
      pen = p;
      known = true;
      AppendGlyph(out, GlyphOf(p.hidden ? ' ' : c.ch, settings), settings, line);
    }
    // The shell's text follows in the normal character set.
    if (line == 1) {
      out += settings.glyphs->line_off;
      line = 0;
    }
    // Reset before the line end, so that a scrolling terminal fills no new line with colour.
    if (known) out += "\x1b[0m";
    out += "\r\n";
  }
  return out.Take();
}

}  // namespace term_output
