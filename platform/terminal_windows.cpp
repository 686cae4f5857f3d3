// The Windows console as the terminal back end: VT output through the shared renderer, console
// input records through the Windows decoder, the console's modes saved and given back.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/environment.h"
#include "platform/host.h"
#include "platform/process_windows.h"
#include "platform/screen_view.h"
#include "platform/term_cp437.h"
#include "platform/term_output.h"
#include "platform/terminal.h"
#include "platform/win_input.h"

namespace terminal {
namespace {

// Exit codes as the POSIX host gives them for the signals these events stand for.
constexpr int kExitInterrupt = kExitSignalBase + 2;  // Ctrl+C, Ctrl+Break (SIGINT)
constexpr int kExitClosed = kExitTerminalLost;       // the console closed, logoff, shutdown

// The program's modes: the alternate screen, no automatic wrap at the right edge.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l";
// Back to the console's own: pen, wrap, cursor shape and visibility, the normal screen.
constexpr char kRestore[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1049l";

struct Session {
  bool active = false;
  // Cells instead of VT: video memory goes into a screen buffer of the program's own through the
  // console's cell calls (see UseCells).
  bool cells = false;
  HANDLE screen = INVALID_HANDLE_VALUE;  // that screen buffer, while cells
  host::Cell drawn[host::kScreenCells];  // what it shows
  bool drawn_valid = false;
  int view_top = 0;                      // the screen's row on the window's first (0-based)
  int notice_rows = 0, notice_cols = 0;  // the size notice is up for this size (0: not up)
  CONSOLE_CURSOR_INFO cursor_drawn{};
  COORD cursor_at_drawn{-1, -1};
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  DWORD in_mode = 0, out_mode = 0;  // as the console had them
  UINT out_cp = 0, in_cp = 0;
  term_output::Settings out_settings;
  term_output::Shown shown;
  win_input::Decoder decoder;
  int rows = 0, cols = 0;
  SHORT window_top = 0, window_left = 0;  // the window's place in the screen buffer
  bool keep_screen = false;
  bool silent = false;
  bool beeping = false;
  ULONGLONG epoch = 0;
  std::vector<win_input::Event> events;
};

Session& S() {
  // Never destroyed: the exit handler and the control thread may still need it.
  static Session* s = new Session();
  return *s;
}

// Serializes the console's restore between the program's thread and the control thread.
CRITICAL_SECTION& RestoreLock() {
  static CRITICAL_SECTION* c = [] {
    auto* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  return *c;
}

uint64_t NowMs() {
  return GetTickCount64() - S().epoch;
}

void WriteAll(std::string_view data) {
  Session& s = S();
  size_t done = 0;
  while (done < data.size()) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(data.size() - done > 65536 ? 65536 : data.size() - done);
    if (!WriteFile(s.out, data.data() + done, chunk, &n, nullptr) || n == 0) return;
    done += n;
  }
}

void QuerySize() {
  Session& s = S();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(s.cells ? s.screen : s.out, &info)) {
    s.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    s.cols = info.srWindow.Right - info.srWindow.Left + 1;
    s.window_top = info.srWindow.Top;
    s.window_left = info.srWindow.Left;
  } else {
    s.rows = s.cols = 0;  // unknown: taken as 80 x 25
  }
}

// The console's cursor size (percent of the cell) for the host's shape in scan lines 0-7.
DWORD CursorSize(uint8_t start, uint8_t end) {
  int lines = end >= start ? end - start + 1 : 8 - start + end + 1;
  int percent = lines * 100 / 8;
  return static_cast<DWORD>(percent < 1 ? 1 : (percent > 100 ? 100 : percent));
}

// The console's cursor as the cells show it: its shape, and hidden where it is off the view.
void ShowCursorCells(CONSOLE_CURSOR_INFO cursor) {
  Session& s = S();
  if (cursor.bVisible != s.cursor_drawn.bVisible || cursor.dwSize != s.cursor_drawn.dwSize) {
    SetConsoleCursorInfo(s.screen, &cursor);
    s.cursor_drawn = cursor;
  }
}

// The size notice over the whole window of rows x cols, once per size, the cursor hidden.
void NoticeCells() {
  Session& s = S();
  if (s.notice_rows == s.rows && s.notice_cols == s.cols) return;
  const screen_view::Notice notice = screen_view::NoticeFor(s.rows, s.cols);
  std::vector<CHAR_INFO> info(static_cast<size_t>(s.rows) * static_cast<size_t>(s.cols));
  for (CHAR_INFO& c : info) {
    c.Char.UnicodeChar = L' ';
    c.Attributes = 0x07;
  }
  for (int i = 0; i < 3 && notice.top + i < s.rows; ++i) {
    const std::string& line = notice.lines[static_cast<size_t>(i)];
    const int col = screen_view::NoticeColumn(line, s.cols);
    for (size_t k = 0; k < line.size(); ++k)
      info[static_cast<size_t>((notice.top + i) * s.cols + col) + k].Char.UnicodeChar =
          static_cast<WCHAR>(line[k]);
  }
  SMALL_RECT area{0, 0, static_cast<SHORT>(s.cols - 1), static_cast<SHORT>(s.rows - 1)};
  WriteConsoleOutputW(s.screen, info.data(),
                      COORD{static_cast<SHORT>(s.cols), static_cast<SHORT>(s.rows)}, COORD{0, 0},
                      &area);
  ShowCursorCells(CONSOLE_CURSOR_INFO{s.cursor_drawn.dwSize ? s.cursor_drawn.dwSize : 25, FALSE});
  s.notice_rows = s.rows;
  s.notice_cols = s.cols;
  s.drawn_valid = false;  // the screen comes back whole
}

// Video memory into the program's screen buffer: the PC's attribute byte is the console's own
// (blue, green, red, intensity; the same for the background; blink shows as a bright
// background), each character its code page 437 glyph. Only what changed is written. A window
// of 24 rows shows 24 of the 25 (screen_view), one too small the size notice, as terminals do.
void PresentCells() {
  Session& s = S();
  const host::Cell* cells = host::VideoCells();
  if (term_output::TooSmall(s.rows, s.cols)) return NoticeCells();
  s.notice_rows = s.notice_cols = 0;
  const int top = screen_view::Top(cells, s.rows), rows = screen_view::Rows(s.rows);
  if (!s.drawn_valid || top != s.view_top || std::memcmp(s.drawn, cells, sizeof s.drawn) != 0) {
    static CHAR_INFO info[host::kScreenCells];
    for (int i = 0; i < host::kScreenCells; ++i) {
      char32_t cp = cells[i].ch == 0 ? U' ' : term_cp437::ToUnicode(cells[i].ch);
      info[i].Char.UnicodeChar = static_cast<WCHAR>(cp <= 0xFFFF ? cp : U'?');
      info[i].Attributes = s.out_settings.mono
                               ? static_cast<WORD>(cells[i].attr & 0x08 ? 0x0F : 0x07)
                               : static_cast<WORD>(cells[i].attr);
    }
    SMALL_RECT area{0, 0, host::kScreenCols - 1, static_cast<SHORT>(rows - 1)};
    WriteConsoleOutputW(s.screen, info + top * host::kScreenCols,
                        COORD{host::kScreenCols, static_cast<SHORT>(rows)}, COORD{0, 0}, &area);
    std::memcpy(s.drawn, cells, sizeof s.drawn);
    s.drawn_valid = true;
    s.view_top = top;
  }
  CONSOLE_CURSOR_INFO cursor{CursorSize(host::CursorStart() & 0x1F, host::CursorEnd()),
                             host::CursorVisible() ? TRUE : FALSE};
  const uint8_t col = host::CursorCol(), row = host::CursorRow();
  if (col < 1 || col > host::kScreenCols || row <= top || row > top + rows) cursor.bVisible = FALSE;
  ShowCursorCells(cursor);
  COORD at{static_cast<SHORT>(col - 1), static_cast<SHORT>(row - 1 - top)};
  if (cursor.bVisible && (at.X != s.cursor_at_drawn.X || at.Y != s.cursor_at_drawn.Y)) {
    SetConsoleCursorPosition(s.screen, at);
    s.cursor_at_drawn = at;
  }
}

void Present() {
  Session& s = S();
  if (!s.active) return;
  if (s.cells) return PresentCells();
  term_output::Cursor c;
  c.col = host::CursorCol();
  c.row = host::CursorRow();
  c.start = host::CursorStart();
  c.end = host::CursorEnd();
  const host::Cell* cells = host::VideoCells();
  if (!term_output::Changed(s.shown, cells, c, s.rows, s.cols)) return;
  WriteAll(term_output::Frame(s.shown, cells, c, s.out_settings, s.rows, s.cols));
}

// Gives the console back its modes, code pages and normal screen (with the screen's text left
// on it when asked). Safe to call more than once, from either thread.
void Restore() {
  EnterCriticalSection(&RestoreLock());
  Session& s = S();
  if (s.active) {
    s.active = false;
    std::string after;
    if (s.keep_screen)
      after = term_output::KeepScreenText(host::VideoCells(), s.out_settings) + "\x1b[0m";
    if (s.cells) {
      SetConsoleActiveScreenBuffer(s.out);
      CloseHandle(s.screen);
      s.screen = INVALID_HANDLE_VALUE;
      if (!after.empty()) WriteAll(after);
    } else {
      WriteAll(std::string(kRestore) + after);
    }
    SetConsoleMode(s.in, s.in_mode);
    SetConsoleMode(s.out, s.out_mode);
    if (s.out_cp) SetConsoleOutputCP(s.out_cp);
    if (s.in_cp) SetConsoleCP(s.in_cp);
    CloseHandle(s.in);
    CloseHandle(s.out);
    s.in = s.out = INVALID_HANDLE_VALUE;
  }
  LeaveCriticalSection(&RestoreLock());
}

[[noreturn]] void Exit(int code) {
  Restore();
  std::exit(code);
}

// Ctrl+C, Ctrl+Break and the console's close, on a thread of their own: a record write under
// way finishes first (Windows ends the process when this returns, or some seconds after a
// close), then the console is given back on the same path as every other end.
BOOL WINAPI OnControl(DWORD type) {
  process::AwaitRelease();
  Restore();
  ExitProcess(type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? kExitInterrupt : kExitClosed);
}

// While the size notice hides the screen, keys and clicks are dropped: the operator cannot see
// what they would do to live data. Mouse reports still arrive as released buttons, so that no
// button stays held in a tracking loop; a 24-row view shifts their rows.
void Deliver() {
  Session& s = S();
  for (const win_input::Event& e : s.events) {
    const bool hidden = term_output::TooSmall(s.rows, s.cols);
    if (e.kind == win_input::Event::kKey) {
      if (!hidden) host::PushKeyStroke(e.key);
    } else if (e.kind == win_input::Event::kMouse) {
      int col = e.col - s.window_left,
          row = e.row - s.window_top + (s.cells ? s.view_top : s.shown.top);
      col = col < 1 ? 1 : (col > host::kScreenCols ? host::kScreenCols : col);
      row = row < 1 ? 1 : (row > host::kScreenRows ? host::kScreenRows : row);
      host::MouseReport(hidden ? 0 : e.buttons, static_cast<uint8_t>(col),
                        static_cast<uint8_t>(row), e.shift);
    } else {
      // Whatever the new size, the console may have reflowed or cleared: repaint everything.
      // The cells' own screen buffer is the size the event gives (the console sizes the active
      // buffer to its window); a VT console's window is asked.
      if (s.cells) {
        s.rows = e.rows;
        s.cols = e.cols;
        s.drawn_valid = false;
        s.notice_rows = s.notice_cols = 0;
      } else {
        QuerySize();
        term_output::Forget(s.shown);
      }
      Present();
    }
  }
}

// Copies one console record for the decoder.
win_input::Record Copy(const INPUT_RECORD& in) {
  win_input::Record r;
  switch (in.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD& k = in.Event.KeyEvent;
      r.kind = win_input::Record::kKey;
      r.key_down = k.bKeyDown != FALSE;
      r.repeat = k.wRepeatCount;
      r.vk = k.wVirtualKeyCode;
      r.scan = k.wVirtualScanCode;
      r.ch = static_cast<char16_t>(k.uChar.UnicodeChar);
      r.control = k.dwControlKeyState;
      break;
    }
    case MOUSE_EVENT: {
      const MOUSE_EVENT_RECORD& m = in.Event.MouseEvent;
      r.kind = win_input::Record::kMouse;
      r.x = m.dwMousePosition.X;
      r.y = m.dwMousePosition.Y;
      r.buttons = m.dwButtonState;
      r.flags = m.dwEventFlags;
      r.control = m.dwControlKeyState;
      break;
    }
    case WINDOW_BUFFER_SIZE_EVENT:
      r.kind = win_input::Record::kSize;
      r.cols = in.Event.WindowBufferSizeEvent.dwSize.X;
      r.rows = in.Event.WindowBufferSizeEvent.dwSize.Y;
      break;
    default:
      break;
  }
  return r;
}

// Waits at most timeout_ms (-1: no limit) for console input without polling; what arrives goes
// to the host. With until_input it returns once some input has been delivered.
void Wait(int timeout_ms, bool until_input) {
  Session& s = S();
  const uint64_t start = NowMs();
  for (;;) {
    DWORD wait = INFINITE;
    if (timeout_ms >= 0) {
      const uint64_t spent = NowMs() - start, limit = static_cast<uint64_t>(timeout_ms);
      if (spent >= limit && limit > 0) return;
      wait = static_cast<DWORD>(spent >= limit ? 0 : limit - spent);
    }
    HANDLE handles[1] = {s.in};
    DWORD r = WaitForMultipleObjects(1, handles, FALSE, wait);
    if (r == WAIT_FAILED) Exit(kExitClosed);
    if (r == WAIT_TIMEOUT) return;
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!ReadConsoleInputW(s.in, records, 64, &n)) Exit(kExitClosed);
    s.events.clear();
    for (DWORD i = 0; i < n; ++i) win_input::Decode(s.decoder, Copy(records[i]), s.events);
    if (!s.events.empty()) {
      Deliver();
      if (until_input) return;
    }
    if (timeout_ms == 0) return;
  }
}

void Pump(int timeout_ms) {
  if (!S().active) {
    // After the shutdown there is nothing to read: wait without spinning.
    ::Sleep(static_cast<DWORD>(timeout_ms < 0 || timeout_ms > 100 ? 100 : timeout_ms));
    return;
  }
  Wait(timeout_ms, true);
}

void Sleep(uint32_t ms) {
  if (!S().active) {
    ::Sleep(ms);
    return;
  }
  const uint64_t end = NowMs() + ms;
  Pump(0);
  for (uint64_t now = NowMs(); now < end; now = NowMs()) Pump(static_cast<int>(end - now));
}

// No descriptors to watch here: the time, with the console's input read meanwhile.
void WaitReadable(int, int32_t timeout_ms) {
  if (S().active) {
    Wait(timeout_ms, false);
    return;
  }
  if (timeout_ms > 0) ::Sleep(static_cast<DWORD>(timeout_ms));
}

// One bell per beep, however many tones it has (TOLVANIK_SILENT: none).
void Tone(uint16_t hz) {
  Session& s = S();
  if (hz == 0) {
    s.beeping = false;
    return;
  }
  if (s.beeping) return;
  s.beeping = true;
  if (s.active && !s.silent) WriteAll("\a");
}

// Wine's console (8.0) loses parts of larger VT writes on their way to the Unix terminal, where
// its cell calls arrive whole: under Wine the screen goes through the cells.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void ReadSettings(bool& mono, bool& mouse) {
  Session& s = S();
  mono = environment::Flag("TOLVANIK_MONO") || !environment::Text("NO_COLOR").empty();
  mouse = !environment::Flag("TOLVANIK_NOMOUSE");
  term_output::Settings o;
  o.mono = mono;
  o.truecolour = !mono && (environment::Text("COLORTERM") == "truecolor" ||
                           environment::Text("COLORTERM") == "24bit");
  o.blink_as_bright = environment::Text("TOLVANIK_BLINK") == "bright";
  o.raw_cp437 = charset::Chosen().kind == charset::Kind::kCp437;
  s.out_settings = o;
  const std::string console = environment::Text("TOLVANIK_CONSOLE");
  s.cells = console == "cells" || (console != "vt" && UnderWine());
  s.silent = environment::Flag("TOLVANIK_SILENT");
}

Failure g_start_failure = Failure::kNone;

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

bool Active() {
  return S().active;
}

Failure StartFailure() {
  return g_start_failure;
}

// The console is the process's own (CONIN$ and CONOUT$), whatever its standard handles are.
bool Start(const Options& options) {
  Session& s = S();
  if (s.active) host::Shutdown();
  g_start_failure = Failure::kNone;
  HANDLE in = OpenConsole(L"CONIN$"), out = OpenConsole(L"CONOUT$");
  DWORD in_mode = 0, out_mode = 0;
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &in_mode) ||
      !GetConsoleMode(out, &out_mode)) {
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    g_start_failure = Failure::kNoTerminal;
    return false;
  }
  s.in = in;
  s.out = out;
  s.in_mode = in_mode;
  s.out_mode = out_mode;
  s.out_cp = GetConsoleOutputCP();
  s.in_cp = GetConsoleCP();
  s.epoch = GetTickCount64();
  s.keep_screen = false;
  s.beeping = false;
  bool mono = false, mouse = true;
  ReadSettings(mono, mouse);
  win_input::Reset(s.decoder);

  SetConsoleOutputCP(s.out_settings.raw_cp437 ? 437 : CP_UTF8);
  // VT sequences out, no line-end translation (a console without VT processing gets the cells);
  // records in: keys, the window's size, the mouse (quick edit off, so that a click is the
  // program's), Ctrl+C to the control handler.
  if (!s.cells &&
      !SetConsoleMode(out, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                               DISABLE_NEWLINE_AUTO_RETURN))
    s.cells = true;
  if (s.cells) {
    // The program's own screen buffer stands for the alternate screen.
    s.screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (s.screen == INVALID_HANDLE_VALUE) {
      CloseHandle(in);
      CloseHandle(out);
      g_start_failure = Failure::kNoTerminal;
      return false;
    }
    SetConsoleScreenBufferSize(s.screen, COORD{host::kScreenCols, host::kScreenRows});
    SetConsoleActiveScreenBuffer(s.screen);
    s.drawn_valid = false;
    s.view_top = 0;
    s.notice_rows = s.notice_cols = 0;
    s.cursor_drawn = CONSOLE_CURSOR_INFO{0, TRUE};
    s.cursor_at_drawn = COORD{-1, -1};
  }
  SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                         (mouse ? ENABLE_MOUSE_INPUT : 0));
  if (options.install_signal_handlers) SetConsoleCtrlHandler(OnControl, TRUE);
  static bool at_exit = false;
  if (!at_exit) {
    at_exit = true;
    std::atexit([] { Restore(); });
  }
  s.active = true;
  if (!s.cells) WriteAll(kEnter);
  QuerySize();
  term_output::Forget(s.shown);

  host::Backend b;
  b.present = Present;
  b.pump = Pump;
  b.now_ms = NowMs;
  b.sleep = Sleep;
  b.tone = Tone;
  b.shutdown = Restore;
  b.keep_screen_on_exit = [](bool keep) { S().keep_screen = keep; };
  b.wait_readable = WaitReadable;
  b.colour = !mono;
  b.mouse = mouse;
  host::InstallBackend(std::move(b));
  return true;
}

}  // namespace terminal
