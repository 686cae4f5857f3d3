// Misc support module: heap reserve checks, warning sounds, bit and rectangle helpers.
#include "kit/base/misc.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless.h"
#include "platform/host.h"

namespace {

// Checks the heap reserve arithmetic, the two warning sounds and the small bit, rectangle and
// maximum helpers. SetUp starts the headless platform and then misc, so a test begins with default
// settings, no recorded tones and a clock at 0. The heap tests set a budget through host and watch
// what misc::Reserve and misc::Release do to it, while the sound tests read back the tones and the
// time that headless recorded. MemoryReserve and SoundOn are shared settings that the tests change
// directly.
class MiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    misc::Start();
  }
};

struct ToneAt {
  uint16_t hz;
  uint64_t at_ms;
  // Lets a whole list of tones be compared with one expectation.
  bool operator==(const ToneAt&) const = default;
};

// Reduces the recorded tones to frequency and start time, in the order they were played.
std::vector<ToneAt> Tones() {
  std::vector<ToneAt> v;
  for (const auto& t : headless::Tones()) v.push_back({t.hz, t.at_ms});
  return v;
}

// The settings are spoiled first, since SetUp has already run Start and the defaults would
// otherwise be there anyway.
TEST_F(MiscTest, StartResetsSettingsAndInstallsTheErrorText) {
  misc::state.MemoryReserve = 0;
  misc::state.SoundOn = false;
  misc::SetLastError(1002);
  misc::state.ErrorTextProc = nullptr;
  misc::Start();
  EXPECT_EQ(misc::state.MemoryReserve, 10000);
  EXPECT_TRUE(misc::state.SoundOn);
  EXPECT_EQ(misc::state.LastError, 0);
  ASSERT_TRUE(misc::state.ErrorTextProc);
  EXPECT_EQ(misc::state.ErrorTextProc(1001).str(), "Invalid drive passed to SmartMakeDir");
}

// The conv module uses the same numbers for other texts, so a number can be explained only by the
// module that recorded it.
TEST_F(MiscTest, ErrorTextTable) {
  const struct {
    int16_t code;
    const char* text;
  } cases[] = {
      {1001, "Invalid drive passed to SmartMakeDir"},
      {1002, "Failure changing directories"},
      {1003, "Failure making directories"},
      {0, "Internal Misc error"},
      {1000, "Internal Misc error"},
      {1004, "Internal Misc error"},
      {-1, "Internal Misc error"},
  };
  for (const auto& c : cases) EXPECT_EQ(misc::state.ErrorTextProc(c.code).str(), c.text) << c.code;
}

TEST_F(MiscTest, FreeBlockLeavesTheReserveOutOfATightBudget) {
  host::SetHeapBudget(25000);
  // 25000 less the default reserve of 10000.
  EXPECT_EQ(misc::FreeBlock(), 15000);
  EXPECT_EQ(misc::FreeMemory(), 15000);

  ASSERT_TRUE(misc::Reserve(15000));  // exactly the free block
  EXPECT_EQ(misc::FreeBlock(), 0);
  EXPECT_FALSE(misc::Reserve(1));  // the reserve is never touched
  // The refused request booked nothing: 25000 less 15000 leaves just the reserve.
  EXPECT_EQ(host::HeapMaxAvail(), 10000);

  // The message box lowers the reserve to 0 while it is shown: the whole block is usable.
  misc::state.MemoryReserve = 0;
  EXPECT_EQ(misc::FreeBlock(), 10000);
  ASSERT_TRUE(misc::Reserve(10000));
  EXPECT_EQ(host::HeapMaxAvail(), 0);

  misc::Release(10000);
  misc::state.MemoryReserve = 10000;
  // The 10000 released are all claimed by the restored reserve, so nothing is free.
  EXPECT_EQ(misc::FreeBlock(), 0);
}

TEST_F(MiscTest, BelowTheReserveFreeBlockIsNegativeAndNothingIsBooked) {
  host::SetHeapBudget(4000);
  // 4000 less 10000; the shortfall is reported as it is, not raised to 0.
  EXPECT_EQ(misc::FreeBlock(), -6000);
  EXPECT_EQ(misc::FreeMemory(), -6000);
  // Even a request for nothing is refused, because 0 is more than -6000.
  EXPECT_FALSE(misc::Reserve(0));
  EXPECT_FALSE(misc::Reserve(100));
  EXPECT_EQ(host::HeapMaxAvail(), 4000);
}

TEST_F(MiscTest, ReserveRejectsNegativeSizesAndExtremeReservesDoNotWrap) {
  EXPECT_FALSE(misc::Reserve(-1));
  misc::state.MemoryReserve = INT32_MIN;
  // Subtracting the lowest int32_t would pass the upper limit, so the result stops at INT32_MAX
  // instead of wrapping to a negative number.
  EXPECT_EQ(misc::FreeBlock(), INT32_MAX);
  // FreeBlock now promises more than exists, so Reserve has to ask the heap itself as well.
  EXPECT_FALSE(misc::Reserve(host::HeapMaxAvail() + 1));  // more than the heap has
  misc::state.MemoryReserve = INT32_MAX;
  host::SetHeapBudget(0);
  EXPECT_EQ(misc::FreeBlock(), -INT32_MAX);
}

TEST_F(MiscTest, ErrorBeepPlaysItsTwoTonesThenSilence) {
  misc::ErrorBeep();
  // The second number is the start time: 800 Hz sounds for 150 ms, 600 Hz for 100 ms, and the 0 at
  // 250 ms turns the sound off.
  EXPECT_EQ(Tones(), (std::vector<ToneAt>{{800, 0}, {600, 150}, {0, 250}}));
  // The call returns after the last tone has ended, so a beep holds up its caller for its full
  // length.
  EXPECT_EQ(headless::Now(), 250u);
}

TEST_F(MiscTest, AlertBeepPlaysItsTwoTonesThenSilence) {
  misc::AlertBeep();
  EXPECT_EQ(Tones(), (std::vector<ToneAt>{{100, 0}, {250, 150}, {0, 160}}));
  EXPECT_EQ(headless::Now(), 160u);
}

TEST_F(MiscTest, SoundOffSilencesBothBeepsAndTakesNoTime) {
  misc::state.SoundOn = false;
  misc::ErrorBeep();
  misc::AlertBeep();
  EXPECT_TRUE(headless::Tones().empty());
  EXPECT_EQ(headless::Now(), 0u);
}

TEST_F(MiscTest, BitHelpersIgnoreBitsAboveSeven) {
  for (uint8_t bit = 0; bit < 8; ++bit) {
    uint8_t v = 0;
    misc::SetBitTo(v, bit, true);
    EXPECT_EQ(v, 1u << bit);
    EXPECT_TRUE(misc::BitIsSet(v, bit));
    // The complement has all bits but this one set, so a test that looked at the wrong bit would
    // fail.
    EXPECT_FALSE(misc::BitIsSet(static_cast<uint8_t>(~v), bit));
    v = 0xFF;
    misc::SetBitTo(v, bit, false);
    EXPECT_EQ(v, static_cast<uint8_t>(~(1u << bit)));
  }
  // Bit 0 of 0x5A is clear, so a bit number of 8 wrapped round to 0 would show up as 0x5B.
  uint8_t v = 0x5A;
  misc::SetBitTo(v, 8, true);
  misc::SetBitTo(v, 255, false);
  EXPECT_EQ(v, 0x5A);
  EXPECT_FALSE(misc::BitIsSet(0xFF, 8));
}

// The last column is left + width - 1, here 5 + 3 - 1 = 7, and the last row likewise 5. A point in
// line with an edge but beyond its end, such as (8, 3), must not count as border.
TEST_F(MiscTest, OnRectBorderTellsTheOutlineFromTheInside) {
  const struct {
    int16_t x, y, left, top, width, height;
    bool on;
  } cases[] = {
      {5, 3, 5, 3, 1, 1, true},      // a one-cell rectangle is all border
      {6, 4, 5, 3, 3, 3, false},     // centre of 3 by 3
      {5, 3, 5, 3, 3, 3, true},      // top-left corner
      {7, 5, 5, 3, 3, 3, true},      // bottom-right corner
      {6, 3, 5, 3, 3, 3, true},      // top edge
      {6, 5, 5, 3, 3, 3, true},      // bottom edge
      {5, 4, 5, 3, 3, 3, true},      // left edge
      {7, 4, 5, 3, 3, 3, true},      // right edge
      {8, 3, 5, 3, 3, 3, false},     // just right of the top row
      {4, 4, 5, 3, 3, 3, false},     // just left of the left column
      {5, 6, 5, 3, 3, 3, false},     // just below the left column
      {10, 2, 1, 1, 20, 10, false},  // inside a large one
  };
  for (const auto& c : cases)
    EXPECT_EQ(misc::OnRectBorder(c.x, c.y, c.left, c.top, c.width, c.height), c.on)
        << c.x << "," << c.y << " in " << c.left << "," << c.top << " " << c.width << "x"
        << c.height;
}

TEST_F(MiscTest, LongMax) {
  EXPECT_EQ(misc::LongMax(-1, -1), -1);
  EXPECT_EQ(misc::LongMax(5, 3), 5);
  EXPECT_EQ(misc::LongMax(3, 5), 5);
  EXPECT_EQ(misc::LongMax(INT32_MIN, INT32_MAX), INT32_MAX);
}

}  // namespace
