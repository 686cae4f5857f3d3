// The Windows console host on a real console: its modes and code pages while it runs, and the
// console's own given back at the end, in both ways of drawing; the cells following the window's
// size; Ctrl+C waiting for a write under way. Skipped without a console (CTest runs them
// through tests/hosts on a pseudo-terminal under Wine).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "tests/support/scratch_dir.h"

namespace {

struct Modes {
  DWORD in = 0, out = 0;
  UINT in_cp = 0, out_cp = 0;
};

Modes Read(HANDLE in, HANDLE out) {
  Modes m;
  GetConsoleMode(in, &m.in);
  GetConsoleMode(out, &m.out);
  m.in_cp = GetConsoleCP();
  m.out_cp = GetConsoleOutputCP();
  return m;
}

HANDLE Open(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(ConsoleHostWindows, ModesAndCodePagesAreGivenBack) {
  HANDLE in = Open(L"CONIN$"), out = Open(L"CONOUT$");
  DWORD probe;
  if (!GetConsoleMode(in, &probe) || !GetConsoleMode(out, &probe)) GTEST_SKIP() << "no console";
  // A console in a shell's modes, unlike the program's: lines, echo, code page 850.
  SetConsoleMode(in, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  SetConsoleOutputCP(850);
  const Modes before = Read(in, out);
  for (const char* how : {"vt", "cells"}) {
    _putenv_s("TOLVANIK_CONSOLE", how);
    terminal::Options options;
    options.install_signal_handlers = false;
    ASSERT_TRUE(terminal::Start(options)) << how;
    const Modes during = Read(in, out);
    EXPECT_EQ(during.in & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u) << how;
    EXPECT_NE(during.in & ENABLE_WINDOW_INPUT, 0u) << how;
    EXPECT_NE(during.in & ENABLE_PROCESSED_INPUT, 0u) << how << ": Ctrl+C to the handler";
    EXPECT_EQ(during.out_cp, static_cast<UINT>(CP_UTF8)) << how;
    host::VideoCells()[0] = {'A', 0x1E};
    host::Flush();
    host::Shutdown();
    EXPECT_FALSE(terminal::Active()) << how;
    const Modes after = Read(in, out);
    EXPECT_EQ(after.in, before.in) << how;
    EXPECT_EQ(after.out, before.out) << how;
    EXPECT_EQ(after.out_cp, before.out_cp) << how;
    EXPECT_EQ(after.in_cp, before.in_cp) << how;
  }
  _putenv_s("TOLVANIK_CONSOLE", "");
  CloseHandle(in);
  CloseHandle(out);
}

// The text of row (0-based) of the console's active screen buffer, its first 80 columns.
std::string RowText(HANDLE shown, int row) {
  wchar_t text[80];
  DWORD n = 0;
  if (!ReadConsoleOutputCharacterW(shown, text, 80, COORD{0, static_cast<SHORT>(row)}, &n))
    return "";
  std::string out;
  for (DWORD i = 0; i < n; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return out;
}

// Puts text on the screen's row (1-based) from its first column.
void Put(int row, const std::string& text) {
  host::Cell* cells = host::VideoCells() + (row - 1) * host::kScreenCols;
  for (size_t i = 0; i < text.size(); ++i) cells[i] = {static_cast<uint8_t>(text[i]), 0x07};
}

// A record as the console gives it when its buffer takes a new size, and one of a key.
INPUT_RECORD SizeRecord(SHORT cols, SHORT rows) {
  INPUT_RECORD r{};
  r.EventType = WINDOW_BUFFER_SIZE_EVENT;
  r.Event.WindowBufferSizeEvent.dwSize = COORD{cols, rows};
  return r;
}
INPUT_RECORD KeyRecord(char c) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = TRUE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(c - 'a' + 'A');
  r.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(c);
  return r;
}

// Drawn as cells, the screen follows the buffer-size events as a terminal's size: the notice
// (keys dropped meanwhile) below 80 x 24, a 24-row view that keeps a used row 25 in sight, all
// 25 rows again.
TEST(ConsoleHostWindows, CellsFollowTheBufferSizeAsTerminalsDo) {
  HANDLE in = Open(L"CONIN$"), out = Open(L"CONOUT$");
  DWORD probe;
  if (!GetConsoleMode(in, &probe) || !GetConsoleMode(out, &probe)) GTEST_SKIP() << "no console";
  _putenv_s("TOLVANIK_CONSOLE", "cells");
  terminal::Options options;
  options.install_signal_handlers = false;
  ASSERT_TRUE(terminal::Start(options));
  HANDLE shown = Open(L"CONOUT$");  // the active screen buffer: the program's own now
  auto arrive = [in](INPUT_RECORD r) {
    DWORD n = 0;
    ASSERT_TRUE(WriteConsoleInputW(in, &r, 1, &n));
    host::WaitReadable(-1, 0);  // read and delivered
    host::Flush();
  };
  Put(1, "first row");
  Put(2, "second row");
  Put(25, "last row");
  host::Flush();

  arrive(SizeRecord(60, 20));
  EXPECT_EQ(RowText(shown, 8).substr(6, 47), "Please enlarge the terminal to at least 80 x 24");
  EXPECT_EQ(RowText(shown, 9).substr(23, 13), "(now 60 x 20)");
  arrive(KeyRecord('x'));
  EXPECT_FALSE(host::KeyWaiting()) << "a key is dropped while the screen is hidden";

  arrive(SizeRecord(80, 24));
  EXPECT_EQ(RowText(shown, 0).substr(0, 10), "second row") << "rows 2-25 while row 25 is used";
  EXPECT_EQ(RowText(shown, 23).substr(0, 8), "last row");
  Put(25, "        ");
  host::Flush();
  EXPECT_EQ(RowText(shown, 0).substr(0, 9), "first row") << "rows 1-24 once it is blank";

  arrive(SizeRecord(80, 25));
  EXPECT_EQ(RowText(shown, 0).substr(0, 9), "first row");
  EXPECT_EQ(RowText(shown, 1).substr(0, 10), "second row");
  arrive(KeyRecord('y'));
  ASSERT_TRUE(host::KeyWaiting());
  EXPECT_EQ(host::ReadKeyStroke().ch, 'y');

  host::Shutdown();
  _putenv_s("TOLVANIK_CONSOLE", "");
  CloseHandle(shown);
  CloseHandle(in);
  CloseHandle(out);
}

constexpr char kCtrlChild[] = "TOLVANIK_TEST_CTRL_CHILD";

// The child's side of the test below: the console host with its control handler, a write held
// against termination until the parent says, then the record written and the hold released.
// Skipped when run on its own.
TEST(ConsoleHostWindowsChild, WritesWhileHoldingTermination) {
  const char* file = std::getenv(kCtrlChild);
  if (!file) GTEST_SKIP() << "the other process of ACtrlCWaitsForTheWriteUnderWay";
  const std::string base = std::string("tolvanik-ctrl-") + std::getenv("TOLVANIK_TEST_CTRL_ID");
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (base + "-ready").c_str());
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (base + "-go").c_str());
  ASSERT_TRUE(ready && go);
  ASSERT_TRUE(terminal::Start(terminal::Options{}));
  process::HoldTermination();
  SetEvent(ready);
  ASSERT_EQ(WaitForSingleObject(go, 60000), WAIT_OBJECT_0);
  testing_support::WriteFile(file, "the whole record");
  process::ReleaseTermination();  // the control handler's wait ends: it ends the process
  WaitForSingleObject(GetCurrentProcess(), 60000);
  ADD_FAILURE() << "still running after Ctrl+C";
}

// Ctrl+C during a write: the process stays until the write is done, then ends with the
// interrupt's status, the console's modes given back.
TEST(ConsoleHostWindows, ACtrlCWaitsForTheWriteUnderWay) {
  HANDLE in = Open(L"CONIN$"), out = Open(L"CONOUT$");
  DWORD probe;
  if (!GetConsoleMode(in, &probe) || !GetConsoleMode(out, &probe)) GTEST_SKIP() << "no console";
  SetConsoleMode(in, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  const Modes before = Read(in, out);
  testing_support::TempDir dir;
  const std::string file = (dir.path() / "record").string();
  const std::string id = std::to_string(GetCurrentProcessId());
  const std::string base = "tolvanik-ctrl-" + id;
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (base + "-ready").c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (base + "-go").c_str());
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_filter=ConsoleHostWindowsChild.WritesWhileHoldingTermination";
  SetEnvironmentVariableA(kCtrlChild, file.c_str());
  SetEnvironmentVariableA("TOLVANIK_TEST_CTRL_ID", id.c_str());
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &start, &child));
  SetEnvironmentVariableA(kCtrlChild, nullptr);
  SetEnvironmentVariableA("TOLVANIK_TEST_CTRL_ID", nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  // Ctrl+C goes to every process of the console (Wine sends no other kind): this one ignores
  // it, for the rest of its run, as it may come late.
  SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 500), static_cast<DWORD>(WAIT_TIMEOUT))
      << "ended in the middle of its write";
  SetEvent(go);
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  EXPECT_EQ(code, static_cast<DWORD>(terminal::kExitSignalBase + 2));
  EXPECT_EQ(testing_support::ReadFile(file), "the whole record");
  const Modes after = Read(in, out);
  EXPECT_EQ(after.in, before.in);
  EXPECT_EQ(after.out, before.out);
  EXPECT_EQ(after.out_cp, before.out_cp);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  CloseHandle(ready);
  CloseHandle(go);
  CloseHandle(in);
  CloseHandle(out);
}

}  // namespace
