// The virtual screen: rows moved whole, and the copy into text memory, with the retrace
// wait that "/CGA" asks for only on the colour adapter.
#include "viewer/document/virtual.h"

#include <gtest/gtest.h>

#include "platform/core/machine.h"
#include "viewer/screen/screen.h"

namespace viewer {
namespace {

class VirtualTest : public ::testing::Test {
 protected:
  void Build(int videoMode) {
    platform::MachineSettings settings;
    settings.videoMode = videoMode;
    settings.mousePresent = false;
    machine_ = std::make_unique<platform::Machine>(settings);
    textScreen_ = std::make_unique<Screen>(*machine_);
    page_ = std::make_unique<PageView>();
    screen_ = std::make_unique<Virtual>(*machine_, *textScreen_);
    // A recognisable cell in window row 1, column 1 of the virtual screen.
    screen_->SetCharacter(1, 1, 'Q');
    screen_->SetAttribute(1, 1, 0x4F);
  }
  // The cell of the page window's first cell (row 3, column 2) in the given segment.
  std::uint16_t WindowCell(std::uint16_t segment) {
    return machine_->Memory().Read16(segment, (3 - 1) * 160 + (2 - 1) * 2);
  }
  platform::Time CopyTime() {
    const platform::Time before = machine_->Now();
    screen_->ShowVirtualScreen(*page_);
    return machine_->Now() - before;
  }

  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<Screen> textScreen_;
  std::unique_ptr<PageView> page_;
  std::unique_ptr<Virtual> screen_;
};

TEST_F(VirtualTest, ColourModesCopyToB800) {
  for (int mode : {2, 3}) {
    Build(mode);
    screen_->ShowVirtualScreen(*page_);
    EXPECT_EQ(WindowCell(0xB800), 0x4F00 | 'Q') << mode;
  }
}

TEST_F(VirtualTest, MonochromeModeCopiesToB000) {
  Build(7);
  screen_->ShowVirtualScreen(*page_);
  EXPECT_EQ(WindowCell(0xB000), 0x4F00 | 'Q');
}

TEST_F(VirtualTest, CgaOptionWaitsForARetracePerCellOnColourOnly) {
  Build(3);
  const platform::Time straight = CopyTime();
  screen_->SetOptions(true, false);
  const platform::Time waited = CopyTime();
  // 21 rows of 78 cells, each after its own horizontal retrace: one per scan line, 31.8 us
  // in the VGA's 400-line text mode.
  const platform::Time cells = 21 * 78;
  EXPECT_GT(waited, cells * platform::Microseconds(30)) << straight;
  EXPECT_LT(straight, cells * platform::Microseconds(10));

  Build(7);
  screen_->SetOptions(true, false);
  EXPECT_LT(CopyTime(), cells * platform::Microseconds(10)) << "no wait in mode 7";
}

TEST_F(VirtualTest, ShowsFromTheSidewaysOffset) {
  Build(3);
  screen_->SetCharacter(1, 9, 'Z');
  page_->view.horizontalOffset = 8;
  screen_->ShowVirtualScreen(*page_);
  EXPECT_EQ(WindowCell(0xB800) & 0xFF, 'Z');
}

TEST_F(VirtualTest, ScrollMovesWholeRowsAndLeavesTheLastOne) {
  Build(3);
  for (int r = 1; r <= 25; ++r) screen_->SetCharacter(r, 1, static_cast<std::uint8_t>('A' + r));
  screen_->ScrollVirtualScreen(1, 0x1E, true);
  EXPECT_EQ(screen_->Cells().Character(1, 1), 'A' + 2);
  EXPECT_EQ(screen_->Cells().Character(24, 1), 'A' + 25);
  EXPECT_EQ(screen_->Cells().Character(25, 1), 'A' + 25) << "row 25 keeps its cells";
  screen_->ScrollVirtualScreen(1, 0x1E, false);
  EXPECT_EQ(screen_->Cells().Character(2, 1), 'A' + 2);
  EXPECT_EQ(screen_->Cells().Character(1, 1), 'A' + 2) << "row 1 keeps its cells";
  screen_->ScrollVirtualScreen(0, 0x1E, true);
  EXPECT_EQ(screen_->Cells().Character(5, 7), ' ');
  EXPECT_EQ(screen_->Cells().Attribute(26, 132), 0x1E) << "n = 0 clears all 27 rows";
}

TEST_F(VirtualTest, ClearUsesGreyOnBlackUnderMonochrome) {
  Build(3);
  screen_->SetOptions(false, true);
  screen_->ClearVirtualScreen(0x1E);
  EXPECT_EQ(screen_->Cells().Attribute(0, 1), 0x07);
}

}  // namespace
}  // namespace viewer
