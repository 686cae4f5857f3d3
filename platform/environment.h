// The host's settings as the environment gives them: a variable's text, and the on/off switches.
#pragma once

#include <string>

namespace environment {

// The value of variable name, "" when it is unset.
std::string Text(const char* name);
// True when variable name is set to anything but "" or "0".
bool Flag(const char* name);

}  // namespace environment
