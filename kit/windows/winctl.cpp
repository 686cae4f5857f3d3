// Window controls: close requests, keyboard and mouse moves, zoom, resize and box tracking.
#include "kit/windows/winctl.h"

#include <algorithm>
#include <array>
#include <functional>

#include "kit/base/misc.h"
#include "kit/screen/attr.h"
#include "kit/screen/scheme.h"

namespace windows {

namespace {

using input::PointerOff;

// The full block outline of a resize, white on black.
constexpr uint8_t kOutlineChar = 219;
constexpr uint8_t kOutlineAttr = attr::MakeAttr(attr::White, attr::Black);
// A pressed mark whose pressed and normal colours would be the same shows white on magenta.
constexpr uint8_t kPressedMarkAttr = 95;

// The window moves by (dx, dy) only when it still touches its limits afterwards.
bool TryMove(Window& w, int dx, int dy) {
  const int left = w.Left() + dx, top = w.Top() + dy;
  const Limits& l = w.Limit;
  if (left + w.Width() - 1 < l.Left || left > l.Right) return false;
  if (top + w.Height() - 1 < l.Top || top > l.Bottom) return false;
  if (left < INT8_MIN || left > INT8_MAX || top < INT8_MIN || top > INT8_MAX) return false;
  w.Target.Left = static_cast<int8_t>(left);
  w.Target.Top = static_cast<int8_t>(top);
  return true;
}

// The keyboard-move hint box, centred on the screen; 0 when it cannot be created.
uint8_t OpenHint() {
  const ShortString text = state.MoveHintText.substr(0, 40);
  const ShortString keys = state.MoveHintKeys.substr(0, 30);
  const int w = text.length() + 2;
  const int left = (state.ScreenCols - w) / 2, top = (state.ScreenRows - 3) / 2;
  const uint8_t id = CreateWindow(static_cast<int16_t>(left), static_cast<int16_t>(top),
                                  static_cast<int16_t>(left + w + 1), static_cast<int16_t>(top + 3),
                                  scheme::kFrameSingleAlt);
  if (id == 0) return 0;
  const auto& cs = scheme::state.ColourScheme;
  for (uint8_t e : {kFrameElement, kInteriorElement, kSymbolElement})
    SetWindowColour(id, e, cs[scheme::kHintEntry]);
  DrawWindow(id);
  SelectWindow(id);
  screen::FastCentre(1, attr::KeepAttr, text);
  const int col = std::max(1, (w - screen::HotkeyLength(keys)) / 2 + 1);
  screen::FastHotkey(static_cast<uint8_t>(col), 2, cs[scheme::kHintKeyEntry],
                     cs[scheme::kHintEntry], keys);
  RecomposeScreen();
  screen::FastGotoXY(static_cast<uint8_t>(w / 2), 2);
  return id;
}

// The boxes on the top row are three columns wide; these are their first window columns (the
// close box of the box styles, the close mark of the bar styles, then the zoom box and mark).
constexpr int kCloseBoxColumn = 3;
constexpr int kCloseMarkColumn = 1;
int ZoomBoxColumn(int width) {
  return width - 4;
}
int ZoomMarkColumn(int width) {
  return width - 2;
}

// The screen column x lies on the box that starts at window column first.
bool OnBox(const Window& w, int x, int first) {
  return x >= w.Left() + first - 1 && x <= w.Left() + first + 1;
}

// What a tracked box is: the close or zoom box of the framed styles, or the close or zoom mark
// on the title bar of styles 3 and 6.
enum class Box { Close, Zoom, CloseMark, ZoomMark };

host::Cell* TopRowCell(Window& w, int col) {
  if (col < 1 || col > w.Width()) return nullptr;
  return &w.Cells()[col - 1];
}

// Follows the left button over a box of three columns starting at window column first, showing
// it pressed while the pointer is on it. Returns whether the button was released on the box.
bool TrackBox(Window& w, int first, Box box) {
  std::array<host::Cell, 3> saved{};
  for (int i = 0; i < 3; ++i)
    if (host::Cell* c = TopRowCell(w, first + i)) saved[i] = *c;
  const bool pointerShown = input::MouseShown();
  const bool mark = box == Box::CloseMark || box == Box::ZoomMark;

  auto paint = [&](bool pressed) {
    if (!pressed) {
      for (int i = 0; i < 3; ++i)
        if (host::Cell* c = TopRowCell(w, first + i)) *c = saved[i];
      if (mark && pointerShown) input::ShowMouse(true);
    } else if (!mark) {
      if (host::Cell* c = TopRowCell(w, first + 1)) c->ch = state.PressedChar;
    } else {
      const char* text = box == Box::CloseMark ? " - " : " \x12 ";
      uint8_t a = w.Colour(kSymbolElement);
      if (a == w.Colour(kBarMarkElement)) a = kPressedMarkAttr;
      for (int i = 0; i < 3; ++i)
        if (host::Cell* c = TopRowCell(w, first + i))
          *c = host::Cell{static_cast<uint8_t>(text[i]), a};
      if (pointerShown) input::ShowMouse(false);
    }
    RefreshScreen();
  };

  bool pressed = false, on = false;
  FollowLeftButton(false, [&](uint8_t x, uint8_t y, bool held) {
    on = y == w.Top() && OnBox(w, x, first);
    if (held && on != pressed) {
      pressed = on;
      paint(pressed);
    }
  });
  if (pressed) paint(false);
  return on;
}

// Reads keys until Enter or Esc, calling step(dx, dy) for each: an arrow key moves one column
// or row (-1 or 1), any other key gives (0, 0).
void FollowArrowKeys(const std::function<void(int dx, int dy)>& step) {
  for (;;) {
    int dx = 0, dy = 0;
    switch (input::GetKey()) {
      case input::kUp:
        dy = -1;
        break;
      case input::kDown:
        dy = 1;
        break;
      case input::kLeft:
        dx = -1;
        break;
      case input::kRight:
        dx = 1;
        break;
      case input::kEnter:
      case input::kEsc:
        return;
      default:
        break;
    }
    step(dx, dy);
  }
}

// Calls cell(i) for the screen index of every on-screen cell of the outline (x1, y1)-(x2, y2);
// the parts off the screen are skipped (a window moved partly off has an outline there too).
template <typename CellFn>
void ForEachOutlineCell(int x1, int y1, int x2, int y2, CellFn cell) {
  auto at = [&](int x, int y) {
    if (x < 1 || x > kComposeCols || y < 1 || y > kComposeRows) return;
    cell((y - 1) * kComposeCols + (x - 1));
  };
  for (int x = x1; x <= x2; ++x) {
    at(x, y1);
    at(x, y2);
  }
  for (int y = y1; y <= y2; ++y) {
    at(x1, y);
    at(x2, y);
  }
}

// Restores the cells of an outline from the composition buffer.
void RestoreOutline(int x1, int y1, int x2, int y2) {
  host::Cell* video = host::VideoCells();
  ForEachOutlineCell(x1, y1, x2, y2, [&](int i) { video[i] = state.Composition[i]; });
}

// Draws the resize outline straight onto the screen, as DrawBox with the full block draws it.
void PaintOutline(int x1, int y1, int x2, int y2) {
  host::Cell* video = host::VideoCells();
  ForEachOutlineCell(x1, y1, x2, y2, [&](int i) {
    video[i] = host::Cell{kOutlineChar, kOutlineAttr};
  });
}

bool FillsLimits(const Window& w, int left, int top, int width, int height) {
  const Limits& l = w.Limit;
  return left == l.Left && top == l.Top && left + width - 1 == l.Right &&
         top + height - 1 == l.Bottom;
}

// Bounds of a window before a zoom, kept for the way back.
struct Bounds {
  int16_t left, top, width, height;
};

Bounds BoundsOf(const Window& w) {
  return {w.Left(), w.Top(), w.Width(), w.Height()};
}

void KeepRestoreBounds(Window& w, const Bounds& b) {
  w.RestoreLeft = b.left;
  w.RestoreTop = b.top;
  w.RestoreRight = static_cast<int16_t>(b.left + b.width - 1);
  w.RestoreBottom = static_cast<int16_t>(b.top + b.height - 1);
  w.HasRestore = true;
}

// The outline of a resize, in screen cells; its top-left corner stays where the window's is.
struct Outline {
  int x1, y1, x2, y2;
};

// Composes the stack without showing it (the outline's cells come back from the composition)
// and draws the window's own rectangle as the first outline straight onto the screen.
Outline BeginOutline(Window& w) {
  ComposeAll();
  const int x1 = w.Left(), y1 = w.Top();
  Outline o{x1, y1, x1 + w.Width() - 1, y1 + w.Height() - 1};
  screen::SelectPage(0);
  PointerOff pointer;
  PaintOutline(o.x1, o.y1, o.x2, o.y2);
  return o;
}

// Moves the outline's bottom-right corner towards the wanted cell: at least the window's
// minimum size, at most its limits, and never less than one cell or more than a byte counts.
void ReachCorner(const Window& w, Outline& o, int wantX, int wantY) {
  if (wantX == o.x2 && wantY == o.y2) return;
  int x2 = std::min(std::max(wantX, o.x1 + w.MinWidth - 1), int{w.Limit.Right});
  int y2 = std::min(std::max(wantY, o.y1 + w.MinHeight - 1), int{w.Limit.Bottom});
  x2 = std::clamp(x2, o.x1, o.x1 + 254);
  y2 = std::clamp(y2, o.y1, o.y1 + 254);
  if (x2 == o.x2 && y2 == o.y2) return;
  PointerOff pointer;
  RestoreOutline(o.x1, o.y1, o.x2, o.y2);
  PaintOutline(o.x1, o.y1, x2, y2);
  o.x2 = x2;
  o.y2 = y2;
}

// The window takes the outline's rectangle with a fresh buffer (the same size too, as the
// caller redraws the contents); it is zoomed when that fills its limits, with the bounds before
// as the way back. Without memory for the new size it stays as it was.
void TakeOutline(Window& w, const Outline& o) {
  const int width = o.x2 - o.x1 + 1, height = o.y2 - o.y1 + 1;
  if (width == w.Width() && height == w.Height()) {
    Reshape(w, w.Left(), w.Top(), w.Width(), w.Height());
    return;
  }
  const bool fills = FillsLimits(w, o.x1, o.y1, width, height);
  const bool wasZoomed = IsZoomed(w);
  const Bounds old = BoundsOf(w);
  if (!Reshape(w, static_cast<int16_t>(o.x1), static_cast<int16_t>(o.y1),
               static_cast<int16_t>(width), static_cast<int16_t>(height)))
    return;
  if (fills && !wasZoomed) KeepRestoreBounds(w, old);
  misc::SetBitTo(w.Flags, kZoomedBit, fills);
}

}  // namespace

void FollowLeftButton(bool show, const std::function<void(uint8_t x, uint8_t y, bool held)>& at) {
  bool left = false, middle, right;
  do {
    if (show) input::ShowMouse(true);
    uint8_t x, y;
    input::GetMouseStatus(left, middle, right, x, y);
    at(x, y, left);
  } while (left);
}

bool IsWindowControl(KeyCode Code, uint8_t X, uint8_t Y) {
  const Window* w = state.CurrentWindow;
  if (!w) return false;
  if (Code == state.MoveKey && IsMovable(*w)) return true;
  if ((Code == state.ZoomKey || Code == state.ResizeKey) && IsResizable(*w)) return true;
  if (Code == state.CloseKey && IsClosable(*w)) return true;
  if (Code == input::kLeftClick || Code == input::kLeftDoubleClick)
    return misc::OnRectBorder(X, Y, w->Left(), w->Top(), w->Width(), w->Height());
  return false;
}

void HandleWindowControl(KeyCode& Code, uint8_t& X, uint8_t& Y) {
  Window* w = state.CurrentWindow;
  if (!w) return;
  const int W = w->Width(), H = w->Height(), L = w->Left(), T = w->Top();
  const uint8_t style = w->Style;

  if (Code == state.ResizeKey && IsResizable(*w)) {
    ResizeWindow(false, X, Y);
    Code = input::kWindowResized;
    return;
  }
  if (Code == state.ZoomKey && IsResizable(*w)) {
    ToggleZoom();
    Code = input::kWindowResized;
    return;
  }
  if (Code == state.CloseKey && IsClosable(*w)) {
    Code = input::kWindowClosed;
    return;
  }
  if (Code == state.MoveKey && IsMovable(*w)) {
    if (MoveWindow(false, X, Y)) Code = input::kWindowMoved;
    return;
  }
  const bool onTopRow = Y == T && X >= L && X < L + W;
  if (Code == input::kLeftClick) {
    if (IsResizable(*w) && X == L + W - 1 && Y == T + H - 1) {
      ResizeWindow(true, X, Y);
      Code = input::kWindowResized;
      return;
    }
    if (!onTopRow) return;
    // The boxes react whether or not they are drawn.
    const bool boxes = IsBoxFrame(style), bar = scheme::IsBarFrame(style);
    if (IsClosable(*w) && boxes && OnBox(*w, X, kCloseBoxColumn)) {
      if (TrackBox(*w, kCloseBoxColumn, Box::Close)) Code = input::kWindowClosed;
      return;
    }
    if (IsClosable(*w) && bar && OnBox(*w, X, kCloseMarkColumn)) {
      if (TrackBox(*w, kCloseMarkColumn, Box::CloseMark)) Code = input::kWindowClosed;
      return;
    }
    if (IsResizable(*w) && boxes && OnBox(*w, X, ZoomBoxColumn(W))) {
      if (TrackBox(*w, ZoomBoxColumn(W), Box::Zoom)) {
        ToggleZoom();
        Code = input::kWindowResized;
      }
      return;
    }
    if (IsResizable(*w) && bar && OnBox(*w, X, ZoomMarkColumn(W))) {
      if (TrackBox(*w, ZoomMarkColumn(W), Box::ZoomMark)) {
        ToggleZoom();
        Code = input::kWindowResized;
      }
      return;
    }
    if (IsMovable(*w) && MoveWindow(true, X, Y)) Code = input::kWindowMoved;
    return;
  }
  if (Code == input::kLeftDoubleClick && onTopRow && IsResizable(*w)) {
    ToggleZoom();
    Code = input::kWindowResized;
  }
}

bool MoveWindow(bool ByMouse, uint8_t X, uint8_t Y) {
  Window* w = TopWindow();
  if (!w) return false;
  const int startLeft = w->Left(), startTop = w->Top();
  uint8_t hint = 0;
  if (ByMouse)
    input::SetMouseWindow(1, 1, state.ScreenCols, state.ScreenRows);
  else
    hint = OpenHint();

  // A step that would leave the limits is refused; the window's cursor moves with it.
  auto moveBy = [&](int dx, int dy) {
    if ((dx == 0 && dy == 0) || !TryMove(*w, dx, dy)) return;
    RecomposeScreen();
    if (ByMouse) PlaceCursor(*w);
  };
  if (ByMouse) {
    int lastX = X, lastY = Y;
    FollowLeftButton(true, [&](uint8_t x, uint8_t y, bool) {
      moveBy(x - lastX, y - lastY);
      lastX = x;
      lastY = y;
    });
  } else {
    FollowArrowKeys(moveBy);
  }

  if (hint != 0)
    CloseWindow(hint);
  else if (ByMouse)
    input::SetMouseWindow(1, 1, state.ScreenCols, state.ScreenRows);
  return w->Left() != startLeft || w->Top() != startTop;
}

void ToggleZoom() {
  Window* w = state.CurrentWindow;
  if (!w) return;
  const Limits& l = w->Limit;
  const int32_t limitCells = (int32_t{l.Right} - l.Left + 1) * (int32_t{l.Bottom} - l.Top + 1);
  const bool zoomed = IsZoomed(*w);
  if (!zoomed && misc::FreeMemory() < limitCells * 2 - int32_t{w->Width()} * w->Height() * 2)
    return;

  if (zoomed) {
    if (w->HasRestore) {
      if (!Reshape(*w, w->RestoreLeft, w->RestoreTop,
                   static_cast<int16_t>(w->RestoreRight - w->RestoreLeft + 1),
                   static_cast<int16_t>(w->RestoreBottom - w->RestoreTop + 1)))
        return;
    } else if (!Reshape(*w, w->Left(), w->Top(), w->Width(), w->Height())) {
      return;
    }
  } else {
    const Bounds old = BoundsOf(*w);
    if (!Reshape(*w, l.Left, l.Top, static_cast<int16_t>(l.Right - l.Left + 1),
                 static_cast<int16_t>(l.Bottom - l.Top + 1)))
      return;
    KeepRestoreBounds(*w, old);
  }
  misc::SetBitTo(w->Flags, kZoomedBit, !zoomed);
  SelectWindow(w->Id);
  DrawWindow(w->Id);
}

// X and Y, the pressed cell, go unused: the outline starts as the window's own rectangle and
// then follows the pointer's cell (or the arrow keys).
void ResizeWindow(bool ByMouse, [[maybe_unused]] uint8_t X, [[maybe_unused]] uint8_t Y) {
  Window* w = state.CurrentWindow;
  if (!w) return;
  if (misc::FreeBlock() < int32_t{state.ScreenRows} * state.ScreenCols * 2) {
    misc::ErrorBeep();
    return;
  }
  const bool pointerShown = input::MouseShown();
  SelectWindow(w->Id);
  const bool wasAbsolute = screen::SwapAbsolute(true);
  Outline o = BeginOutline(*w);
  uint8_t cx, cy, cursorStart, cursorEnd;
  screen::GetCursor(cx, cy, cursorStart, cursorEnd);
  screen::HideCursor();

  if (ByMouse)
    FollowLeftButton(true, [&](uint8_t x, uint8_t y, bool) { ReachCorner(*w, o, x, y); });
  else
    FollowArrowKeys([&](int dx, int dy) { ReachCorner(*w, o, o.x2 + dx, o.y2 + dy); });

  TakeOutline(*w, o);
  SelectWindow(w->Id);
  DrawWindow(w->Id);
  screen::SetAbsolute(wasAbsolute);
  screen::FastGotoXY(1, 1);
  screen::SetCursorShape(cursorStart, cursorEnd);
  // A resize by mouse has shown the pointer; like a move it leaves it shown.
  if (pointerShown) input::ShowMouse(true);
}

}  // namespace windows
