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
// dialog frame style). kAll is the whole kit: these modules plus the components the editor
// never reaches (string lists, date and time, list browser, grid, calendar, memo, file
// picker), each in its place among them.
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
  kAll,
};

// Runs the start-up routine of every module from the first up to and including kLast, in
// order. A template so that a test of a lower layer links only the layers it starts: the
// routines past kLast are never instantiated. The other components live in the top layer and
// start only with kAll. Each routine only sets defaults and asks the host about the display,
// mouse and keyboard; none prints, waits or fails visibly.
template <Module kLast>
void StartUpTo() {
  constexpr bool kOthers = kLast == Module::kAll;
  attr::Start();
  if constexpr (kLast >= Module::kConv) conv::Start();
  if constexpr (kLast >= Module::kDisplay) display::Start();
  if constexpr (kLast >= Module::kScheme) scheme::Start();
  if constexpr (kLast >= Module::kMisc) misc::Start();
  if constexpr (kOthers) strlist::Start();
  if constexpr (kLast >= Module::kScreen) screen::Start();
  if constexpr (kLast >= Module::kInput) input::Start();
  if constexpr (kLast >= Module::kWindows) windows::Start();
  if constexpr (kOthers) datetime::Start();
  if constexpr (kLast >= Module::kForms) forms::Start();
  if constexpr (kOthers) {
    listbrowse::Start();
    grid::Start();
  }
  if constexpr (kLast >= Module::kButtons) buttons::Start();
  if constexpr (kOthers) {
    calendar::Start();
    memo::Start();
  }
  if constexpr (kLast >= Module::kSpin) spin::Start();
  if constexpr (kOthers) filepick::Start();
  if constexpr (kLast >= Module::kPrompt) prompt::Start();
}

// Runs every kit module's start-up routine: StartUpTo<Module::kAll>. This function can't fail.
void Start();

}  // namespace kit
