// The kit's start-up: every module's defaults, in the one order the modules rely on.
#pragma once

namespace kit {

// Runs every kit module's start-up routine in the fixed order (display detection before the
// colour scheme, the heap reserve before the screen's first page, windows before prompts).
// Each only sets defaults and asks the host about the display, mouse and keyboard; none prints,
// waits or fails visibly. This function can't fail.
void Start();

}  // namespace kit
