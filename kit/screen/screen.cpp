// Screen layer: target state, clipped direct writers, pages and the cursor of every target.
#include "kit/screen/screen.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "kit/base/conv.h"
#include "kit/base/misc.h"
#include "kit/input/input.h"
#include "kit/screen/display.h"
#include "platform/console.h"

namespace screen {

State state;

namespace {

using input::PointerOff;

// A page record with the heap buffer it owns (none for page 0) and the bytes booked for both.
struct PageSlot {
  Page rec;
  std::vector<host::Cell> buffer;
  int32_t booked = 0;
};

std::array<std::unique_ptr<PageSlot>, kPageCount> pages;

// The start line's cursor-off bit: a shape with it set shows no cursor.
constexpr uint8_t kCursorOff = 0x20;

// The window layer's hooks (SetWindowHooks).
struct Links {
  std::function<void()> recompose;
  std::function<void()> refresh;
  std::function<bool()> windowsOpen;
};
Links links;

void SetError(int16_t code) {
  state.LastError = code;
}

Page* PageOf(uint8_t n) {
  return n < kPageCount && pages[n] ? &pages[n]->rec : nullptr;
}

bool TargetIsScreen() {
  return state.Kind == TargetKind::Page && state.Target && state.Target == PageOf(0);
}

// The whole buffer of the target, in buffer coordinates.
Area BufferArea(const Surface& t) {
  return {1, 1, t.Width, t.Height};
}

// The target's view: the record's, or the whole screen for the background.
Area ViewArea(const Surface& t) {
  if (state.WholeScreenView)
    return {1, 1, std::min(display::state.ScreenCols, t.Width),
            std::min(display::state.ScreenRows, t.Height)};
  return {t.ViewLeft, t.ViewTop, t.ViewRight, t.ViewBottom};
}

// The area writes clip to; false when it is not a proper rectangle inside the buffer.
bool WriteArea(Area& a) {
  a = TargetArea();
  if (a.Width() <= 0) return false;
  const Surface& t = *state.Target;
  return a.Left >= 1 && a.Top >= 1 && a.Right <= t.Width && a.Bottom <= t.Height &&
         a.Bottom >= a.Top;
}

host::Cell& CellAt(int col, int row) {
  return state.Target->Cells[(row - 1) * state.Target->Width + (col - 1)];
}

bool InBuffer(int col, int row) {
  const Surface* t = state.Target;
  return t && t->Cells && col >= 1 && row >= 1 && col <= t->Width && row <= t->Height;
}

// Moves the area's rows up by one; the last row keeps its attributes and loses its characters.
void ScrollArea(const Area& a) {
  for (int row = a.Top; row < a.Bottom; ++row)
    std::copy_n(&CellAt(a.Left, row + 1), a.Width(), &CellAt(a.Left, row));
  for (int col = a.Left; col <= a.Right; ++col) CellAt(col, a.Bottom).ch = ' ';
}

// The writer behind FastWrite and FastWriteChars; x and y are at least 1 here.
void WriteText(uint8_t x, uint8_t y, uint8_t attr, std::string_view text, bool withAttr) {
  Area a;
  if (!WriteArea(a)) return;
  const int w = a.Width(), h = a.Height();
  if (x > w || y > h || text.empty()) return;
  if (text.size() > ShortString::kMax) text = text.substr(0, ShortString::kMax);

  bool onScreen = TargetIsScreen();
  int right = std::min<int>(x + static_cast<int>(text.size()), 255);
  PointerOff pointer(onScreen && input::MouseShown() &&
                     input::MouseInRect(x, y, static_cast<uint8_t>(right), y));

  auto put = [&](int col, int row, uint8_t ch) {
    host::Cell& c = CellAt(a.Left + col - 1, a.Top + row - 1);
    c.ch = ch;
    if (withAttr) c.attr = attr;
  };

  int col = x, row = y;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && col <= w) {
    uint8_t ch = static_cast<uint8_t>(text[i]);
    if (ch == 13 || ch == 10) {
      // CR LF and LF CR are one break; CR CR or LF LF are two.
      size_t next = i + 1;
      if (next < n && (text[next] == 13 || text[next] == 10) &&
          static_cast<uint8_t>(text[next]) != ch)
        ++next;
      for (; col <= w; ++col) put(col, row, ' ');
      i = next;
      if (i >= n) break;  // a break that ends the text does not scroll
      if (row == h)
        ScrollArea(a);
      else
        ++row;
      col = 1;
      continue;
    }
    put(col, row, ch);
    ++col;
    ++i;
  }
}

// The column a centred text of len characters starts at.
uint8_t CentreColumn(size_t len) {
  if (!state.Target) return 1;
  const int across = TargetArea().Width();
  const int viewRight = ViewArea(*state.Target).Right;
  int x = (across - static_cast<int>(len)) / 2 + 1;
  if (static_cast<int>(len) > across || x < 1 || x > viewRight) x = 1;
  return static_cast<uint8_t>(x);
}

// Sets the hardware cursor's shape; (0, 0) is the hidden cursor.
void HardwareShape(uint8_t start, uint8_t end) {
  if (start == 0 && end == 0)
    host::SetCursorShape(kCursorOff, 0);
  else
    host::SetCursorShape(start, end);
}

// The screen cell of a window position; false when it is off the screen.
bool WindowScreenCell(const WindowTarget& w, uint8_t x, uint8_t y, int& col, int& row) {
  col = x - 1 + w.Left;
  row = y - 1 + w.Top;
  if (!w.Absolute) {
    col += w.ViewLeft - 1;
    row += w.ViewTop - 1;
  }
  return col >= 1 && col <= display::state.ScreenCols && row >= 1 &&
         row <= display::state.ScreenRows;
}

void DropPage(uint8_t n) {
  if (!pages[n]) return;
  const bool wasTarget = state.Kind == TargetKind::Page && state.Target == &pages[n]->rec;
  misc::Release(pages[n]->booked);
  pages[n].reset();
  if (state.CurrentPage == n) state.CurrentPage = 0;
  if (wasTarget) SelectPage(0);
}

// Makes page n exist with cols x rows cells (page 0: record only). Records 1001 when not even
// the record fits and 1002 when the cells do not; the page is absent then.
bool AllocatePage(uint8_t n, uint8_t cols, uint8_t rows) {
  const int32_t cells = static_cast<int32_t>(cols) * rows;
  if (pages[n] && static_cast<int32_t>(pages[n]->rec.Width) * pages[n]->rec.Height != cells)
    DropPage(n);
  if (pages[n]) return true;
  if (misc::FreeBlock() <= 15 || !misc::Reserve(kPageRecordBytes)) {
    SetError(kErrNoMemory);
    return false;
  }
  const int32_t bytes = n == 0 ? 0 : cells * 2;
  if (misc::FreeBlock() < cells * 2 || !misc::Reserve(bytes)) {
    misc::Release(kPageRecordBytes);
    SetError(kErrPageAlloc);
    return false;
  }
  auto slot = std::make_unique<PageSlot>();
  slot->booked = kPageRecordBytes + bytes;
  slot->rec.Width = cols;
  slot->rec.Height = rows;
  slot->rec.ViewRight = cols;
  slot->rec.ViewBottom = rows;
  if (n != 0) {
    slot->buffer.assign(static_cast<size_t>(cells), host::Cell{' ', 0x07});
    slot->rec.Cells = slot->buffer.data();
  }
  pages[n] = std::move(slot);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle and errors.

ShortString ErrorText(int16_t code) {
  switch (code) {
    case kErrNoMemory:
      return "Insufficient memory to initialize program";
    case kErrPageAlloc:
      return "Virtual page allocation error";
    default:
      return "Internal Fast error";
  }
}

void Start() {
  // Buffers of an earlier run belong to a heap budget the host has reset; they are dropped
  // without booking them back.
  for (auto& p : pages) p.reset();
  state = State();
  InitScreen();
  input::SetWindowOriginHook([](int16_t& dx, int16_t& dy) { TargetOrigin(dx, dy); });
  input::SetRefreshHook([] { RefreshScreen(); });
}

void SetWindowHooks(std::function<void()> recompose, std::function<void()> refresh,
                    std::function<bool()> windowsOpen) {
  links = {std::move(recompose), std::move(refresh), std::move(windowsOpen)};
}

void InitScreen() {
  for (auto& p : pages) {
    if (p) misc::Release(p->booked);
    p.reset();
  }
  state.CurrentPage = 0;
  state.ErrorTextProc = ErrorText;

  const uint8_t rows = display::state.ScreenRows ? display::state.ScreenRows : host::kScreenRows;
  // The visible screen is there whether or not its record could be booked: the failure is
  // recorded, and the kit keeps writing to the screen.
  if (!AllocatePage(0, 80, 25)) pages[0] = std::make_unique<PageSlot>();

  // The text mode itself needs no remembering here: the host restores the terminal at the end.
  Page& p0 = pages[0]->rec;
  p0.Cells = host::VideoCells();
  p0.Width = 80;
  p0.Height = rows;
  SelectPage(0);
  uint8_t x, y, s, e;
  GetCursor(x, y, s, e);
  state.StartCursorStart = s;
  state.StartCursorEnd = e;

  p0.ViewLeft = 1;
  p0.ViewTop = 1;
  p0.ViewRight = 80;
  p0.ViewBottom = rows;
  p0.CursorX = 1;
  p0.CursorY = 1;
  p0.CursorStart = s;
  p0.CursorEnd = e;
  p0.Absolute = false;
}

void ShutdownScreen() {
  // The text-mode switch clears the screen in LightGray on Black with the cursor at home, and
  // puts the console's own colours back to normal as well.
  host::Cell* video = host::VideoCells();
  std::fill_n(video, host::kScreenCells, host::Cell{' ', 0x07});
  console::SetTextAttr(0x07);
  host::SetCursorPos(1, 1);
  HardwareShape(state.StartCursorStart, state.StartCursorEnd);
  host::Flush();
  host::Shutdown();
}

// ---------------------------------------------------------------------------------------------
// Selecting the target.

void SelectPage(uint8_t n) {
  Page* p = PageOf(n);
  if (!p) return;
  state.Target = p;
  state.Kind = TargetKind::Page;
  state.WholeScreenView = false;
  state.CurrentPage = n;
}

void SelectBackground() {
  const bool open = links.windowsOpen ? links.windowsOpen() : PageExists(kBackgroundPage);
  if (!open || !PageExists(kBackgroundPage)) return;
  SelectPage(kBackgroundPage);
  state.WholeScreenView = true;
}

void SelectWindowTarget(WindowTarget* w) {
  if (!w) return;
  state.Target = w;
  state.Kind = TargetKind::Window;
  state.WholeScreenView = false;
}

void ForgetWindowTarget(const WindowTarget* w) {
  if (IsWindowTarget(w)) SelectPage(0);
}

bool IsWindowTarget(const WindowTarget* w) {
  return w && state.Kind == TargetKind::Window && state.Target == w;
}

void SetView(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  Surface* t = state.Target;
  if (!t || x1 < 1 || x1 > x2 || x2 > t->Width || y1 < 1 || y1 > y2 || y2 > t->Height) return;
  t->ViewLeft = x1;
  t->ViewTop = y1;
  t->ViewRight = x2;
  t->ViewBottom = y2;
  state.WholeScreenView = false;
}

void SetAbsolute(bool flag) {
  if (state.Target) state.Target->Absolute = flag;
}

bool SwapAbsolute(bool flag) {
  const bool was = state.Target && state.Target->Absolute;
  SetAbsolute(flag);
  return was;
}

const Page* PageRecord(uint8_t n) {
  return PageOf(n);
}

bool PageExists(uint8_t n) {
  return PageOf(n) != nullptr;
}

Area TargetArea() {
  const Surface* t = state.Target;
  if (!t || !t->Cells) return {};
  return t->Absolute ? BufferArea(*t) : ViewArea(*t);
}

bool TargetLive() {
  if (!state.Target) return false;
  return state.Kind == TargetKind::Window ? state.Target->IsTop : TargetIsScreen();
}

bool TargetOrigin(int16_t& dx, int16_t& dy) {
  dx = dy = 0;
  if (state.Kind != TargetKind::Window || !state.Target) return false;
  const WindowTarget& w = *state.Target;
  dx = static_cast<int16_t>(w.Left - 1);
  dy = static_cast<int16_t>(w.Top - 1);
  if (!w.Absolute) {
    dx = static_cast<int16_t>(dx + w.ViewLeft - 1);
    dy = static_cast<int16_t>(dy + w.ViewTop - 1);
  }
  return true;
}

void RecomposeScreen() {
  if (links.recompose) links.recompose();
}

void RefreshScreen() {
  if (links.refresh) links.refresh();
}

// ---------------------------------------------------------------------------------------------
// Writing and reading cells.

void FastWrite(uint8_t x, uint8_t y, uint8_t attr, std::string_view s) {
  if (x == 0)
    FastCentre(y, attr, s);
  else if (y == 0)
    FastMiddle(x, attr, s);
  else if (attr == KeepAttr)
    WriteText(x, y, attr, s, false);
  else
    WriteText(x, y, attr, s, true);
}

void FastWriteChars(uint8_t x, uint8_t y, std::string_view s) {
  FastWrite(x, y, KeepAttr, s);
}

void FastCentre(uint8_t y, uint8_t attr, std::string_view s) {
  if (s.size() > ShortString::kMax) s = s.substr(0, ShortString::kMax);
  FastWrite(CentreColumn(s.size()), y, attr, s);
}

void FastMiddle(uint8_t x, uint8_t attr, std::string_view s) {
  int y = std::max(TargetArea().Height() / 2, 1);
  FastWrite(x, static_cast<uint8_t>(y), attr, s);
}

void FastRight(uint8_t xRight, uint8_t y, uint8_t attr, std::string_view s) {
  if (s.size() > ShortString::kMax) s = s.substr(0, ShortString::kMax);
  int x = xRight - static_cast<int>(s.size()) + 1;
  if (x >= 1) {
    FastWrite(static_cast<uint8_t>(x), y, attr, s);
  } else {
    s = s.substr(s.size() - xRight);
    if (!s.empty()) FastWrite(1, y, attr, s);
  }
}

void FastHotkey(uint8_t x, uint8_t y, uint8_t hotAttr, uint8_t attr, std::string_view s) {
  if (s.size() > ShortString::kMax) s = s.substr(0, ShortString::kMax);
  int col = x;
  bool hot = false;
  size_t start = 0;
  while (start <= s.size()) {
    size_t marker = s.find(HotkeyMarker, start);
    size_t end = marker == std::string_view::npos ? s.size() : marker;
    std::string_view piece = s.substr(start, end - start);
    // Past column 255 nothing can show; a column that wrapped to 0 would centre instead.
    if (!piece.empty() && col <= 255)
      FastWrite(static_cast<uint8_t>(col), y, hot ? hotAttr : attr, piece);
    col += static_cast<int>(piece.size());
    if (marker == std::string_view::npos) break;
    hot = !hot;
    start = marker + 1;
  }
}

uint8_t HotkeyLength(std::string_view s) {
  return conv::StripChar('A', HotkeyMarker, ShortString(s)).length();
}

void FastHotkeyCentre(uint8_t y, uint8_t hotAttr, uint8_t attr, std::string_view s) {
  FastHotkey(CentreColumn(HotkeyLength(s)), y, hotAttr, attr, s);
}

void FastFill(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t ch) {
  int count = x2 - x1 + 1;
  if (count <= 0 || y2 < y1) return;
  ShortString row =
      conv::Replicate(static_cast<uint8_t>(std::min(count, 255)), static_cast<char>(ch));
  for (int y = y1; y <= y2; ++y) FastWrite(x1, static_cast<uint8_t>(y), attr, row);
}

void FastClear(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  FastFill(x1, y1, x2, y2, attr, ' ');
}

void FastRead(uint8_t x, uint8_t y, uint8_t& attr, uint8_t& ch) {
  const Area a = TargetArea();
  const int col = x + a.Left - 1, row = y + a.Top - 1;
  if (!InBuffer(col, row)) return;
  PointerOff pointer(TargetIsScreen() && state.Target->Absolute && input::MouseInRect(x, y, x, y));
  const host::Cell& c = CellAt(col, row);
  attr = c.attr;
  ch = c.ch;
}

uint8_t FastAttrAt(uint8_t x, uint8_t y) {
  uint8_t attr = 0, ch = 0;
  FastRead(x, y, attr, ch);
  return attr;
}

void GetRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, host::Cell* dest) {
  if (!dest || x2 < x1 || y2 < y1) return;
  PointerOff pointer(true);
  const int w = x2 - x1 + 1;
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col)
      if (InBuffer(col, row)) dest[(row - y1) * w + (col - x1)] = CellAt(col, row);
}

void PutRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const host::Cell* src) {
  if (!src || x2 < x1 || y2 < y1) return;
  PointerOff pointer(true);
  const int w = x2 - x1 + 1;
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col)
      if (InBuffer(col, row)) CellAt(col, row) = src[(row - y1) * w + (col - x1)];
}

// ---------------------------------------------------------------------------------------------
// Pages.

void SaveScreen(uint8_t n) {
  if (n >= kPageCount) return;
  PointerOff pointer(true);
  const Page p0 = pages[0]->rec;
  if (!AllocatePage(n, p0.Width, p0.Height)) return;
  uint8_t x, y, s, e;
  GetCursor(x, y, s, e);
  Page& p = pages[n]->rec;
  p.CursorX = x;
  p.CursorY = y;
  p.CursorStart = s;
  p.CursorEnd = e;
  p.ViewLeft = p0.ViewLeft;
  p.ViewTop = p0.ViewTop;
  p.ViewRight = p0.ViewRight;
  p.ViewBottom = p0.ViewBottom;
  p.Width = display::state.ScreenCols;
  p.Height = display::state.ScreenRows;
  if (n != 0) {
    const size_t count =
        std::min(pages[n]->buffer.size(), static_cast<size_t>(p0.Width) * p0.Height);
    std::copy_n(p0.Cells, count, p.Cells);
  }
}

void RestoreScreen(uint8_t n) {
  if (n == 0 || n >= kPageCount || !pages[n]) return;
  PointerOff pointer(true);
  const Page p = pages[n]->rec;
  Page& p0 = pages[0]->rec;
  const int cols = std::min(p.Width, p0.Width), rows = std::min(p.Height, p0.Height);
  for (int row = 0; row < rows; ++row)
    std::copy_n(p.Cells + row * p.Width, cols, p0.Cells + row * p0.Width);
  SelectPage(0);
  host::SetCursorPos(p.CursorX, p.CursorY);
  HardwareShape(p.CursorStart, p.CursorEnd);
  SetView(p.ViewLeft, p.ViewTop, p.ViewRight, p.ViewBottom);
}

void FreePage(uint8_t n) {
  if (n == 0 || n >= kPageCount) return;
  DropPage(n);
}

void CopyPageRect(uint8_t n, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  if (n == 0 || n >= kPageCount || !pages[n] || x2 < x1 || y2 < y1) return;
  PointerOff pointer(true);
  const Page& p = pages[n]->rec;
  const Page& p0 = pages[0]->rec;
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col)
      if (col <= p.Width && row <= p.Height && col <= p0.Width && row <= p0.Height)
        p0.Cells[(row - 1) * p0.Width + (col - 1)] = p.Cells[(row - 1) * p.Width + (col - 1)];
}

// ---------------------------------------------------------------------------------------------
// Cursor.

void GetCursor(uint8_t& x, uint8_t& y, uint8_t& start, uint8_t& end) {
  if (!state.Target) return;
  if (!TargetIsScreen()) {
    const Surface& t = *state.Target;
    x = t.CursorX;
    y = t.CursorY;
    start = t.CursorStart;
    end = t.CursorEnd;
    return;
  }
  x = host::CursorCol();
  y = host::CursorRow();
  // A hidden cursor reads as (0, 0), which puts it back hidden. The scan lines keep five
  // bits, not four: the 16-line font's block cursor ends on line 16.
  if (host::CursorStart() & kCursorOff) {
    start = 0;
    end = 0;
  } else {
    start = host::CursorStart() & 0x1F;
    end = host::CursorEnd() & 0x1F;
  }
}

void FastGotoXY(uint8_t x, uint8_t y) {
  if (!state.Target) return;
  if (TargetIsScreen()) {
    const Area a = TargetArea();
    host::SetCursorPos(static_cast<uint8_t>(x + a.Left - 1), static_cast<uint8_t>(y + a.Top - 1));
    return;
  }
  Surface& t = *state.Target;
  t.CursorX = x;
  t.CursorY = y;
  if (!t.IsTop) return;
  int col, row;
  if (WindowScreenCell(t, x, y, col, row))
    host::SetCursorPos(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
  else
    host::SetCursorShape(kCursorOff, 0);
}

uint8_t FastWhereX() {
  if (!state.Target) return 1;
  if (!TargetIsScreen()) return state.Target->CursorX;
  return static_cast<uint8_t>(host::CursorCol() - (TargetArea().Left - 1));
}

uint8_t FastWhereY() {
  if (!state.Target) return 1;
  if (!TargetIsScreen()) return state.Target->CursorY;
  return static_cast<uint8_t>(host::CursorRow() - (TargetArea().Top - 1));
}

void SetCursorShape(uint8_t start, uint8_t end) {
  if (!state.Target) return;
  if (TargetIsScreen()) {
    HardwareShape(start, end);
    return;
  }
  Surface& t = *state.Target;
  t.CursorStart = start;
  t.CursorEnd = end;
  int col, row;
  if (t.IsTop && WindowScreenCell(t, t.CursorX, t.CursorY, col, row)) HardwareShape(start, end);
}

uint16_t CursorHeight() {
  const uint8_t type = display::state.AdapterType;
  if (state.CurrentPage == 0) {
    if (type == display::kMda) return 14;
    if (type == display::kCga || type == display::kEgaColour) return 8;
    return 16;  // the font of the 25-row VGA text mode
  }
  return type == display::kMda ? 14 : 8;
}

void BlockCursor() {
  SetCursorShape(0, static_cast<uint8_t>(CursorHeight()));
}

void UnderlineCursor() {
  const uint16_t h = CursorHeight();
  SetCursorShape(static_cast<uint8_t>(h - 3), static_cast<uint8_t>(h - 2));
}

void HideCursor() {
  SetCursorShape(0, 0);
}

}  // namespace screen
