// The host's settings as the environment gives them.
#include "platform/environment.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/fileio_windows.h"
#else
#include <cstdlib>
#endif

namespace environment {

#ifdef _WIN32
// The process's own environment in UTF-16, as its arguments are read: the C library's copy is in
// the ANSI code page, which loses a path such as TOLVANIK_HISTORY's outside it.
std::string Text(const char* name) {
  const std::wstring wide_name = dosfile::winio::Wide(name);
  DWORD need = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (need == 0) return "";
  std::wstring value(need, L'\0');
  DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), need);
  if (got == 0 || got >= need) return "";
  value.resize(got);
  return dosfile::winio::Narrow(value);
}
#else
std::string Text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
#endif

bool Flag(const char* name) {
  std::string v = Text(name);
  return !v.empty() && v != "0";
}

}  // namespace environment
