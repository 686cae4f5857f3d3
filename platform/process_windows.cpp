// The local clock, the process id, the console test and the held termination, on Windows.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/fileio_windows.h"
#include "platform/process.h"
#include "platform/process_windows.h"

namespace process {
namespace {

struct State {
  std::function<int64_t()> clock;
  // Holds of the termination under way. Ctrl+C and the console's close arrive on a thread of
  // their own, which waits for the holds to end (AwaitRelease); once it waits, no new hold
  // begins: the process is about to end.
  std::mutex lock;
  std::condition_variable changed;
  int holds = 0;
  bool ending = false;
};

State& S() {
  static State s;
  return s;
}

std::time_t NowSeconds() {
  return S().clock ? static_cast<std::time_t>(S().clock()) : std::time(nullptr);
}

// The local broken-down time of t; a zero time when the zone cannot be read.
std::tm Local(std::time_t t) {
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) tm = std::tm{};
  return tm;
}

// The time written by strftime's pattern ("" when it does not fit).
std::string Format(const std::tm& tm, const char* pattern) {
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

}  // namespace

// The C library's %z gives the zone's name here, not its offset: the offset is the local time
// read as UTC less the time itself.
std::vector<std::string> Arguments(int argc, char** argv) {
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(dosfile::winio::Narrow(wide[i]));
  LocalFree(wide);
  static const UINT before = GetConsoleOutputCP();
  if (before != 0 && before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
    std::atexit([] { SetConsoleOutputCP(before); });
  return args;
}

std::string LocalTimeText() {
  std::time_t t = NowSeconds();
  std::tm tm = Local(t);
  std::tm as_utc = tm;
  int64_t offset = static_cast<int64_t>(_mkgmtime(&as_utc)) - static_cast<int64_t>(t);
  if (offset < -24 * 3600 || offset > 24 * 3600) offset = 0;
  int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+',
                static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
  return Format(tm, "%Y-%m-%dT%H:%M:%S") + zone;
}

std::string StampText() {
  return Format(Local(NowSeconds()), "%Y%m%d-%H%M%S");
}

uint32_t Id() {
  return static_cast<uint32_t>(GetCurrentProcessId());
}

bool Exists(uint32_t id) {
  if (id == 0) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to ask
  DWORD code = 0;
  bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

// Nobody is root here: the history's files take their directory's access rules.
bool RunsAsRoot() {
  return false;
}

std::string DayText(uint32_t days_back) {
  std::tm tm = Local(NowSeconds());
  // Noon, so that a day of 23 or 25 hours cannot move the result to a neighbouring date.
  tm.tm_hour = 12;
  tm.tm_min = tm.tm_sec = 0;
  tm.tm_mday -= static_cast<int>(days_back);
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return "";
  return Format(Local(t), "%Y%m%d");
}

bool InputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// A write to a pipe whose reader went away fails (EPIPE) here anyway: there is no signal.
void IgnoreBrokenPipe() {}

void HoldTermination() {
  State& s = S();
  std::unique_lock<std::mutex> held(s.lock);
  s.changed.wait(held, [&s] { return !s.ending; });
  ++s.holds;
}

void ReleaseTermination() {
  State& s = S();
  std::lock_guard<std::mutex> held(s.lock);
  if (s.holds > 0 && --s.holds == 0) s.changed.notify_all();
}

void AwaitRelease() {
  State& s = S();
  std::unique_lock<std::mutex> held(s.lock);
  s.ending = true;
  s.changed.wait(held, [&s] { return s.holds == 0; });
}

void SetClock(std::function<int64_t()> clock) {
  S().clock = std::move(clock);
}

}  // namespace process
