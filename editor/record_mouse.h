// The mouse on the record screen: each command's label, clicked, acts as its key.
#pragma once

#include <vector>

#include "platform/console.h"

namespace record_mouse {

// The record screen's click regions: a single click for the commands that open a dialog or
// move, a double click for those that write at once (the flags F to N and the stats reset).
// Labels without a command (O, P, R) and everything else get none. This function can't fail.
std::vector<console::ClickRegion> Regions();

// Hands Regions() to the console's key reading, which only the command loop uses.
void Install();

}  // namespace record_mouse
