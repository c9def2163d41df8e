#include <gtest/gtest.h>

#include "platform/bios/mouse_driver.h"
#include "platform/headless/headless.h"
#include "tests/bios/pc.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

using testing::Pc;

MouseEvent Press(int column, int row, std::uint8_t b, bool shift = false) {
  return {MouseEvent::Kind::kPress, column, row, b, shift};
}
MouseEvent Release(int column, int row, std::uint8_t b) {
  return {MouseEvent::Kind::kRelease, column, row, b, false};
}
MouseEvent Move(int column, int row) {
  return {MouseEvent::Kind::kMove, column, row, 0, false};
}

// A machine whose mouse is reset, with the viewer's text pointer and full-screen limits.
struct MousePc : Pc {
  explicit MousePc(MachineSettings settings = {}) : Pc(std::move(settings)) {
    Call(0x33, 0x0000);
    Call(0x33, 0x000A, 0, 0xFFFF, 0x7000);
  }
  void Event(const MouseEvent& e) { machine.Mouse().HandleEvent(e); }
  Regs Read() { return Call(0x33, 0x0003); }
};

// ---- reset ----

struct ResetCase {
  int buttons;
  // Two buttons are reported as FFFFh, not as 2; three as 0003h.
  std::uint16_t bx;
};

class ResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetTest, ReportsTheMouseAndItsButtons) {
  MachineSettings settings;
  settings.mouseButtons = GetParam().buttons;
  Pc pc(settings);
  const Regs r = pc.Call(0x33, 0x0000);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, GetParam().bx);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ResetTest,
                         ::testing::Values(ResetCase{2, 0xFFFF}, ResetCase{3, 0x0003}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return marqelot_test::RowName(info.index,
                                                         std::to_string(c.buttons) + " buttons");
                         });

TEST(MouseReset, HidesCentresAndRestoresTheDefaults) {
  MousePc pc;
  pc.Call(0x33, 0x0007, 0, 160, 464);
  pc.Call(0x33, 0x0001);
  pc.SetCell(0, 0, 0x1F41);
  pc.Call(0x33, 0x0004, 0, 0, 0);
  pc.Call(0x33, 0x0000);
  EXPECT_FALSE(pc.machine.Mouse().PointerVisible());
  EXPECT_EQ(pc.Cell(0, 0), 0x1F41) << "the pointer's cell is put back";
  Regs r = pc.Read();
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 96);
  pc.Call(0x33, 0x0004, 0, 0, 0);
  EXPECT_EQ(pc.Read().cx, 0) << "full range again";
  pc.Call(0x33, 0x0001);
  EXPECT_EQ(pc.Cell(0, 0), (0x1F41 & 0x77FF) ^ 0x7700) << "default masks";
}

TEST(MouseAbsent, NoDriverAnswersAndTheVectorIsSafe) {
  MachineSettings settings;
  settings.mousePresent = false;
  Pc pc(settings);
  EXPECT_TRUE(pc.machine.Vectors().Get(0x33).IsEmpty());
  pc.SetCell(12, 40, 0x1F41);
  EXPECT_EQ(pc.Call(0x33, 0x0000).ax, 0x0000);
  pc.Call(0x33, 0x0001);
  pc.machine.Mouse().HandleEvent(Press(40, 12, button::kLeft));
  const Regs r = pc.Call(0x33, 0x0003);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(pc.Cell(12, 40), 0x1F41);
  EXPECT_FALSE(pc.machine.Mouse().PointerVisible());
}

// ---- showing and hiding ----

TEST(MousePointer, ShowCounterNeedsAShowForEveryHideAndStopsAtZero) {
  MousePc pc;
  MouseDriver& mouse = pc.machine.Mouse();
  EXPECT_FALSE(mouse.PointerVisible());
  pc.Call(0x33, 0x0002);  // counter -2
  pc.Call(0x33, 0x0001);
  EXPECT_FALSE(mouse.PointerVisible());
  pc.Call(0x33, 0x0001);
  EXPECT_TRUE(mouse.PointerVisible());
  pc.Call(0x33, 0x0001);  // stays at 0
  pc.Call(0x33, 0x0001);
  pc.Call(0x33, 0x0002);
  EXPECT_FALSE(mouse.PointerVisible()) << "one hide hides after extra shows";
}

TEST(MousePointer, IsDrawnByTheMasksAndRestored) {
  MousePc pc;
  pc.SetCell(12, 40, 0x1741);
  pc.SetCell(3, 5, 0x4E42);
  pc.Call(0x33, 0x0004, 0, 40 * 8, 12 * 8);
  pc.Call(0x33, 0x0001);
  // Background 1 XOR 7 is 6; the foreground 7 and the character 41h stay.
  EXPECT_EQ(pc.Cell(12, 40), 0x6741) << "FFFFh/7000h turns the background bits over";

  pc.Event(Move(5, 3));
  // Moving first puts the old cell's word back, then draws at the new place: 4E42h becomes 3E42h.
  EXPECT_EQ(pc.Cell(12, 40), 0x1741);
  EXPECT_EQ(pc.Cell(3, 5), 0x3E42);

  pc.Call(0x33, 0x0004, 0, 5 * 8 + 7, 3 * 8 + 7);  // the same cell: nothing redrawn
  // Applying the XOR a second time would have turned the cell back into 4E42h.
  EXPECT_EQ(pc.Cell(3, 5), 0x3E42);

  pc.Call(0x33, 0x0002);
  EXPECT_EQ(pc.Cell(3, 5), 0x4E42);
  // AND mask 0000h drops the cell's own word, so the pointer appears as 0F18h whatever lies
  // beneath it.
  pc.Call(0x33, 0x000A, 0, 0x0000, 0x0F18);  // a new pointer while hidden
  pc.Call(0x33, 0x0001);
  EXPECT_EQ(pc.Cell(3, 5), 0x0F18);
}

TEST(MousePointer, HardwareKindIsRecordedAndDrawsNoSoftwarePointer) {
  MousePc pc;
  pc.SetCell(12, 40, 0x1741);
  pc.Call(0x33, 0x0004, 0, 40 * 8, 12 * 8);
  pc.Call(0x33, 0x0001);
  pc.Call(0x33, 0x000A, 1, 6, 7);
  EXPECT_EQ(pc.Cell(12, 40), 0x1741);
  EXPECT_TRUE(pc.machine.Mouse().PointerVisible());
}

TEST(MousePointer, DrawsInMonochromeMemoryInModeSeven) {
  MousePc pc;
  pc.Call(0x10, 0x0007);
  pc.Call(0x33, 0x0004, 0, 0, 0);
  pc.Call(0x33, 0x0001);
  // The blank 0720h XOR 7000h. The masks set by the fixture have thus survived the mode change.
  EXPECT_EQ(pc.Cell(0, 0, 0, 0xB000), 0x7720);
  EXPECT_EQ(pc.Cell(0, 0, 0, 0xB800), 0x0720);
}

// ---- position and limits ----

struct LimitCase {
  const char* name;
  std::uint16_t function;
  std::uint16_t min, max;
  std::uint16_t setX, setY;    // function 04h afterwards
  std::uint16_t wantX, wantY;  // what 03h reports
};

class LimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitTest, ConfineThePointer) {
  const LimitCase& c = GetParam();
  MousePc pc;
  pc.Call(0x33, c.function, 0, c.min, c.max);
  pc.Call(0x33, 0x0004, 0, c.setX, c.setY);
  const Regs r = pc.Read();
  EXPECT_EQ(r.cx, c.wantX);
  EXPECT_EQ(r.dx, c.wantY);
}

// Results are rounded down to a cell: 333 becomes 41 * 8 = 328, 77 becomes 72. Swapped bounds are
// put in order, and the screen limits still hold: 4000 ends at 79 * 8 = 632, and FFF0h, which is
// -16, at 0.
INSTANTIATE_TEST_SUITE_P(
    Ranges, LimitTest,
    ::testing::Values(LimitCase{"PrintDialogLeft", 0x07, 160, 464, 0, 100, 160, 96},
                      LimitCase{"PrintDialogRight", 0x07, 160, 464, 639, 100, 464, 96},
                      LimitCase{"Swapped", 0x07, 464, 160, 0, 0, 160, 0},
                      LimitCase{"VerticalLow", 0x08, 96, 104, 304, 0, 304, 96},
                      LimitCase{"VerticalHigh", 0x08, 96, 104, 300, 199, 296, 104},
                      LimitCase{"RoundsToCells", 0x07, 0, 639, 333, 77, 328, 72},
                      LimitCase{"BeyondTheScreen", 0x07, 0, 5000, 4000, 0, 632, 0},
                      LimitCase{"Negative", 0x07, 0xFFF0, 639, 0xFFF0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(MouseLimits, SettingThemMovesThePointerInside) {
  MousePc pc;
  pc.Call(0x33, 0x0004, 0, 0, 0);
  pc.Call(0x33, 0x0008, 0, 96, 104);
  // No position call follows the limits: setting them alone has to move the pointer from 0 to 96.
  EXPECT_EQ(pc.Read().dx, 96);
}

TEST(MouseLimits, EventsAreClampedToo) {
  MousePc pc;
  pc.Call(0x33, 0x0007, 0, 160, 464);
  pc.Event(Move(79, 0));
  EXPECT_EQ(pc.Read().cx, 464);
  EXPECT_EQ(pc.machine.Mouse().PointerColumn(), 58);
}

// ---- buttons ----

TEST(MouseButtons, EventsArriveInCellsTimesEight) {
  MousePc pc;
  pc.Event(Move(79, 24));
  const Regs r = pc.Read();
  EXPECT_EQ(r.cx, 632);
  EXPECT_EQ(r.dx, 192);
  EXPECT_EQ(r.bx, 0);
}

TEST(MouseButtons, APressReleasedBeforeThePollStillReadsAsHeldOnce) {
  MousePc pc;
  pc.Event(Press(10, 4, button::kLeft));
  pc.Event(Release(10, 4, button::kLeft));
  Regs r = pc.Read();
  // The press is kept until one read has reported it. Otherwise a program that polls slowly would
  // miss a quick click.
  EXPECT_EQ(r.bx, button::kLeft);
  EXPECT_EQ(r.cx, 80);
  EXPECT_EQ(r.dx, 32);
  EXPECT_EQ(pc.Read().bx, 0);
}

TEST(MouseButtons, AHeldButtonReadsAsHeldUntilReleased) {
  MousePc pc;
  pc.Event(Press(10, 4, button::kRight));
  EXPECT_EQ(pc.Read().bx, button::kRight);
  EXPECT_EQ(pc.Read().bx, button::kRight);
  pc.Event(Release(10, 4, button::kRight));
  // The earlier reads have already reported this press, so nothing is held over after the release.
  EXPECT_EQ(pc.Read().bx, 0);
}

TEST(MouseButtons, AReleaseReleasesEveryButton) {
  MousePc pc;
  pc.Event(Press(1, 1, button::kLeft));
  pc.Event(Press(1, 1, button::kRight));
  EXPECT_EQ(pc.Read().bx, button::kLeft | button::kRight);
  // The release names the left button, yet the right one goes up with it.
  pc.Event(Release(1, 1, button::kLeft));
  EXPECT_EQ(pc.Read().bx, 0);
}

TEST(MouseButtons, TheMiddleButtonCountsOnlyOnAThreeButtonMouse) {
  MousePc two;
  two.Event(Press(1, 1, button::kMiddle));
  EXPECT_EQ(two.Read().bx, 0);
  MachineSettings settings;
  settings.mouseButtons = 3;
  MousePc three(settings);
  three.Event(Press(1, 1, button::kMiddle));
  EXPECT_EQ(three.Read().bx, button::kMiddle);
}

TEST(MouseButtons, ShiftOfTheEventGoesToTheFlagsWhenReported) {
  MousePc pc;
  pc.machine.Memory().Write8(bda::kSegment, bda::kShiftFlags, 0);
  pc.Event(Press(1, 1, button::kLeft, true));
  EXPECT_EQ(pc.Bda8(0x17), 0) << "not before the program reads it";
  pc.Read();
  EXPECT_EQ(pc.Bda8(0x17), 0x02);
  pc.Read();
  EXPECT_EQ(pc.Bda8(0x17), 0x02) << "no new event: the flags stay";
  pc.Event(Release(1, 1, button::kLeft));
  pc.Read();
  EXPECT_EQ(pc.Bda8(0x17), 0);
}

TEST(MouseButtons, ReadingPollsTheFrontend) {
  MousePc pc;
  HeadlessFrontend frontend;
  pc.machine.SetFrontend(&frontend);
  const Time start = pc.machine.Now();
  frontend.MouseAt(start + Milliseconds(30), Press(7, 7, button::kLeft));
  Regs r;
  // Ends only because Read() polls the frontend and the machine's time moves on between polls.
  do {
    r = pc.Read();
  } while (r.bx == 0);
  EXPECT_GE(pc.machine.Now(), start + Milliseconds(30));
  EXPECT_LT(pc.machine.Now(), start + Milliseconds(31))
      << "polls that find nothing let the machine wait for the input";
  EXPECT_EQ(r.cx, 56);
  pc.machine.SetFrontend(nullptr);
}

}  // namespace
}  // namespace platform
