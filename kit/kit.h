// The kit's start-up: every module's defaults, in the one order the modules rely on.
#pragma once

#include <cstdint>

#include "kit/base/conv.h"
#include "kit/base/misc.h"
#include "kit/extras.h"
#include "kit/forms/buttons.h"
#include "kit/forms/forms.h"
#include "kit/forms/spin.h"
#include "kit/input/input.h"
#include "kit/prompt/prompt.h"
#include "kit/screen/attr.h"
#include "kit/screen/display.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"

namespace kit {

// The kit's modules in start-up order: display detection before the colour scheme, the heap
// reserve before the screen's first page, windows before prompts (which copy the windows'
// dialog frame style). The components the editor never reaches start last.
enum class Module : uint8_t {
  kAttr,
  kConv,
  kDisplay,
  kScheme,
  kMisc,
  kScreen,
  kInput,
  kWindows,
  kForms,
  kButtons,
  kSpin,
  kPrompt,
  kExtras,
};

// Runs the start-up routine of every module from the first up to and including kLast, in
// order. A template so that a test of a lower layer links only the layers it starts: the
// routines past kLast are never instantiated. Each only sets defaults and asks the host about
// the display, mouse and keyboard; none prints, waits or fails visibly.
template <Module kLast>
void StartUpTo() {
  attr::Start();
  if constexpr (kLast >= Module::kConv) conv::Start();
  if constexpr (kLast >= Module::kDisplay) display::Start();
  if constexpr (kLast >= Module::kScheme) scheme::Start();
  if constexpr (kLast >= Module::kMisc) misc::Start();
  if constexpr (kLast >= Module::kScreen) screen::Start();
  if constexpr (kLast >= Module::kInput) input::Start();
  if constexpr (kLast >= Module::kWindows) windows::Start();
  if constexpr (kLast >= Module::kForms) forms::Start();
  if constexpr (kLast >= Module::kButtons) buttons::Start();
  if constexpr (kLast >= Module::kSpin) spin::Start();
  if constexpr (kLast >= Module::kPrompt) prompt::Start();
  if constexpr (kLast >= Module::kExtras) {
    strlist::Start();
    datetime::Start();
    listbrowse::Start();
    grid::Start();
    calendar::Start();
    memo::Start();
    filepick::Start();
  }
}

// Runs every kit module's start-up routine (StartUpTo the last module). Can't fail.
void Start();

}  // namespace kit
