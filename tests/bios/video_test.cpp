#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/devices/system_control_port.h"
#include "platform/devices/vga.h"
#include "platform/pc/screen_snapshot.h"
#include "tests/bios/pc.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

using testing::Pc;

// ---- set mode ----

struct ModeCase {
  std::uint8_t mode;
  std::uint16_t segment;
  std::uint16_t shape;
  std::uint16_t crtcPort;
};

class SetModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SetModeTest, ClearsTextMemoryAndSetsTheDataArea) {
  const ModeCase& c = GetParam();
  Pc pc;
  pc.SetCell(3, 4, 0x1F41, 0, c.segment);
  pc.SetCell(24, 79, 0x1F41, 7, c.segment);
  pc.Call(0x10, 0x0200, 0, 0, 0x0A0A);  // cursor moved, to see it reset
  pc.Call(0x10, 0x0500 | 2);            // another page, to see it reset

  pc.Call(0x10, c.mode);

  EXPECT_EQ(pc.Cell(3, 4, 0, c.segment), 0x0720);
  EXPECT_EQ(pc.Cell(24, 79, 7, c.segment), 0x0720) << "all eight pages are cleared";
  EXPECT_EQ(pc.Bda8(0x49), c.mode);
  EXPECT_EQ(pc.Bda16(0x4A), 80);
  EXPECT_EQ(pc.Bda16(0x4C), 0x1000);
  EXPECT_EQ(pc.Bda16(0x4E), 0);
  EXPECT_EQ(pc.Bda16(0x50), 0);
  EXPECT_EQ(pc.Bda16(0x60), c.shape);
  EXPECT_EQ(pc.Bda8(0x62), 0);
  EXPECT_EQ(pc.Bda16(0x63), c.crtcPort);
  EXPECT_EQ(pc.Bda8(0x84), 24);
  EXPECT_EQ(pc.machine.Vga().Monochrome(), c.mode == 7);
  EXPECT_EQ(pc.machine.Bios().TextSegment(), c.segment);

  const Regs r = pc.Call(0x10, 0x0F00);
  EXPECT_EQ(r.Al(), c.mode);
  EXPECT_EQ(r.Ah(), 80);
  EXPECT_EQ(r.Bh(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SetModeTest,
    ::testing::Values(ModeCase{3, 0xB800, 0x0607, 0x3D4}, ModeCase{2, 0xB800, 0x0607, 0x3D4},
                      ModeCase{7, 0xB000, 0x0B0C, 0x3B4}, ModeCase{0x13, 0xB800, 0x0607, 0x3D4}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, "mode " + marqelot_test::Hex(c.mode));
    });

TEST(SetMode, Bit7KeepsTextMemory) {
  Pc pc;
  pc.SetCell(5, 5, 0x1F41);
  // 83h is 80h + 3: the high bit asks for the cells to be kept, the low seven bits name the mode.
  pc.Call(0x10, 0x0083);
  EXPECT_EQ(pc.Cell(5, 5), 0x1F41);
  EXPECT_EQ(pc.Bda8(0x49), 3) << "the data area holds the mode without the keep bit";
}

TEST(SetMode, PowerOnFollowsTheSettings) {
  MachineSettings settings;
  settings.videoMode = 7;
  Pc pc(settings);
  EXPECT_EQ(pc.machine.Now(), 0) << "the program starts when the BIOS is done";
  EXPECT_EQ(pc.Bda8(0x49), 7);
  EXPECT_EQ(pc.Cell(0, 0, 0, 0xB000), 0x0720);
  EXPECT_EQ(pc.Bda16(0x60), 0x0B0C);
  EXPECT_EQ(pc.Bda16(0x1A), 0x1E);
  EXPECT_EQ(pc.Bda16(0x1C), 0x1E);
}

// ---- cursor ----

TEST(Cursor, ShapeIsStoredAsGivenAndRescaledInTheCrtc) {
  Pc pc;
  Vga& vga = pc.machine.Vga();
  pc.Call(0x10, 0x0100, 0, 0x0607);
  EXPECT_EQ(pc.Bda16(0x60), 0x0607);
  EXPECT_EQ(vga.CursorStart(), 0x0D);
  EXPECT_EQ(vga.CursorEnd(), 0x0E);
  EXPECT_TRUE(vga.CursorVisible());

  pc.Call(0x10, 0x0100, 0, 0x2000);
  EXPECT_EQ(pc.Bda16(0x60), 0x2000);
  EXPECT_FALSE(vga.CursorVisible());
  const Regs r = pc.Call(0x10, 0x0300);
  EXPECT_EQ(r.cx, 0x2000);

  pc.Call(0x10, 0x0100, 0, 0x0107);  // the line editor's tall cursor
  EXPECT_TRUE(vga.CursorVisible());
  EXPECT_LT(vga.CursorStart(), vga.CursorEnd());
}

TEST(Cursor, PositionsAreKeptPerPageAndOnlyTheActivePageMovesTheCrtc) {
  Pc pc;
  Vga& vga = pc.machine.Vga();
  pc.Call(0x10, 0x0200, 0x0000, 0, 0x0C22);  // page 0: row 12, column 34
  pc.Call(0x10, 0x0200, 0x0300, 0, 0x0102);  // page 3: row 1, column 2
  EXPECT_EQ(pc.Bda16(0x50), 0x0C22);
  EXPECT_EQ(pc.Bda16(0x56), 0x0102);
  EXPECT_EQ(vga.CursorLocation(), 12 * 80 + 34);

  Regs r = pc.Call(0x10, 0x0300, 0x0300);
  EXPECT_EQ(r.dx, 0x0102);
  EXPECT_EQ(r.cx, 0x0607);
  r = pc.Call(0x10, 0x0300, 0x0000);
  EXPECT_EQ(r.dx, 0x0C22);

  pc.Call(0x10, 0x0503);
  EXPECT_EQ(pc.Bda8(0x62), 3);
  EXPECT_EQ(pc.Bda16(0x4E), 0x3000);
  EXPECT_EQ(vga.StartAddress(), 0x1800);
  EXPECT_EQ(vga.CursorLocation(), 0x1800 + 1 * 80 + 2);
}

TEST(Cursor, APageBeyondTheEighthIsIgnored) {
  Pc pc;
  // Page 8's position would land at 50h + 8 * 2 = 60h, so without a range check the cursor shape
  // would turn into 0505h.
  pc.Call(0x10, 0x0200, 0x0800, 0, 0x0505);
  EXPECT_EQ(pc.Bda16(0x60), 0x0607) << "the shape behind the eight positions stays";
  pc.Call(0x10, 0x0508);
  EXPECT_EQ(pc.Bda8(0x62), 0);
}

// ---- scrolling ----

// Fills page 0 with a pattern that tells every cell apart: character by row, attribute by
// column.
void FillPattern(Pc& pc) {
  // Letters run from A to Y and the attribute equals the column: row 2, column 10 holds 0A43h. No
  // cell holds a blank, so a blank found later must come from the scroll.
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      pc.SetCell(row, column, Regs::Join(static_cast<std::uint8_t>(column), 'A' + row));
    }
  }
}

TEST(Scroll, TheViewersWindowMovesUpByOneAndNothingOutsideChanges) {
  // ScrollWindowUp(1, 24, 15, 31, 6): rows 6-20 and columns 31-54, 1-based.
  Pc pc;
  FillPattern(pc);
  // The BIOS counts from 0, so the window becomes rows 5-19 and columns 30-53. CX holds the top
  // left corner and DX the bottom right one, both included.
  pc.Call(0x10, 0x0601, 0x1E00, Regs::Join(5, 30), Regs::Join(19, 53));
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool inside = row >= 5 && row <= 19 && column >= 30 && column <= 53;
      std::uint16_t expected = Regs::Join(static_cast<std::uint8_t>(column), 'A' + row);
      // Rows 5 to 18 take the letter of the row below them. The attribute depends on the column
      // alone, so it looks unchanged.
      if (inside && row < 19)
        expected = Regs::Join(static_cast<std::uint8_t>(column), 'A' + row + 1);
      if (inside && row == 19) expected = 0x1E20;
      ASSERT_EQ(pc.Cell(row, column), expected) << "row " << row << " column " << column;
    }
  }
}

struct ScrollCase {
  const char* name;
  std::uint8_t function;  // 06h up, 07h down
  std::uint8_t lines;
  const char* rows;  // the first column of rows 2-5 afterwards; '.' a blank
};

class ScrollTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollTest, MovesTheWindowsRows) {
  const ScrollCase& c = GetParam();
  Pc pc;
  FillPattern(pc);
  // The window: rows 2-5 (C-F), columns 10-12.
  pc.Call(0x10, Regs::Join(c.function, c.lines), 0x4F00, Regs::Join(2, 10), Regs::Join(5, 12));
  std::string rows;
  for (int row = 2; row <= 5; ++row) {
    const std::uint16_t word = pc.Cell(row, 10);
    if ((word & 0xFF) == ' ') {
      EXPECT_EQ(word >> 8, 0x4F) << "blank rows take BH";
      rows += '.';
    } else {
      rows += static_cast<char>(word & 0xFF);
    }
    EXPECT_EQ(pc.Cell(row, 10) & 0xFF, pc.Cell(row, 12) & 0xFF) << "the whole width moves";
    EXPECT_EQ(pc.Cell(row, 9), Regs::Join(9, 'A' + row)) << "left of the window";
    EXPECT_EQ(pc.Cell(row, 13), Regs::Join(13, 'A' + row)) << "right of the window";
  }
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(pc.Cell(1, 10) & 0xFF, 'B');
  EXPECT_EQ(pc.Cell(6, 10) & 0xFF, 'G');
}

// The window starts as CDEF. Up by one gives DEF and a blank, down by two gives two blanks and CD.
// A count of 0 clears the window, and so does one above its height of 4.
INSTANTIATE_TEST_SUITE_P(Windows, ScrollTest,
                         ::testing::Values(ScrollCase{"UpOne", 0x06, 1, "DEF."},
                                           ScrollCase{"UpThree", 0x06, 3, "F..."},
                                           ScrollCase{"UpAll", 0x06, 0, "...."},
                                           ScrollCase{"UpMoreThanHeight", 0x06, 9, "...."},
                                           ScrollCase{"DownOne", 0x07, 1, ".CDE"},
                                           ScrollCase{"DownTwo", 0x07, 2, "..CD"},
                                           ScrollCase{"DownAll", 0x07, 0, "...."},
                                           ScrollCase{"DownMoreThanHeight", 0x07, 5, "...."}),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) {
                           return info.param.name;
                         });

TEST(Scroll, ACornerBeyondTheScreenIsCutToIt) {
  Pc pc;
  FillPattern(pc);
  // The bottom right corner is given as row 255, column 255 and must become 24, 79, which leaves a
  // window of four cells.
  pc.Call(0x10, 0x0600, 0x0700, Regs::Join(23, 78), 0xFFFF);
  EXPECT_EQ(pc.Cell(24, 79), 0x0720);
  EXPECT_EQ(pc.Cell(23, 78), 0x0720);
  EXPECT_EQ(pc.Cell(0, 0, 1), 0x0720) << "page 1 is not touched";
  EXPECT_EQ(pc.Cell(22, 79) & 0xFF, 'A' + 22);
}

// ---- characters ----

TEST(Characters, ReadAtTheCursorOfTheGivenPage) {
  Pc pc;
  pc.SetCell(7, 9, 0x3C41, 2);
  pc.Call(0x10, 0x0200, 0x0200, 0, 0x0709);
  const Regs r = pc.Call(0x10, 0x0800, 0x0200);
  EXPECT_EQ(r.ax, 0x3C41);
}

TEST(Characters, WriteRepeatsAcrossRowsWithoutMovingTheCursor) {
  Pc pc;
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(3, 75));
  pc.Call(0x10, 0x0907, 0x001F, 8);  // BEL drawn as its glyph
  for (int column = 75; column < 80; ++column) EXPECT_EQ(pc.Cell(3, column), 0x1F07);
  for (int column = 0; column < 3; ++column) EXPECT_EQ(pc.Cell(4, column), 0x1F07);
  EXPECT_EQ(pc.Cell(4, 3), 0x0720);
  EXPECT_EQ(pc.Cell(3, 74), 0x0720);
  EXPECT_EQ(pc.Bda16(0x50), Regs::Join(3, 75));
  EXPECT_EQ(pc.machine.SystemControl().BeepsStarted(), 0u);
}

TEST(Characters, WriteStopsAtTheEndOfThePage) {
  Pc pc;
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(24, 78));
  pc.Call(0x10, 0x0958, 0x0070, 500);
  EXPECT_EQ(pc.Cell(24, 78), 0x7058);
  EXPECT_EQ(pc.Cell(24, 79), 0x7058);
  EXPECT_EQ(pc.machine.Memory().Read16(0xB800, 4000), 0x0720) << "past the page";
  EXPECT_EQ(pc.Cell(0, 0, 1), 0x0720);
}

TEST(Characters, WriteCharacterOnlyKeepsEachCellsAttribute) {
  Pc pc;
  pc.SetCell(0, 0, 0x1F20);
  pc.SetCell(0, 1, 0x4E20);
  // BL holds FFh as a decoy: function 0Ah replaces the low byte of a cell and must not let the
  // attribute through.
  pc.Call(0x10, 0x0A2A, 0x00FF, 2);
  EXPECT_EQ(pc.Cell(0, 0), 0x1F2A);
  EXPECT_EQ(pc.Cell(0, 1), 0x4E2A);
  EXPECT_EQ(pc.Cell(0, 2), 0x0720);
}

TEST(Characters, ZeroCountWritesNothing) {
  Pc pc;
  pc.Call(0x10, 0x0941, 0x001F, 0);
  EXPECT_EQ(pc.Cell(0, 0), 0x0720);
}

// ---- teletype ----

void Type(Pc& pc, const std::string& text) {
  for (const char ch : text) pc.Call(0x10, Regs::Join(0x0E, static_cast<std::uint8_t>(ch)));
}

TEST(Teletype, WritesKeepingAttributesAndHandlesControlCodes) {
  Pc pc;
  pc.SetCell(0, 0, 0x1E20);
  Type(pc, "ab\bc\r\nd");
  EXPECT_EQ(pc.Cell(0, 0), 0x1E61) << "the cell keeps its attribute";
  EXPECT_EQ(pc.Text(0, 0, 3), "ac ");
  EXPECT_EQ(pc.Text(1, 0, 2), "d ");
  EXPECT_EQ(pc.Bda16(0x50), Regs::Join(1, 1));
  EXPECT_EQ(pc.machine.Vga().CursorLocation(), 81);
}

TEST(Teletype, BackspaceStopsAtTheFirstColumn) {
  Pc pc;
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(4, 0));
  Type(pc, "\b");
  EXPECT_EQ(pc.Bda16(0x50), Regs::Join(4, 0));
}

TEST(Teletype, WrapsAtTheRowsEnd) {
  Pc pc;
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(2, 79));
  Type(pc, "xy");
  EXPECT_EQ(pc.Cell(2, 79) & 0xFF, 'x');
  EXPECT_EQ(pc.Cell(3, 0) & 0xFF, 'y');
  EXPECT_EQ(pc.Bda16(0x50), Regs::Join(3, 1));
}

TEST(Teletype, LineFeedOnTheLastRowScrollsWithTheAttributeAtTheCursor) {
  Pc pc;
  FillPattern(pc);
  // 5A59h keeps the pattern's Y but gives this one cell its own colour, so the new row's attribute
  // tells which cell it was taken from.
  pc.SetCell(24, 5, 0x5A59);
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(24, 5));
  Type(pc, "\n");
  EXPECT_EQ(pc.Cell(0, 0) & 0xFF, 'B');
  EXPECT_EQ(pc.Cell(23, 5), 0x5A59);
  for (int column = 0; column < 80; ++column) EXPECT_EQ(pc.Cell(24, column), 0x5A20);
  EXPECT_EQ(pc.Bda16(0x50), Regs::Join(24, 5));
}

TEST(Teletype, WrapOnTheLastCellScrolls) {
  Pc pc;
  // The cursor has wrapped to column 0 by the time the screen scrolls, so the attribute comes from
  // here and not from column 79, where z went.
  pc.SetCell(24, 0, 0x1720);
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(24, 79));
  Type(pc, "z");
  EXPECT_EQ(pc.Cell(23, 79) & 0xFF, 'z');
  EXPECT_EQ(pc.Cell(24, 0), 0x1720) << "the new row takes the attribute at column 0";
  EXPECT_EQ(pc.Cell(24, 79), 0x1720);
  EXPECT_EQ(pc.Bda16(0x50), Regs::Join(24, 0));
}

TEST(Teletype, BellSoundsTheSpeakerForAMomentAndWritesNothing) {
  Pc pc;
  SystemControlPort& speaker = pc.machine.SystemControl();
  Type(pc, "\a");
  EXPECT_EQ(speaker.BeepsStarted(), 1u);
  EXPECT_TRUE(speaker.SpeakerOn());
  EXPECT_NEAR(speaker.SpeakerFrequency(), 896, 2);
  EXPECT_EQ(pc.Cell(0, 0), 0x0720);
  EXPECT_EQ(pc.Bda16(0x50), 0);
  pc.machine.Work(Seconds(1));
  EXPECT_FALSE(speaker.SpeakerOn());
}

TEST(Teletype, ModeSevenWritesMonochromeMemory) {
  Pc pc;
  pc.Call(0x10, 0x0007);
  Type(pc, "Hi");
  EXPECT_EQ(pc.Text(0, 0, 2, 0xB000), "Hi");
  EXPECT_EQ(pc.Cell(0, 0), 0x0720) << "colour memory untouched";
  pc.Call(0x10, 0x0200, 0, 0, 0x0000);
  EXPECT_EQ(pc.Call(0x10, 0x0800).ax, 0x0748);
}

TEST(Teletype, WritesOnTheActivePage) {
  Pc pc;
  pc.Call(0x10, 0x0501);
  Type(pc, "p");
  EXPECT_EQ(pc.Cell(0, 0, 1) & 0xFF, 'p');
  EXPECT_EQ(pc.Cell(0, 0, 0), 0x0720);
  EXPECT_EQ(pc.Bda16(0x52), Regs::Join(0, 1));
  EXPECT_EQ(pc.Bda16(0x50), 0);
}

TEST(VideoCost, ServicesChargeTheirTime) {
  Pc pc;
  const Time before = pc.machine.Now();
  pc.Call(0x10, 0x0F00);
  const Time oneCall = pc.machine.Now() - before;
  const Time start = pc.machine.Now();
  pc.Call(0x10, 0x0600, 0x0700, 0, Regs::Join(24, 79));
  EXPECT_GT(pc.machine.Now() - start, oneCall) << "a full-screen scroll costs more";
}

}  // namespace
}  // namespace platform
