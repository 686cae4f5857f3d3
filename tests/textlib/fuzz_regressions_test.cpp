// Inputs found by fuzzing the text library, kept as regression tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "textlib/colorcode.h"

namespace {

// A tilde before a character that starts no command is a one-character command: carrying it
// out looked at the character after the tilde through a view of the tilde alone (a read past
// the view's end, which libstdc++'s checked build stops). The write itself must stay: the
// tilde dropped, the character shown.
TEST(FuzzRegressions, TildeBeforeAnOrdinaryCharacterIsDropped) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"a~Qb", "aQb"},
      {"~\x08\x8d", "\x08\x8d"},
      {"~~B1x", "x"},  // the second tilde starts a command of its own
      {"x~", "x"},
  };
  for (const auto& c : cases) {
    headless::Start();
    console::Start();
    textlib::Start();
    textlib::WriteText(c.text);
    EXPECT_EQ(headless::Text(1, 1, 8), std::string(c.shown) + std::string(8 - strlen(c.shown), ' '))
        << c.text;
    EXPECT_EQ(textlib::StripCodes(c.text), c.shown) << c.text;
  }
}

}  // namespace
