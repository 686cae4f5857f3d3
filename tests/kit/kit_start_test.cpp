// The kit's start-up: every module ends up with its defaults, whatever ran before.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/base/misc.h"
#include "kit/kit.h"
#include "kit/prompt/prompt.h"
#include "kit/screen/scheme.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"
#include "platform/headless.h"

namespace {

TEST(KitStart, LeavesEveryModuleAtItsDefaultsAndTheScreenPageReady) {
  headless::Start();
  kit::Start();
  // Disturb settings a run may change, then start again: the defaults come back.
  misc::state.MemoryReserve = 0;
  windows::state.NoCloseBox = true;
  prompt::state.PromptHelpProc = nullptr;
  kit::Start();
  EXPECT_EQ(misc::state.MemoryReserve, 10000);
  EXPECT_FALSE(windows::state.NoCloseBox);
  EXPECT_TRUE(static_cast<bool>(prompt::state.PromptHelpProc));
  EXPECT_EQ(prompt::state.PromptFrameStyle, windows::state.DialogFrameStyle);
  EXPECT_TRUE(screen::PageExists(0));
  EXPECT_EQ(std::memcmp(&scheme::state.ColourScheme, &scheme::ColourDefaults,
                        sizeof scheme::ColourDefaults),
            0);
}

}  // namespace
