// The host's settings: a variable's text as UTF-8 and the on/off switches.
#include "platform/environment.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/fileio_windows.h"
#else
#include <cstdlib>
#endif

namespace {

constexpr const char* kName = "TOLVANIK_ENVIRONMENT_TEST";

// Sets (or with nullptr removes) the variable in the process's own environment.
void Set(const char* utf8) {
#ifdef _WIN32
  std::wstring value = utf8 ? dosfile::winio::Wide(utf8) : std::wstring();
  SetEnvironmentVariableW(dosfile::winio::Wide(kName).c_str(), utf8 ? value.c_str() : nullptr);
#else
  if (utf8) {
    setenv(kName, utf8, 1);
  } else {
    unsetenv(kName);
  }
#endif
}

TEST(Environment, TextAndFlagAsSet) {
  struct Case {
    const char* value;
    bool flag;
  };
  const Case cases[] = {{nullptr, false},
                        {"", false},
                        {"0", false},
                        {"1", true},
                        {"no", true},
                        {"00", true},
                        // Beyond any ANSI code page: read whole, as UTF-8.
                        {"C:\\Zo\xc3\xab\\\xd0\x96\xe2\x82\xac", true}};
  for (const Case& c : cases) {
    Set(c.value);
    EXPECT_EQ(environment::Text(kName), c.value ? c.value : "") << (c.value ? c.value : "unset");
    EXPECT_EQ(environment::Flag(kName), c.flag) << (c.value ? c.value : "unset");
  }
  Set(nullptr);
}

}  // namespace
