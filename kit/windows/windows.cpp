// Window stack: records, frames and decorations, and the composition of the stack onto the screen.
#include "kit/windows/windows.h"

#include <algorithm>
#include <string>

#include "kit/base/conv.h"
#include "kit/base/misc.h"
#include "kit/screen/attr.h"
#include "kit/screen/display.h"
#include "kit/screen/scheme.h"

namespace windows {

// Keeps a stack of windows, draws each window's frame into that window's own cell buffer, and
// layers the buffers over a saved background before copying the result to video memory. A window
// is created, then shown (which draws it the first time), and reaches the screen through a
// recompose or a refresh. All functions share one state object: the order of its stack is the
// order of layering, and its validity flag decides whether a refresh may reuse the last
// composition. The screen layer holds pointers into the window records, so it must be told to
// forget a record before that record is destroyed.
State state;

namespace {

using input::PointerOff;

constexpr size_t kTitleCapacity = 80;
// The start line's cursor-off bit: the hardware shows no cursor with it set.
constexpr uint8_t kCursorOff = 0x20;

// Keeps the Next links and the screen layer's top marks in step with the stack.
void Relink() {
  // Must run after every push or erase, because Next is a raw pointer that would otherwise dangle
  // or miss the new window. With three windows the links are second, third, null, and only the
  // third is marked top.
  auto& s = state.Stack;
  for (size_t i = 0; i < s.size(); ++i) {
    s[i]->Next = i + 1 < s.size() ? s[i + 1].get() : nullptr;
    s[i]->Target.IsTop = i + 1 == s.size();
  }
}

// Writes text at window position (x, y) of the current target; positions the frame
// arithmetic pushes out of the byte range are dropped (0 would mean "centre").
void Put(int x, int y, uint8_t attr, std::string_view text) {
  // The arithmetic is done in int so that a narrow window can be caught here: W - 4 is -1 for a
  // window 3 wide, and a cast alone would turn that into column 255.
  if (x < 1 || x > 255 || y < 1 || y > 255) return;
  screen::FastWrite(static_cast<uint8_t>(x), static_cast<uint8_t>(y), attr, text);
}

void PutChar(int x, int y, uint8_t attr, uint8_t ch) {
  char c = static_cast<char>(ch);
  Put(x, y, attr, std::string_view(&c, 1));
}

// The frame, title and decorations, into the window's buffer (which is the target, in
// absolute coordinates).
void DrawFrame(Window& w) {
  using namespace scheme;
  // Held as int because the offsets below may go negative in small windows.
  const int W = w.Width(), H = w.Height();
  const uint8_t style = w.Style;
  const bool numbered = misc::BitIsSet(w.Flags, kNumberBit);
  const bool bar = IsBarFrame(style), bevel = IsBevelFrame(style), boxes = IsBoxFrame(style);
  // The single and double styles, whose boxes are bracketed in the frame's colour.
  const bool lined = style == kFrameSingle || style == kFrameDouble || style == kFrameSingleAlt;

  // Raised and sunken are the same bevel with the two edge colours exchanged.
  if (style == kFrameRaised)
    DrawBevel(1, 1, static_cast<uint8_t>(W), static_cast<uint8_t>(H), w.Colour(kFaceElement),
              w.Colour(kShadeElement));
  else if (style == kFrameSunken)
    DrawBevel(1, 1, static_cast<uint8_t>(W), static_cast<uint8_t>(H), w.Colour(kShadeElement),
              w.Colour(kFaceElement));
  else
    DrawBox(1, 1, static_cast<uint8_t>(W), static_cast<uint8_t>(H), w.Colour(kFrameElement), style);

  // The bar overwrites the frame's top row, so it has to be laid down before the title and the
  // marks. The title then keeps whatever colour it finds there.
  if (bar) {
    screen::FastClear(1, 1, static_cast<uint8_t>(W), 1, w.Colour(kBarElement));
  } else if (bevel && W >= 5 && H >= 3) {
    // This is the same rectangle InnerArea gives for the bevels. At 5 x 3 it is the single cell
    // (3, 2); anything smaller would have its edges crossed.
    screen::FastClear(3, 2, static_cast<uint8_t>(W - 2), static_cast<uint8_t>(H - 1),
                      w.Colour(kInteriorElement));
  }

  if (style != kFrameBlank && !w.Title.empty()) {
    // Cut in a copy, so the full title is still there if the window is widened and drawn again.
    ShortString title = w.Title;
    if (boxes) {
      // Ten columns are kept free for corners and boxes, and five more for the number: a numbered
      // window 40 wide leaves 25. In a window 8 wide n is -2, and the max keeps that from becoming
      // a width of 254.
      const int n = W - 10 - (numbered ? 5 : 0);
      if (static_cast<int>(title.length()) >= n)
        title = conv::FitText('L', title, static_cast<uint8_t>(std::max(n, 0)));
    }
    // These two styles carry the title inside the frame on row 2; their inner areas start further
    // down, at rows 4 and 5.
    const uint8_t row = (style == kFrameHeader || style == kFrameBanner) ? 2 : 1;
    // The title bar styles keep the bar's colour under the title.
    const uint8_t a = bar ? attr::KeepAttr : w.Colour(kTitleElement);
    if (!title.empty()) screen::FastCentre(row, a, title);
  }

  // The module-wide switch hides only the mark; the window's closable flag is untouched. The
  // brackets span columns 3 to 5 and are written first, because the symbol replaces the blank
  // between them.
  if (!state.NoCloseBox && misc::BitIsSet(w.Flags, kClosableBit)) {
    if (lined) {
      Put(3, 1, w.Colour(kFrameElement), "[ ]");
      PutChar(4, 1, w.Colour(kSymbolElement), state.CloseChar);
    } else if (bevel) {
      Put(3, 1, w.Colour(kShadeElement), "<");
      Put(5, 1, w.Colour(kFaceElement), ">");
      PutChar(4, 1, w.Colour(kSymbolElement), state.CloseChar);
    } else if (bar) {
      Put(1, 1, w.Colour(kBarMarkElement), " - ");
    }
  }

  const bool resizable = misc::BitIsSet(w.Flags, kResizableBit);
  // The zoom box is drawn inside this block, which is why NoResizeMarks suppresses it too. Bar
  // styles get a zoom mark but no corner mark.
  if (!state.NoResizeMarks && resizable && (boxes || bar)) {
    constexpr uint8_t kSingleCorner = 217, kDoubleCorner = 188, kBevelMark = 175;
    if (style == kFrameSingle || style == kFrameSingleAlt)
      PutChar(W, H, w.Colour(kSymbolElement), kSingleCorner);
    else if (style == kFrameDouble)
      PutChar(W, H, w.Colour(kSymbolElement), kDoubleCorner);
    else if (bevel)
      PutChar(W, H, w.Colour(kSymbolElement), kBevelMark);
    if (!state.NoZoomBox) {
      // The symbol follows the flag as it stands at this drawing; a later change of the flag shows
      // only when the frame is drawn again.
      const uint8_t symbol =
          misc::BitIsSet(w.Flags, kZoomedBit) ? state.ZoomedChar : state.ZoomChar;
      if (lined) {
        Put(W - 4, 1, w.Colour(kFrameElement), "[ ]");
        PutChar(W - 3, 1, w.Colour(kSymbolElement), symbol);
      } else if (bevel) {
        Put(W - 4, 1, w.Colour(kShadeElement), "<");
        Put(W - 2, 1, w.Colour(kFaceElement), ">");
        PutChar(W - 3, 1, w.Colour(kSymbolElement), symbol);
      } else {
        Put(W - 2, 1, w.Colour(kBarMarkElement), " \x12 ");
      }
    }
  }

  if (numbered) {
    // With a zoom box at W - 4 to W - 2, ending the number at W - 6 leaves one frame cell between
    // them: in a window 40 wide the number ends at 34 and the box starts at 36. The test is on the
    // flag and style, so the number stays put when NoZoomBox hides the box.
    int right;
    if (resizable && boxes)
      right = W - 6;
    else if (style == kFrameSingleAlt || style == kFrameBarSingle)
      right = W - 4;
    else
      right = W - 2;
    const uint8_t a = bar ? w.Colour(kBarElement) : w.Colour(kFrameElement);
    if (right >= 1 && right <= 255)
      screen::FastRight(static_cast<uint8_t>(right), 1, a, conv::LongToStr(w.Id));
  }
}

// Copies the visible part of a window into the composition and darkens its shadow.
void Composite(Window& w) {
  // Screen positions count from 1 and the composition from 0, so (1, 1) is index 0 and (80, 25) is
  // 1999. Each cell is clipped separately because a window may hang off any edge: with Left at -3,
  // its fifth column is the first one visible.
  auto& comp = state.Composition;
  const int left = w.Left(), top = w.Top(), W = w.Width(), H = w.Height();
  const host::Cell* cells = w.Cells();
  if (cells) {
    for (int r = 0; r < H; ++r) {
      const int sy = top + r;
      if (sy < 1 || sy > kComposeRows) continue;
      for (int c = 0; c < W; ++c) {
        const int sx = left + c;
        if (sx < 1 || sx > kComposeCols) continue;
        comp[(sy - 1) * kComposeCols + (sx - 1)] = cells[r * W + c];
      }
    }
  }
  // Only the attribute changes, so the text under a shadow stays readable. Shading a cell twice
  // gives the same result, which lets RefreshScreen lay the top window over a composition that
  // already contains it.
  auto shade = [&](int sx, int sy) {
    if (sx < 1 || sx > kComposeCols || sy < 1 || sy > kComposeRows) return;
    comp[(sy - 1) * kComposeCols + (sx - 1)].attr = state.ShadowAttr;
  };
  // A 20 x 6 window at column 10, row 5 shades columns 30 and 31 on rows 6 to 11, then columns 12
  // to 31 on row 11.
  for (int sy = top + 1; sy <= top + H; ++sy) {
    shade(left + W, sy);
    shade(left + W + 1, sy);
  }
  for (int sx = left + 2; sx <= left + W + 1; ++sx) shade(sx, top + H);
}

void CopyBackground() {
  const screen::Page* bg = screen::PageRecord(screen::kBackgroundPage);
  if (!bg || !bg->Cells) return;
  // The page may differ in size from the composition, so the copy takes the smaller extent and
  // steps each side by its own row length.
  const int cols = std::min<int>(bg->Width, kComposeCols);
  const int rows = std::min<int>(bg->Height, kComposeRows);
  for (int r = 0; r < rows; ++r)
    std::copy_n(bg->Cells + r * bg->Width, cols, state.Composition.begin() + r * kComposeCols);
}

void ShowComposition() {
  // Copies all 2000 cells, so video memory must hold at least that many, in rows of 80.
  std::copy(state.Composition.begin(), state.Composition.end(), host::VideoCells());
}

// Drops every window without booking its memory back (the budget it came from is gone).
void DropAll() {
  // The targets are part of the records about to be destroyed, so the screen layer has to let go
  // of them first.
  for (auto& w : state.Stack) screen::ForgetWindowTarget(&w->Target);
  state.Stack.clear();
  state.CurrentWindow = nullptr;
}

}  // namespace

void Start() {
  // Has to precede the assignment below, which would destroy the records while the screen layer
  // might still point at one.
  DropAll();
  state = State();
  state.ErrorTextProc = ErrorText;
  // Display detection must already have run. Settings changed before Start are lost, since the
  // whole state has just been replaced.
  state.ScreenCols = display::state.ScreenCols;
  state.ScreenRows = display::state.ScreenRows;
  state.DefaultLimits = {1, 1, static_cast<int8_t>(state.ScreenCols),
                         static_cast<int8_t>(state.ScreenRows)};
  // The hooks capture nothing and read the global state when called, so they stay valid as the
  // stack changes.
  screen::SetWindowHooks([] { RecomposeScreen(); }, [] { RefreshScreen(); },
                         [] { return !state.Stack.empty(); });
}

ShortString ErrorText(int16_t code) {
  if (code == 0) return ShortString();
  return "Internal Window error";
}

// ---------------------------------------------------------------------------------------------
// Queries.

Window* FindWindow(uint8_t Id) {
  // Id 0 means the top window here, so functions that must act on a named window test for 0
  // themselves. The pointer returned survives growth of the stack, as the records are held by
  // unique_ptr, but not the closing of that window.
  if (state.Stack.empty()) return nullptr;
  if (Id == 0) return state.Stack.back().get();
  for (auto& w : state.Stack)
    if (w->Id == Id) return w.get();
  return nullptr;
}

Window* TopWindow() {
  return state.Stack.empty() ? nullptr : state.Stack.back().get();
}

uint8_t WindowCount() {
  // The cast loses nothing: Ids are distinct and run from 1 to 255.
  return static_cast<uint8_t>(state.Stack.size());
}

uint8_t CurrentWindowId() {
  return state.CurrentWindow ? state.CurrentWindow->Id : 0;
}

// Target.Absolute decides the mode and the stored bit may lag behind it. This works on a copy;
// SelectWindow writes the result back.
uint8_t WindowFlags(const Window& w) {
  uint8_t f = w.Flags;
  misc::SetBitTo(f, kRelativeBit, !w.Target.Absolute);
  return f;
}

bool IsClosable(const Window& w) {
  return misc::BitIsSet(w.Flags, kClosableBit);
}
bool IsMovable(const Window& w) {
  return misc::BitIsSet(w.Flags, kMovableBit);
}
bool IsResizable(const Window& w) {
  return misc::BitIsSet(w.Flags, kResizableBit);
}
bool IsZoomed(const Window& w) {
  return misc::BitIsSet(w.Flags, kZoomedBit);
}

void InnerArea(uint8_t Style, uint8_t W, uint8_t H, uint8_t& L, uint8_t& T, uint8_t& R,
               uint8_t& B) {
  // A raised window of 40 x 10 has its inner area at columns 3 to 38 and rows 2 to 9. A bevel
  // needs at least 5 x 3 to have any inner cell.
  auto less = [](uint8_t v, int d) { return static_cast<uint8_t>(v - d); };
  switch (Style) {
    case scheme::kFrameBlank:
      L = 1, T = 1, R = W, B = H;
      break;
    case scheme::kFrameHeader:
      L = 2, T = 4, R = less(W, 1), B = H;
      break;
    case scheme::kFrameRaised:
    case scheme::kFrameSunken:
      L = 3, T = 2, R = less(W, 2), B = less(H, 1);
      break;
    case scheme::kFrameBanner:
      L = 2, T = 5, R = less(W, 1), B = less(H, 1);
      break;
    default:
      L = 2, T = 2, R = less(W, 1), B = less(H, 1);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Creating and setting up.

uint8_t CreateWindow(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, uint8_t Style) {
  const int W = X2 - X1 + 1, H = Y2 - Y1 + 1;
  if (W < 1 || H < 1 || W > 255 || H > 255) return 0;
  if (X1 < INT8_MIN || X1 > INT8_MAX || Y1 < INT8_MIN || Y1 > INT8_MAX) return 0;
  uint8_t id = 1;
  for (auto& w : state.Stack) {
    // The new Id is one above the highest open, so with 1 and 3 open it is 4 and the gap is not
    // reused. Once 255 is in use, adding one would wrap to 0, even if lower numbers are free.
    if (w->Id == 255) return 0;
    id = std::max<uint8_t>(id, static_cast<uint8_t>(w->Id + 1));
  }
  const int32_t cellBytes = W * H * 2;
  // Tested before the background is saved, so a hopeless request costs nothing. A 20 x 6 window
  // needs 240 + 126 = 366 bytes. Reserve below can still fail, because saving the background may
  // have used memory in between.
  if (misc::FreeBlock() < cellBytes + kWindowRecordBytes) return 0;

  // The background is taken now and never earlier: whatever was written to the screen while
  // no window was open is part of it.
  const bool first = state.Stack.empty();
  if (first) {
    screen::SaveScreen(screen::kBackgroundPage);
    if (!screen::PageExists(screen::kBackgroundPage)) return 0;
    state.CompositionValid = false;
  }
  if (!misc::Reserve(cellBytes + kWindowRecordBytes)) {
    if (first) screen::FreePage(screen::kBackgroundPage);
    return 0;
  }

  auto w = std::make_unique<Window>();
  w->Id = id;
  w->Style = Style;
  w->Limit = state.DefaultLimits;
  const auto& cs = scheme::state.ColourScheme;
  // Copied, so a later change of the scheme leaves existing windows as they are.
  for (int e = 0; e < kElementCount; ++e) w->Colours[e] = cs[kFirstElement + e];
  w->Flags = state.DefaultWindowFlags;
  w->MinWidth = state.MinWindowWidth;
  w->MinHeight = state.MinWindowHeight;
  w->Buffer.assign(static_cast<size_t>(W * H), host::Cell{' ', w->Colour(kInteriorElement)});
  w->BookedCells = cellBytes;
  screen::WindowTarget& t = w->Target;
  // Points into Buffer's storage, so whatever reallocates Buffer must set this again, as Reshape
  // does.
  t.Cells = w->Buffer.data();
  t.Width = static_cast<uint8_t>(W);
  t.Height = static_cast<uint8_t>(H);
  t.Left = static_cast<int8_t>(X1);
  t.Top = static_cast<int8_t>(Y1);
  t.Absolute = !misc::BitIsSet(w->Flags, kRelativeBit);
  InnerArea(Style, t.Width, t.Height, t.ViewLeft, t.ViewTop, t.ViewRight, t.ViewBottom);
  t.CursorX = 1;
  t.CursorY = 1;
  const uint16_t h = screen::CursorHeight();
  t.CursorStart = static_cast<uint8_t>(h - 3);
  t.CursorEnd = static_cast<uint8_t>(h - 2);
  // Only ownership moves; the record stays at its address, so pointers to its Target hold. The
  // window is neither current nor the output target yet.
  state.Stack.push_back(std::move(w));
  Relink();
  return id;
}

void SetWindowKind(uint8_t Id, uint8_t Kind) {
  Window* w = FindWindow(Id);
  if (!w || Id == 0 || Kind > kKindAll) return;
  // Columns are closable, movable and resizable. All three bits are written, so going from kind 4
  // to kind 1 also clears the last two; other flags are kept.
  static constexpr bool kTable[5][3] = {
      {false, false, false}, {true, false, false}, {true, true, false},
      {false, true, false},  {true, true, true},
  };
  misc::SetBitTo(w->Flags, kClosableBit, kTable[Kind][0]);
  misc::SetBitTo(w->Flags, kMovableBit, kTable[Kind][1]);
  misc::SetBitTo(w->Flags, kResizableBit, kTable[Kind][2]);
}

void SetWindowColour(uint8_t Id, uint8_t Element, uint8_t Attr) {
  Window* w = Id ? FindWindow(Id) : nullptr;
  // Guards the index into Colours: element 4 is slot 0 and element 14 is slot 10. Cells already
  // drawn keep their old colour until the window is drawn again.
  if (!w || Element < kFirstElement || Element > kLastElement) return;
  w->Colours[Element - kFirstElement] = Attr;
}

void SetWindowTitle(uint8_t Id, const ShortString& Text) {
  Window* w = Id ? FindWindow(Id) : nullptr;
  if (!w) return;
  w->Title = Text.substr(0, kTitleCapacity);
}

void SetWindowNumberShown(uint8_t Id, bool Flag) {
  Window* w = Id ? FindWindow(Id) : nullptr;
  if (!w) return;
  misc::SetBitTo(w->Flags, kNumberBit, Flag);
}

// ---------------------------------------------------------------------------------------------
// Using windows.

void SelectWindow(uint8_t Id) {
  Window* w = FindWindow(Id);
  if (!w) return;
  w->Flags = WindowFlags(*w);
  screen::SelectWindowTarget(&w->Target);
}

void DrawWindow(uint8_t Id) {
  Window* w = Id ? FindWindow(Id) : nullptr;
  if (!w) return;
  std::fill(w->Buffer.begin(), w->Buffer.end(), host::Cell{' ', w->Colour(kInteriorElement)});
  SelectWindow(w->Id);
  // The frame lies outside the inner area, so it can be reached only in absolute coordinates. The
  // previous mode is put back so that the window's own setting survives the drawing.
  const bool wasAbsolute = screen::SwapAbsolute(true);
  DrawFrame(*w);
  screen::SetAbsolute(wasAbsolute);
  w->Drawn = true;
}

void ShowWindow(uint8_t Id) {
  Window* w = Id ? FindWindow(Id) : nullptr;
  if (!w) return;
  // The window keeps its place in the stack, and the screen is not updated here.
  state.CurrentWindow = w;
  if (!w->Drawn) DrawWindow(w->Id);
  const Limits& l = w->Limit;
  // Right and Bottom are inclusive: Left 1 with width 80 ends at column 80.
  const bool fills = w->Left() == l.Left && w->Top() == l.Top &&
                     w->Left() + w->Width() - 1 == l.Right &&
                     w->Top() + w->Height() - 1 == l.Bottom;
  misc::SetBitTo(w->Flags, kZoomedBit, fills);
}

void CloseWindow(uint8_t Id) {
  Window* w = Id ? FindWindow(Id) : nullptr;
  if (!w) return;
  // Asked before the target is forgotten, since afterwards the answer would be lost.
  const bool wasTarget = screen::IsWindowTarget(&w->Target);
  screen::ForgetWindowTarget(&w->Target);
  auto it = std::find_if(state.Stack.begin(), state.Stack.end(),
                         [w](const std::unique_ptr<Window>& p) { return p.get() == w; });
  // The booking is read from the record, so it must be released before the erase destroys it; w is
  // dangling after that.
  misc::Release(w->BookedCells + kWindowRecordBytes);
  state.Stack.erase(it);
  Relink();

  if (state.Stack.empty()) {
    state.CurrentWindow = nullptr;
    // The page can be freed only after it has been copied back.
    screen::RestoreScreen(screen::kBackgroundPage);
    screen::FreePage(screen::kBackgroundPage);
    return;
  }
  Window* top = TopWindow();
  state.CurrentWindow = top;
  if (wasTarget) SelectWindow(top->Id);
  // A full rebuild is needed, because the cells the closed window covered have to come from the
  // layers below.
  RecomposeScreen();
  // The top window's cursor is the one on show. Only the hardware cursor is set here: the
  // output target may be another window, whose own cursor must keep its values.
  PlaceCursor(*top);
}

uint8_t WindowColumn(uint8_t Id, uint8_t X) {
  const Window* w = FindWindow(Id);
  if (!w) return 0;
  // With Left 10 and an inner area from column 3, screen column 12 gives 1 and column 11 gives 0.
  // The right frame is not excluded: in a raised window 20 wide, column 29 gives 18 although the
  // inner area has 16 columns.
  const int left = w->Left(), innerLeft = w->Target.ViewLeft;
  if (X < left || X > left + w->Width() - 1 || X <= left - 1 + innerLeft - 1) return 0;
  return static_cast<uint8_t>(X - (left - 1) - (innerLeft - 1));
}

uint8_t WindowRow(uint8_t Id, uint8_t Y) {
  const Window* w = FindWindow(Id);
  if (!w) return 0;
  const int top = w->Top();
  if (Y < top || Y > top + w->Height() - 1) return 0;
  return static_cast<uint8_t>(Y - (top - 1) - (w->Target.ViewTop - 1));
}

void PlaceCursor(const Window& w) {
  const screen::WindowTarget& t = w.Target;
  // Cursor positions count from 1, from the window's corner in absolute mode and from the inner
  // area otherwise. CursorX 1 with Left 10 and ViewLeft 3 is screen column 10 or 12.
  int col = t.CursorX - 1 + t.Left, row = t.CursorY - 1 + t.Top;
  if (!t.Absolute) {
    col += t.ViewLeft - 1;
    row += t.ViewTop - 1;
  }
  if (col < 1 || col > state.ScreenCols || row < 1 || row > state.ScreenRows) {
    host::SetCursorShape(kCursorOff, 0);
    return;
  }
  host::SetCursorPos(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
  // A shape of 0 to 0 is taken to mean that the window's cursor is hidden.
  if (t.CursorStart == 0 && t.CursorEnd == 0)
    host::SetCursorShape(kCursorOff, 0);
  else
    host::SetCursorShape(t.CursorStart, t.CursorEnd);
}

// The old contents are lost and Drawn is left as it was, so the caller must call DrawWindow
// itself; ShowWindow would not redraw a window drawn before.
bool Reshape(Window& w, int16_t Left, int16_t Top, int16_t Width, int16_t Height) {
  if (Width < 1 || Height < 1 || Width > 255 || Height > 255) return false;
  if (Left < INT8_MIN || Left > INT8_MAX || Top < INT8_MIN || Top > INT8_MAX) return false;
  const int32_t bytes = int32_t{Width} * Height * 2;
  // The old cells go back to the heap before the new ones are taken.
  if (int64_t{misc::FreeBlock()} + w.BookedCells < bytes) return false;
  // Only the cells are rebooked; the record's share stays. If the reservation fails although the
  // total sufficed, the old amount is taken again so that the booking still matches the unchanged
  // buffer.
  misc::Release(w.BookedCells);
  if (!misc::Reserve(bytes)) {
    host::HeapTake(w.BookedCells);
    return false;
  }
  w.BookedCells = bytes;
  w.Buffer.assign(static_cast<size_t>(Width * Height), host::Cell{' ', w.Colour(kInteriorElement)});
  screen::WindowTarget& t = w.Target;
  t.Cells = w.Buffer.data();
  t.Width = static_cast<uint8_t>(Width);
  t.Height = static_cast<uint8_t>(Height);
  t.Left = static_cast<int8_t>(Left);
  t.Top = static_cast<int8_t>(Top);
  InnerArea(w.Style, t.Width, t.Height, t.ViewLeft, t.ViewTop, t.ViewRight, t.ViewBottom);
  // The old composition shows the old size; the next refresh must build it afresh.
  state.CompositionValid = false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Composition.

void ComposeAll() {
  CopyBackground();
  for (auto& w : state.Stack) Composite(*w);
}

void RecomposeScreen() {
  if (!state.Stack.empty()) {
    // Lives to the end of the block, so the pointer stays hidden until the copy to the screen is
    // complete.
    PointerOff pointer;
    ComposeAll();
    ShowComposition();
  }
  state.CompositionValid = true;
}

void RefreshScreen() {
  if (state.Stack.empty()) return;
  if (!state.CompositionValid) {
    RecomposeScreen();
    return;
  }
  PointerOff pointer;
  // Changes in lower windows do not appear this way, and a top window that moved or shrank would
  // leave its old cells behind; those cases need CompositionValid cleared or RecomposeScreen
  // called.
  Composite(*TopWindow());
  ShowComposition();
}

}  // namespace windows
