// The host's settings as the environment gives them.
#include "platform/environment.h"

#include <cstdlib>

namespace environment {

std::string Text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool Flag(const char* name) {
  std::string v = Text(name);
  return !v.empty() && v != "0";
}

}  // namespace environment
