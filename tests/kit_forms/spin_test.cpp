// Spin fields: the box, limits and steps by keyboard, and held arrows on the virtual clock.
#include "tests/kit_forms/fixture.h"

namespace formtest {
namespace {

constexpr uint8_t kCol = 10, kRow = 5;
constexpr uint8_t kEnd = 12;  // three digits
// Four box columns follow the digits: a half block at 13, the down arrow at 14, the up arrow at 15
// and a half block at 16.
constexpr uint8_t kDownArrow = kEnd + 2, kUpArrow = kEnd + 3;

class SpinTest : public FormsTest {
 protected:
  // The spin field (10, 5) of three digits and a string field below it.
  void SpinForm(int32_t mn, int32_t mx, int32_t step, uint16_t options = 9) {
    // The default options 9 contain flag 8, so the first digit typed replaces the old number.
    // Tests that need the old digits kept pass other options.
    forms::AddField(1, kCol, kRow);
    spin::SpinLongField(1, value, 3, mn, mx, step);
    forms::SetFieldOptions(1, options, {}, {});
    forms::AddLastField(2, kCol, kRow + 2);
    forms::StringField(2, other, "*****");
  }
  // Tests set this before they call SpinForm, so that the field starts with the number.
  int32_t value = 0;
  ShortString other;
};

TEST_F(SpinTest, TheBoxFollowsTheFieldInTheSpinColours) {
  screen::FastFill(1, kRow, 40, kRow, 0x30, ' ');  // cyan background around the field
  value = 7;
  SpinForm(0, 100, 1);
  forms::SetFormColour(49 + forms::kSlotSpin, 0x5E);
  forms::Field& f = *forms::FindField(1);
  EXPECT_EQ(f.EndColumn, kEnd);
  EXPECT_EQ(f.ExtraColumns, 4);
  forms::DrawField(f, forms::kDrawInactive);
  EXPECT_EQ(Screen(kCol, kRow, 7), "7" + Fills(2) + "\xDE\x1F\x1E\xDD");
  // The high digit of an attribute is the background, the low one the foreground. The half block
  // joins both sides: foreground 5 is the background of 0x5E, background 3 comes from the 0x30
  // around it.
  EXPECT_EQ(headless::Attr(kEnd + 1, kRow), 0x35) << "magenta half block on cyan";
  EXPECT_EQ(headless::Attr(kEnd + 4, kRow), 0x35);
  EXPECT_EQ(headless::Attr(kDownArrow, kRow), 0x5E);
  f.State = forms::kProtected;
  forms::DrawField(f, forms::kDrawProtected);
  // A protected field cannot be stepped, so its box is wiped and the columns take the surrounding
  // colour again.
  EXPECT_EQ(Screen(kEnd + 1, kRow, 4), "    ");
  EXPECT_EQ(headless::Attr(kEnd + 1, kRow), 0x30);
}

TEST_F(SpinTest, LimitsAndStepOfTheKindData) {
  struct {
    int32_t mn, mx, step;
    int32_t wantMin, wantMax, wantStep;
  } cases[] = {
      {0, 0, 0, -2147483647, 2147483647, 1},
      {1, 10, -3, 1, 10, 1},
      {5, 2, 7, 5, 2147483647, 7},
  };
  for (const auto& c : cases) {
    forms::Start();
    SpinForm(c.mn, c.mx, c.step);
    const forms::Field& f = *forms::FindField(1);
    // The offsets count bytes: maximum at 0, minimum at 4, step at 8, four bytes each.
    EXPECT_EQ(forms::KindLong(f, 0), c.wantMax);
    EXPECT_EQ(forms::KindLong(f, 4), c.wantMin);
    EXPECT_EQ(forms::KindLong(f, 8), c.wantStep);
  }
}

struct StepCase {
  const char* name;
  int32_t mn, mx, step, start;
  uint16_t options;
  std::vector<KeyCode> keys;
  int32_t result;
};

constexpr KeyCode UP = input::kAltUp, DOWN = input::kAltDown;

// A step is refused when the value is already at the limit, not when the result would pass it:
// from 8 with step 4 and maximum 10 the value becomes 12. Equal limits do not bind, so 5 goes two
// up and three down to 4. With flag 2 a 0 shows as empty, and an empty text has nothing to step
// from. In the last row 2147483640 + 10 would overflow, so the value stops at 2147483647.
const StepCase kStepCases[] = {
    {"UpStopsAtTheMaximum", 1, 10, 1, 10, 9, {UP}, 10},
    {"DownFromTheMaximum", 1, 10, 1, 10, 9, {DOWN}, 9},
    {"DownStopsAtTheMinimum", 1, 10, 1, 1, 9, {DOWN, DOWN}, 1},
    {"BigStepPassesTheLimit", 1, 10, 4, 8, 9, {UP}, 12},
    {"EqualLimitsStepFreely", 5, 5, 1, 5, 9, {UP, UP, DOWN, DOWN, DOWN}, 4},
    {"StepZeroStepsByOne", 0, 100, 0, 50, 9, {UP}, 51},
    {"EmptyTextDoesNotStep", 0, 100, 1, 0, 2 + 1, {UP, UP}, 0},
    {"TypedThenStepped", 0, 100, 5, 0, 9, {'2', '0', UP}, 25},
    {"NoWrapAtTheTop", -5, -5, 10, 2147483640, 9, {UP, UP}, 2147483647},
};

class StepTable : public SpinTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTable, AltUpAndAltDown) {
  const StepCase& c = GetParam();
  value = c.start;
  SpinForm(c.mn, c.mx, c.step, c.options);
  for (KeyCode k : c.keys) Key(k);
  Key(input::kEsc);
  Run();
  EXPECT_EQ(value, c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepTable, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpinTest, AValuePastTheLimitIsReportedWhenTheFieldIsLeft) {
  value = 8;
  SpinForm(1, 10, 4);
  Keys({UP, input::kTab, kSnapKey, input::kEnter, input::kEsc});
  EXPECT_EQ(Run(), forms::kExitCancel);
  // The stepped value is already in the variable and is not cut back to 10, neither by the failed
  // check nor by Esc.
  EXPECT_EQ(value, 12);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(snaps[0].Shows("Error value must be in the range 1 to 10"));
}

// Steps happen at once, after 350 ms, then every 50 ms (each poll of the held button lets a
// millisecond pass on the headless host): at about 1, 352, 403, 454, 505, 556 ms.
struct SpinHoldCase {
  const char* name;
  uint8_t arrow;
  uint32_t holdMs;
  int32_t result;
};

// Each result counts the step times that fall within the hold. 200 ms covers the first one, 377 ms
// also the one at 352, 480 ms four of them and 580 ms all six. The down arrow held for 480 ms
// gives 50 - 4.
const SpinHoldCase kSpinHoldCases[] = {
    {"AShortPressStepsOnce", kUpArrow, 200, 51}, {"AfterTheFirstPause", kUpArrow, 377, 52},
    {"ThenEvery50Ms", kUpArrow, 480, 54},        {"LongerStill", kUpArrow, 580, 56},
    {"TheDownArrow", kDownArrow, 480, 46},
};

class SpinHoldTable : public SpinTest, public ::testing::WithParamInterface<SpinHoldCase> {};

TEST_P(SpinHoldTable, AHeldArrowRepeats) {
  const SpinHoldCase& c = GetParam();
  value = 50;
  SpinForm(0, 100, 1);
  headless::PushClick(c.arrow, kRow, c.holdMs);
  Key(input::kEsc);
  Run();
  EXPECT_EQ(value, c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpinHoldTable, ::testing::ValuesIn(kSpinHoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpinTest, StepsPauseWhileThePointerIsOffTheArrow) {
  value = 50;
  SpinForm(0, 100, 1);
  headless::PushMouse(host::kLeftButton, kUpArrow, kRow);
  headless::PushWait(100);
  // The pointer leaves before the second step is due at about 350 ms, so that one is held back. It
  // happens as soon as the pointer returns, and the release 30 ms later comes before another.
  headless::PushMouse(host::kLeftButton, kUpArrow, kRow + 3);  // off, still held
  headless::PushWait(400);
  headless::PushMouse(host::kLeftButton, kUpArrow, kRow);  // back at 500 ms
  headless::PushWait(30);
  headless::PushMouse(0, kUpArrow, kRow);
  Key(input::kEsc);
  Run();
  EXPECT_EQ(value, 52) << "once at the press, once when the pointer came back";
}

TEST_F(SpinTest, AHeldArrowStopsAtTheLimitAndAnEmptyFieldOnlyWaits) {
  value = 99;
  SpinForm(0, 100, 1);
  // The press takes 99 to 100. The repeats during the rest of the 600 ms find the value at the
  // maximum and change nothing.
  headless::PushClick(kUpArrow, kRow, 600);
  Key(input::kEsc);
  Run();
  EXPECT_EQ(value, 100);

  forms::Start();
  value = 0;
  SpinForm(0, 100, 1, 2 + 1);  // 0 shows empty
  headless::PushClick(kUpArrow, kRow, 600);
  // The snapshot key is read after the hold is over, so it shows the field as the arrow left it.
  Keys({kSnapKey, input::kEsc});
  Run();
  EXPECT_EQ(value, 0);
  EXPECT_EQ(snaps.at(0).Text(kCol, kRow, 3), Fills(3));
}

TEST_F(SpinTest, AClickOnTheDigitsPlacesTheCursor) {
  value = 12;
  SpinForm(0, 999, 1, 1);
  headless::PushClick(kCol, kRow);
  // The cursor is on the 1, so the 9 goes in front of 12. Without flag 8 the old digits stay, and
  // 912 fits both the three places and the maximum.
  Type("9");
  Key(input::kEsc);
  Run();
  EXPECT_EQ(value, 912);
}

}  // namespace
}  // namespace formtest
