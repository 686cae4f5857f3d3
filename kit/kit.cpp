// The kit's start-up order.
#include "kit/kit.h"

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

void Start() {
  attr::Start();
  conv::Start();
  display::Start();
  scheme::Start();  // needs the display found just before
  misc::Start();
  strlist::Start();
  screen::Start();  // allocates its page through the reserve of misc
  input::Start();
  windows::Start();
  datetime::Start();
  forms::Start();
  listbrowse::Start();
  grid::Start();
  buttons::Start();
  calendar::Start();
  memo::Start();
  spin::Start();
  filepick::Start();
  prompt::Start();  // copies the windows' dialog frame style
}

}  // namespace kit
