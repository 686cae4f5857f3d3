// Screen layer: the output target (screen, page or window), direct cell writers, pages, cursor.
//
// Every kit drawing goes through here. Output goes to one target at a time: page 0 (the
// visible screen, whose cells are the host's video memory), an off-screen page 1-8, or a
// window's cell buffer. Writers clip to the target's view (or to the whole buffer in absolute
// mode) and never touch memory outside the target buffer, whatever the arguments. All
// coordinates are 1-based bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "kit/base/short_string.h"
#include "kit/screen/attr.h"
#include "platform/host.h"

namespace screen {

using attr::KeepAttr;  // an attribute of 0: write characters only

// Each marker in a hot-key text switches between normal and highlight colour; never shown.
inline constexpr char HotkeyMarker = '~';

inline constexpr uint8_t kPageCount = 9;       // pages 0-8
inline constexpr uint8_t kBackgroundPage = 7;  // the window layer's saved screen
// Heap booked for a page record (page 0 included); the cells come on top for pages 1-8.
inline constexpr int32_t kPageRecordBytes = 16;

// Error numbers of this module.
inline constexpr int16_t kErrNoMemory = 1001;   // not even a page record fits
inline constexpr int16_t kErrPageAlloc = 1002;  // no room for a page's cells

// What every output target keeps: its cells, size, view and cursor. Pages (the visible screen
// and its off-screen copies 1-8) and windows share this record, so the writers have one path.
// The window module embeds one in each window record and keeps Cells, Width, Height, Left, Top
// and IsTop current; the screen layer reads the record at every operation (so a moved window
// or a new buffer is picked up) and writes the view, the coordinate mode and the cursor back
// into it. A record must stay at one address while it is the target; call ForgetWindowTarget
// before releasing a window's.
struct Surface {
  host::Cell* Cells = nullptr;  // Width x Height cells (video memory for page 0)
  uint8_t Width = 0;
  uint8_t Height = 0;
  // Screen cell of the first column and row: a window's may lie off the screen; pages at 1, 1.
  int8_t Left = 1;
  int8_t Top = 1;
  uint8_t ViewLeft = 1, ViewTop = 1, ViewRight = 1, ViewBottom = 1;  // buffer coordinates
  bool Absolute = false;  // false: positions relative to the view
  // The stored cursor: position in the coordinate mode, and shape. Page 0's cursor is the
  // hardware cursor, so its record keeps only what SaveScreen and RestoreScreen carry.
  uint8_t CursorX = 1, CursorY = 1;
  uint8_t CursorStart = 0, CursorEnd = 0;
  // A window on top of the stack: its cursor is the hardware cursor too. Pages never are.
  bool IsTop = false;
};
using Page = Surface;
using WindowTarget = Surface;

enum class TargetKind : uint8_t { Page, Window };

// A rectangle of buffer cells, 1-based and inclusive; empty when Right < Left.
struct Area {
  int16_t Left = 1, Top = 1, Right = 0, Bottom = 0;
  int16_t Width() const { return static_cast<int16_t>(Right - Left + 1); }
  int16_t Height() const { return static_cast<int16_t>(Bottom - Top + 1); }
};

struct State {
  // The output target: a page's or a window's record. Read freely; change only through the
  // selection operations.
  Surface* Target = nullptr;
  TargetKind Kind = TargetKind::Page;
  // The window layer's background is the target with the whole screen as its view, leaving
  // the view saved in the page for the restore (SelectBackground).
  bool WholeScreenView = false;
  uint8_t CurrentPage = 0;  // the page last selected

  uint8_t StartCursorStart = 6, StartCursorEnd = 7;  // the cursor shape at start-up

  int16_t LastError = 0;  // 0 = no error; a success never clears it
  std::function<ShortString(int16_t)> ErrorTextProc;
};
extern State state;

// ---------------------------------------------------------------------------------------------
// Lifecycle and errors.

// Resets the module state and runs InitScreen. This function can't fail (a failed page
// record is recorded in LastError; the visible screen stays usable).
void Start();

// The window layer's links, kept across Start(): its composition (RecomposeScreen /
// RefreshScreen) and whether any window is open (SelectBackground). An empty function keeps
// the default: do nothing; "open" when page 7 exists. This function can't fail.
void SetWindowHooks(std::function<void()> recompose, std::function<void()> refresh,
                    std::function<bool()> windowsOpen);

// Marks every page absent, books and fills page 0 (video memory, 80 x ScreenRows, full
// view, cursor 1,1, relative), selects it and remembers the start-up cursor shape. Records
// 1001 or 1002 when the heap budget has no room for the page record; page 0 is still the
// target then.
void InitScreen();

// Program end: clears video memory (blank, LightGray on Black) with the cursor at 1,1 and the
// console's TextAttr back to LightGray on Black, as the text-mode switch would, puts back the
// cursor shape of start-up and restores the terminal.
void ShutdownScreen();

// The message of an error number: 1001 "Insufficient memory to initialize program", 1002
// "Virtual page allocation error", any other (0 included) "Internal Fast error".
ShortString ErrorText(int16_t code);

// ---------------------------------------------------------------------------------------------
// Selecting the target.

// Makes page n the target (0: the visible screen). An absent page or n > 8 is ignored.
void SelectPage(uint8_t n);

// Makes the window layer's saved background (page 7) the target, with the whole screen as
// its view until the next SetView (the page keeps the view saved with it). Does nothing while
// no window is open.
void SelectBackground();

// Makes a window's record the target. CurrentPage is left as it is. A null pointer is ignored.
void SelectWindowTarget(WindowTarget* w);

// When w is the target, page 0 becomes the target; otherwise nothing. Call before a window
// record goes away. This function can't fail.
void ForgetWindowTarget(const WindowTarget* w);

// True when w is the current target. This function can't fail.
bool IsWindowTarget(const WindowTarget* w);

// Sets the view in the target's record. Ignored unless
// 1 <= x1 <= x2 <= TargetWidth and 1 <= y1 <= y2 <= TargetHeight.
void SetView(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);

// flag true: positions are buffer coordinates; false: relative to the view. Stored in the
// target's record. SwapAbsolute does the same and returns the previous setting (true when
// positions were absolute). These functions can't fail.
void SetAbsolute(bool flag);
bool SwapAbsolute(bool flag);

// The page record of page n, or null when the page is absent or n > 8. Page 7's Cells are
// the window layer's background while windows are open.
const Page* PageRecord(uint8_t n);
bool PageExists(uint8_t n);

// The rectangle the writers clip to on the current target: its view when positions are
// relative (the whole screen for the background), else the whole buffer. Empty when the
// target has no cells. This function can't fail.
Area TargetArea();

// True when the target is page 0 or the topmost window: what is written there shows at once.
bool TargetLive();

// The screen offset of the window target's coordinates: (dx, dy) such that a position
// (x, y) of the target lies on screen cell (x + dx, y + dy): Left - 1, plus ViewLeft - 1 when
// relative (likewise for rows). False and 0, 0 when the target is not a window.
bool TargetOrigin(int16_t& dx, int16_t& dy);

// The window layer's composition, through its hooks (SetWindowHooks): put the stack on the
// screen (all of it / only the top window when the composition is valid).
void RecomposeScreen();
void RefreshScreen();

// ---------------------------------------------------------------------------------------------
// Writing and reading cells, on the current target. Texts are cut to 255 characters. Every
// writer clips to the area (the view when relative, else the whole buffer) and writes nothing
// when the area does not fit in the buffer. Writing never moves the cursor.

// The central writer. x = 0 centres the text across the area (FastCentre), y = 0 centres it
// vertically (FastMiddle), attr = KeepAttr writes characters only. A CR, LF, CR LF or LF CR
// blanks the rest of the row and continues at column 1 of the next row; a break on the last
// row followed by more text scrolls the area up one row. Text beyond column W is dropped,
// breaks in it included.
void FastWrite(uint8_t x, uint8_t y, uint8_t attr, std::string_view s);

// FastWrite keeping the attributes in place (x or y 0 centre as in FastWrite).
void FastWriteChars(uint8_t x, uint8_t y, std::string_view s);

// Writes s centred on row y: column (A - len) div 2 + 1 where A is the view width (relative)
// or the buffer width; column 1 when s is longer than A or the column leaves the view.
void FastCentre(uint8_t y, uint8_t attr, std::string_view s);

// Writes s at column x on row (B div 2), at least 1, B the view or buffer height.
void FastMiddle(uint8_t x, uint8_t attr, std::string_view s);

// Writes s so that it ends at column xRight; when it does not fit, only its last xRight
// characters, from column 1.
void FastRight(uint8_t xRight, uint8_t y, uint8_t attr, std::string_view s);

// Writes a hot-key text from column x: the pieces between markers alternate between attr
// (first) and hotAttr; markers take no column. x must be at least 1.
void FastHotkey(uint8_t x, uint8_t y, uint8_t hotAttr, uint8_t attr, std::string_view s);

// FastHotkey centred as FastCentre centres, by the text's length without markers.
void FastHotkeyCentre(uint8_t y, uint8_t hotAttr, uint8_t attr, std::string_view s);

// The length of a hot-key text without its markers. This function can't fail.
uint8_t HotkeyLength(std::string_view s);

// Fills the rectangle with ch in attr: a row of x2 - x1 + 1 copies written with FastWrite at
// (x1, y) for each y from y1 to y2; nothing when x2 < x1 or y2 < y1.
void FastFill(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t ch);

// FastFill with blanks.
void FastClear(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr);

// Reads one cell (position in the target's coordinate mode, no clipping to the view). A cell
// outside the buffer leaves attr and ch unaltered.
void FastRead(uint8_t x, uint8_t y, uint8_t& attr, uint8_t& ch);

// The attribute of one cell, as FastRead; 0 for a cell outside the buffer.
uint8_t FastAttrAt(uint8_t x, uint8_t y);

// Copies the rectangle (buffer coordinates, whatever the mode) out of the target into dest,
// row after row, (x2 - x1 + 1) x (y2 - y1 + 1) cells. Cells of the rectangle outside the
// buffer leave their place in dest unaltered; nothing when x2 < x1 or y2 < y1.
void GetRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, host::Cell* dest);

// The reverse of GetRect: src's cells go into the rectangle; cells outside the buffer are
// skipped.
void PutRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const host::Cell* src);

// ---------------------------------------------------------------------------------------------
// Pages.

// Copies the visible screen into page n (0-8), allocating it as needed, with the current
// target's cursor and page 0's view. On failure records 1001 (no room for the record) or
// 1002 (no room for the cells); the page stays absent.
void SaveScreen(uint8_t n);

// Copies page n (1-8) back to the screen (clipped to the smaller size), selects page 0 and
// gives it the page's cursor position, shape and view. An absent page is ignored.
void RestoreScreen(uint8_t n);

// Releases page n (1-8; page 0 is never released); when it was the target or the current
// page, page 0 becomes so. An absent page is ignored.
void FreePage(uint8_t n);

// Copies one rectangle of page n (1-8) to the same cells of the screen, clipped to both.
void CopyPageRect(uint8_t n, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);

// ---------------------------------------------------------------------------------------------
// Cursor, on the current target. On page 0 it is the hardware cursor; on a window the
// window's own cursor (and the hardware cursor too while it is the top window); on pages 1-8
// the page record's.

// The cursor's position and shape. On the screen: the hardware cursor's column and row and
// its scan lines (a hidden cursor reads as 0, 0).
void GetCursor(uint8_t& x, uint8_t& y, uint8_t& start, uint8_t& end);

// Moves the cursor (a position in the target's coordinate mode). On the top window the
// hardware cursor goes to the window's screen cell, or is hidden when that cell is off the
// screen (until the next SetCursorShape). This function can't fail.
void FastGotoXY(uint8_t x, uint8_t y);

// The cursor's column / row in the target's coordinate mode. These functions can't fail.
uint8_t FastWhereX();
uint8_t FastWhereY();

// Sets the cursor shape as first and last scan line; (0, 0) hides the cursor. This function
// can't fail.
void SetCursorShape(uint8_t start, uint8_t end);

// Scan lines of a character cell: on page 0, 14 for a monochrome display adapter, 8 for
// colour graphics and EGA colour, else the font height (16); on other pages 14 or 8.
uint16_t CursorHeight();

// Shapes: block (0, CursorHeight), underline (CursorHeight - 3, CursorHeight - 2), hidden.
void BlockCursor();
void UnderlineCursor();
void HideCursor();

}  // namespace screen
