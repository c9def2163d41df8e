// SOURIS: the driver's presence, the output bracket, buttons and the pointer's text cell.
#include <algorithm>

#include "tests/viewer_low/low_fixture.h"

namespace viewer::testing {
namespace {

using platform::Regs;
using platform::Vector;

int CountOf(const std::vector<std::uint16_t>& calls, std::uint16_t function) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), function));
}

// Everything that SOURIS guards by MousePresent, and output that brackets itself.
void UseEverythingGuarded(ScreenModules& s) {
  s.screen.souris.SetPointerVisible(true);
  s.screen.souris.SetPointerVisible(false);
  s.screen.souris.HidePointerForOutput();
  s.screen.souris.RestorePointerAfterOutput();
  s.screen.souris.WaitButtonsReleased();
  s.screen.qvideo.SetCellAttribute(0x1E, 5, 5);
  s.screen.qvideo.ClearScreen(0x07);
  s.screen.grafik.WriteAt("sans souris", 3, 3, 0x70);
  s.screen.grafik.DrawBox(5, 5, 5, 20, 0x7F, 0x70, 0x70, 1, 1);
  ScreenImage image{};
  s.screen.qvideo.CopyScreen(image, 0);
}

TEST(SourisTest, WithoutAnyDriverTheResetCallsNothingAndNothingReachesTheVector) {
  ScreenModules s(WithMouse(false));
  // No driver at all: vector 33h empty, which must never be called.
  s.machine.Vectors().Set(0x33, Vector());
  s.screen.souris.MouseReset();
  EXPECT_FALSE(s.screen.souris.MousePresent);
  MouseCallSpy spy(s.machine);
  UseEverythingGuarded(s);
  EXPECT_TRUE(spy.calls.empty());
  EXPECT_FALSE(s.screen.souris.PointerVisible);
}

TEST(SourisTest, DriverThatAnswersNoMouseLeavesTheGuardedOperationsSilent) {
  ScreenModules s;
  // A driver that is installed but finds no mouse: every function answers 0.
  s.machine.Vectors().Set(0x33, Vector("test.noMouse", [](Regs& r) { r = Regs{}; }));
  s.screen.souris.MouseReset();
  EXPECT_FALSE(s.screen.souris.MousePresent);
  MouseCallSpy spy(s.machine);
  UseEverythingGuarded(s);
  EXPECT_TRUE(spy.calls.empty());
}

TEST(SourisTest, ResetFindsThePlatformsDriverAndTheMachineWithoutOne) {
  ScreenModules with;
  with.screen.souris.MouseReset();
  EXPECT_TRUE(with.screen.souris.MousePresent);
  ScreenModules without(WithMouse(false));
  without.screen.souris.MouseReset();
  EXPECT_FALSE(without.screen.souris.MousePresent);
}

TEST(SourisTest, BracketHidesAVisiblePointerAroundOutputOnly) {
  ScreenModules s;
  s.StartMouse();
  s.screen.souris.ShowPointer();
  MouseCallSpy spy(s.machine);
  s.screen.grafik.WriteAt("x", 1, 1, 0x70);
  EXPECT_EQ(CountOf(spy.calls, 2), 1);
  EXPECT_EQ(CountOf(spy.calls, 1), 1);
  EXPECT_EQ(spy.calls.back(), 1) << "shown again last";
  EXPECT_TRUE(s.screen.souris.PointerVisible);
  EXPECT_TRUE(s.Snapshot().pointerVisible);

  spy.calls.clear();
  s.screen.qvideo.SetCursor(4, 4);
  s.screen.qvideo.GetCursor();
  EXPECT_TRUE(spy.calls.empty()) << "cursor-only operations leave the pointer alone";
}

TEST(SourisTest, BracketLeavesAHiddenPointerHiddenAndAShowMakesItVisibleAtOnce) {
  ScreenModules s;
  s.StartMouse();
  s.screen.souris.ShowPointer();
  s.screen.souris.HidePointer();
  MouseCallSpy spy(s.machine);
  s.screen.grafik.WriteAt("hidden", 1, 1, 0x70);
  s.screen.qvideo.SetCellAttribute(0x1F, 2, 2);
  EXPECT_TRUE(spy.calls.empty());
  EXPECT_FALSE(s.Snapshot().pointerVisible);
  s.screen.souris.ShowPointer();
  EXPECT_TRUE(s.Snapshot().pointerVisible);
}

TEST(SourisTest, WriteUnderTheVisiblePointerIsWhatTheScreenKeeps) {
  ScreenModules s;
  s.screen.qvideo.ClearScreen(0x07);
  s.StartMouse();
  s.screen.souris.SetPointerPosition(2 * 8, 0);  // cell (row 1, column 3)
  s.screen.souris.ShowPointer();
  s.screen.grafik.WriteAt("abc", 1, 1, 0x1E);
  EXPECT_EQ(s.Cell(1, 3), (0x1E ^ 0x70) << 8 | 'c');
  s.screen.souris.HidePointer();
  EXPECT_EQ(s.Cell(1, 3), 0x1E00 | 'c');
}

// A driver that answers function 03h with a fixed button value and position.
struct ButtonCase {
  // The BX answer of function 03h: bit 0 is left, bit 1 right, bit 2 middle.
  std::uint16_t buttons;
  // What the caller's variables hold before the read; it matters because some values leave them
  // untouched.
  bool leftBefore, rightBefore;
  bool left, right;
};

class ReadMouseButtonsTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ReadMouseButtonsTest, DecodesTheButtonValue) {
  const ButtonCase c = GetParam();
  ScreenModules s;
  s.machine.Vectors().Set(0x33, Vector("test.fixedState", [&c](Regs& r) {
                            if (r.ax == 3) {
                              r.bx = c.buttons;
                              r.cx = 632;
                              r.dx = 192;
                            }
                          }));
  const MouseState read = s.screen.souris.ReadMouse({c.leftBefore, c.rightBefore, 1, 1});
  EXPECT_EQ(read.left, c.left);
  EXPECT_EQ(read.right, c.right);
  EXPECT_EQ(read.x, 632);
  EXPECT_EQ(read.y, 192);
}

// For values 0 to 3 the starting flags are the opposite of the result, so both must be written.
// Value 5 starts with right set and left clear and stays so, although bit 0 is set.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ReadMouseButtonsTest,
    ::testing::Values(
        ButtonCase{0, true, true, false, false}, ButtonCase{1, false, true, true, false},
        ButtonCase{2, true, false, false, true}, ButtonCase{3, false, false, true, true},
        // The middle button, alone or with others: the caller's values stand.
        ButtonCase{4, false, false, false, false}, ButtonCase{4, true, false, true, false},
        ButtonCase{5, false, true, false, true}, ButtonCase{7, false, false, false, false}),
    [](const auto& info) {
      const ButtonCase& c = info.param;
      // Test names must be unique, and value 4 occurs twice, so the starting flags join the name:
      // Value4_Before and Value4_LBefore.
      return "Value" + std::to_string(c.buttons) + (c.leftBefore ? "_L" : "_") +
             (c.rightBefore ? "R" : "") + "Before";
    });

TEST(SourisTest, LeftAndRightTogetherOnThePlatformsDriver) {
  ScreenModules s;
  s.StartMouse();
  using Kind = platform::MouseEvent::Kind;
  s.frontend.MouseAt(s.machine.Now(), {Kind::kMove, 10, 4, 0, false});
  s.frontend.MouseAt(s.machine.Now(), {Kind::kPress, 10, 4, platform::button::kLeft, false});
  s.frontend.MouseAt(s.machine.Now(), {Kind::kPress, 10, 4, platform::button::kRight, false});
  const MouseState read = s.screen.souris.ReadMouse();
  EXPECT_TRUE(read.left);
  EXPECT_TRUE(read.right);
  EXPECT_EQ(read.x, 80);
  EXPECT_EQ(read.y, 32);
}

TEST(SourisTest, MiddleButtonAloneLeavesClearedButtonsCleared) {
  platform::MachineSettings settings;
  settings.mouseButtons = 3;
  ScreenModules s(settings);
  s.StartMouse();
  using Kind = platform::MouseEvent::Kind;
  s.frontend.MouseAt(s.machine.Now(), {Kind::kPress, 1, 1, platform::button::kMiddle, false});
  const MouseState read = s.screen.souris.ReadMouse({false, false, 0, 0});
  EXPECT_FALSE(read.left);
  EXPECT_FALSE(read.right);
}

struct CellCase {
  std::uint16_t x, y;
  std::uint16_t column, row;
};

class MouseCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(MouseCellTest, ConvertsThePositionToTheTextCell) {
  const CellCase c = GetParam();
  const MouseState mouse{false, false, c.x, c.y};
  EXPECT_EQ(mouse.Column(), c.column);
  EXPECT_EQ(mouse.Row(), c.row);
}

INSTANTIATE_TEST_SUITE_P(Cells, MouseCellTest,
                         ::testing::Values(CellCase{0, 0, 1, 1}, CellCase{632, 192, 80, 25},
                                           CellCase{7, 7, 2, 1}, CellCase{6, 8, 1, 2},
                                           CellCase{639, 199, 81, 25}, CellCase{248, 104, 32, 14}),
                         [](const auto& info) {
                           return "X" + std::to_string(info.param.x) + "Y" +
                                  std::to_string(info.param.y);
                         });

TEST(SourisTest, WaitButtonsReleasedWaitsForTheReleaseAndKeepsTheLastPosition) {
  ScreenModules s;
  s.StartMouse();
  using Kind = platform::MouseEvent::Kind;
  const platform::Time start = s.machine.Now();
  s.frontend.MouseAt(start, {Kind::kMove, 20, 10, 0, false});
  s.frontend.MouseAt(start, {Kind::kPress, 20, 10, platform::button::kLeft, false});
  s.frontend.MouseAt(start + platform::Milliseconds(200), {Kind::kMove, 30, 12, 0, false});
  s.frontend.MouseAt(start + platform::Milliseconds(400),
                     {Kind::kRelease, 30, 12, platform::button::kLeft, false});
  s.screen.souris.WaitButtonsReleased();
  EXPECT_GE(s.machine.Now(), start + platform::Milliseconds(400));
  EXPECT_FALSE(s.screen.souris.LastRead().left);
  EXPECT_EQ(s.screen.souris.LastRead().x, 240);
  EXPECT_EQ(s.screen.souris.LastRead().y, 96);
}

TEST(SourisTest, WaitButtonsReleasedReturnsAtOnceWithNoButtonHeld) {
  ScreenModules s;
  s.StartMouse();
  s.screen.souris.SetPointerPosition(100, 50);
  MouseCallSpy spy(s.machine);
  s.screen.souris.WaitButtonsReleased();
  EXPECT_EQ(spy.calls, std::vector<std::uint16_t>{3});
  EXPECT_EQ(s.screen.souris.LastRead().x, 96) << "the driver reports multiples of 8";
  EXPECT_EQ(s.screen.souris.LastRead().y, 48);
}

}  // namespace
}  // namespace viewer::testing
