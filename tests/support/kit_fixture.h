// The kit on a fresh headless host, started in the kit's own order up to a given module.
#pragma once

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "platform/headless.h"

namespace testing_support {

// Resets the headless host (screen, script, clock, tones) and runs the kit's start-up routines
// from the first module up to and including kLast, in the program's order. A test of a lower
// layer links only the modules it starts. This function can't fail.
template <kit::Module kLast>
void StartHeadlessKit() {
  headless::Start();
  kit::StartUpTo<kLast>();
}

// A test on that kit: every test begins on a fresh host with the modules up to kLast started.
template <kit::Module kLast>
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadlessKit<kLast>(); }
};

}  // namespace testing_support
