// Qvideo: cells, windows, whole-screen copies, the cursor and the key reader.
#include <array>
#include <numeric>

#include "tests/viewer_low/low_fixture.h"
#include "viewer/screen/key.h"

namespace viewer::testing {
namespace {

using platform::Time;

class QvideoTest : public ::testing::Test {
 protected:
  // A screen where every cell is different: character and attribute from its position.
  void FillPattern() {
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        s_.PutCell(r, c, static_cast<std::uint8_t>('A' + (r * 7 + c) % 26),
                   static_cast<std::uint8_t>((r * 16 + c) & 0x7F));
      }
    }
  }
  ScreenModules s_;
};

TEST_F(QvideoTest, ClearScreenBlanksEveryCellInTheAttributeAndHomesTheCursor) {
  FillPattern();
  s_.screen.qvideo.SetCursor(40, 12);
  s_.screen.qvideo.ClearScreen(0x0F);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s_.Cell(r, c), 0x0F20) << r << "," << c;
  }
  const auto [column, row] = s_.screen.qvideo.GetCursor();
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
}

TEST_F(QvideoTest, CursorPositionsAreOneBased) {
  s_.screen.qvideo.SetCursor(80, 25);
  const platform::ScreenSnapshot snap = s_.Snapshot();
  EXPECT_EQ(snap.cursorColumn, 79);
  EXPECT_EQ(snap.cursorRow, 24);
  const auto [column, row] = s_.screen.qvideo.GetCursor();
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 25);
}

TEST_F(QvideoTest, SetCellAttributeKeepsTheCharacterAndTheCursor) {
  s_.PutCell(5, 10, 'Q', 0x07);
  s_.screen.qvideo.SetCursor(3, 4);
  s_.screen.qvideo.SetCellAttribute(0x4E, 10, 5);
  EXPECT_EQ(s_.Cell(5, 10), 0x4E00 | 'Q');
  EXPECT_EQ(s_.Cell(5, 11), 0x0720);
  const auto [column, row] = s_.screen.qvideo.GetCursor();
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 4);
}

TEST_F(QvideoTest, SetCellAttributeUnderTheVisiblePointerChangesTheRealCell) {
  s_.StartMouse();
  s_.PutCell(5, 10, 'Q', 0x17);
  s_.screen.souris.SetPointerPosition(9 * 8, 4 * 8);  // cell (row 5, column 10)
  s_.screen.souris.ShowPointer();
  ASSERT_EQ(s_.Attr(5, 10), 0x17 ^ 0x70) << "the pointer inverts the background";

  s_.screen.qvideo.SetCellAttribute(0x1E, 10, 5);

  EXPECT_TRUE(s_.screen.souris.PointerVisible);
  EXPECT_TRUE(s_.Snapshot().pointerVisible);
  EXPECT_EQ(s_.Attr(5, 10), 0x1E ^ 0x70) << "shown again over the new attribute";
  s_.screen.souris.HidePointer();
  EXPECT_EQ(s_.Cell(5, 10), 0x1E00 | 'Q');
}

TEST_F(QvideoTest, ScrollWholeWindowFillsInTheTopLeftCellsAttribute) {
  FillPattern();
  s_.PutCell(6, 31, 'x', 0x5A);
  s_.screen.qvideo.ScrollWindowUp(0, 24, 15, 31, 6);
  for (int r = 6; r <= 20; ++r) {
    for (int c = 31; c <= 54; ++c) ASSERT_EQ(s_.Cell(r, c), 0x5A20) << r << "," << c;
  }
  EXPECT_NE(s_.Char(5, 31), ' ');
  EXPECT_NE(s_.Char(21, 31), ' ');
  EXPECT_NE(s_.Char(6, 30), ' ');
  EXPECT_NE(s_.Char(6, 55), ' ');
}

TEST_F(QvideoTest, ScrollOneLineUpMovesOnlyTheWindow) {
  FillPattern();
  std::array<std::array<std::uint16_t, 81>, 26> before{};
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) before[r][c] = s_.Cell(r, c);
  }
  const std::uint8_t fill = s_.Attr(6, 31);

  s_.screen.qvideo.ScrollWindowUp(1, 24, 15, 31, 6);

  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool inside = r >= 6 && r <= 20 && c >= 31 && c <= 54;
      std::uint16_t expected = before[r][c];
      if (inside)
        expected = r < 20 ? before[r + 1][c] : static_cast<std::uint16_t>(fill << 8 | ' ');
      ASSERT_EQ(s_.Cell(r, c), expected) << r << "," << c;
    }
  }
  const auto [column, row] = s_.screen.qvideo.GetCursor();
  EXPECT_EQ(column, 31);
  EXPECT_EQ(row, 6);
}

TEST_F(QvideoTest, ScrollDownBringsBlanksInAtTheTop) {
  FillPattern();
  const std::uint16_t topLeft = s_.Cell(2, 2);
  const std::uint16_t below = s_.Cell(3, 2);
  s_.screen.qvideo.ScrollWindowDown(1, 3, 3, 2, 2);
  EXPECT_EQ(s_.Cell(2, 2), (topLeft & 0xFF00) | ' ');
  EXPECT_EQ(s_.Cell(3, 2), topLeft);
  EXPECT_EQ(s_.Cell(4, 2), below);
}

TEST_F(QvideoTest, CopyScreenRestoresEveryCellAfterDrawing) {
  FillPattern();
  ScreenImage saved{};
  s_.screen.qvideo.CopyScreen(saved, 0);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(saved[i * 2] | saved[i * 2 + 1] << 8, s_.Cell(i / 80 + 1, i % 80 + 1)) << i;
  }
  const ScreenImage copy = saved;
  s_.screen.qvideo.ClearScreen(0x1F);
  s_.screen.grafik.DrawBox(5, 5, 10, 30, 0x7F, 0x70, 0x70, 2, 1);

  s_.screen.qvideo.CopyScreen(saved, 1);

  EXPECT_EQ(saved, copy) << "restoring leaves the image alone";
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(s_.Cell(i / 80 + 1, i % 80 + 1), copy[i * 2] | copy[i * 2 + 1] << 8) << i;
  }
}

TEST_F(QvideoTest, CopyScreenDirectionOtherThanOneSaves) {
  FillPattern();
  ScreenImage image{};
  image.fill(0xAB);
  s_.screen.qvideo.CopyScreen(image, 2);
  EXPECT_EQ(s_.Cell(1, 1), image[0] | image[1] << 8);
  EXPECT_EQ(s_.Cell(25, 80), image[3998] | image[3999] << 8);
  EXPECT_NE(s_.Cell(1, 1), 0xABAB);
}

TEST_F(QvideoTest, CopyScreenIntoAPartOfALargerBuffer) {
  FillPattern();
  std::array<std::uint8_t, 12291> workBuffer{};
  s_.screen.qvideo.CopyScreen(std::span(workBuffer).first<kScreenImageBytes>(), 0);
  EXPECT_EQ(workBuffer[3999], s_.Attr(25, 80));
  EXPECT_EQ(workBuffer[4000], 0) << "nothing past the image is written";
}

// Counts the reads of the two display status ports, answering them as the VGA does.
class StatusPortSpy : public platform::PortDevice {
 public:
  explicit StatusPortSpy(platform::Machine& machine) : machine_(machine) {
    machine.Ports().Map(0x3BA, 0x3BA, this);
    machine.Ports().Map(0x3DA, 0x3DA, this);
  }
  std::uint8_t ReadPort(std::uint16_t port) override {
    (port == 0x3BA ? monochromeReads : colourReads)++;
    return machine_.Vga().ReadPort(port);
  }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    machine_.Vga().WritePort(port, value);
  }
  int monochromeReads = 0;
  int colourReads = 0;

 private:
  platform::Machine& machine_;
};

TEST_F(QvideoTest, CopyScreenHoldsInterruptsOffWhileWaitingForTheRetrace) {
  // Counter 0 at about 1 kHz: some 70 timer interrupts fall inside one copy.
  s_.machine.Out(0x43, 0x36);
  s_.machine.Out(0x40, 0xA9);
  s_.machine.Out(0x40, 0x04);
  std::vector<Time> arrivals;
  s_.machine.Vectors().Set(0x08, platform::Vector("test.tick", [&](platform::Regs&) {
                             arrivals.push_back(s_.machine.Now());
                             s_.machine.Out(0x20, 0x20);
                           }));
  ScreenImage image{};
  s_.screen.qvideo.CopyScreen(image, 0);
  ASSERT_GE(arrivals.size(), 50u);
  // Interrupts are let in only while the copy waits for a retrace to end: each one arrives
  // during a retrace or within a port read and an acknowledge (3 us) after its end, never
  // deep in the drawn part of a line, where the copy waits with interrupts off.
  const auto notDrawing = [](Time t) { return (platform::VgaInputStatusAt(t) & 1) != 0; };
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    const Time t = arrivals[i];
    EXPECT_TRUE(notDrawing(t) || notDrawing(t - platform::Microseconds(4))) << i;
  }
}

struct AdapterCase {
  std::uint16_t mode;
  // Mode 7 keeps its text at 0xB000 and is watched through port 0x3BA. Modes 2 and 3 use 0xB800
  // and port 0x3DA.
  std::uint16_t segment;
  bool monochromePort;
};

class CopyScreenAdapterTest : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(CopyScreenAdapterTest, UsesTheModesTextMemoryAndStatusPort) {
  const AdapterCase c = GetParam();
  ScreenModules s;
  s.screen.grafik.SetVideoMode(c.mode);
  // Different words in the two text memories, so the image tells which one was read.
  for (std::uint16_t i = 0; i < 2000; ++i) {
    s.machine.Memory().Write16(0xB000, static_cast<std::uint16_t>(i * 2),
                               static_cast<std::uint16_t>(0x0700 | (i & 0x7F)));
    s.machine.Memory().Write16(0xB800, static_cast<std::uint16_t>(i * 2),
                               static_cast<std::uint16_t>(0x1E00 | 'c'));
  }
  StatusPortSpy spy(s.machine);
  ScreenImage image{};
  s.screen.qvideo.CopyScreen(image, 0);
  for (std::uint16_t i = 0; i < 2000; ++i) {
    ASSERT_EQ(image[i * 2] | image[i * 2 + 1] << 8,
              s.machine.Memory().Read16(c.segment, static_cast<std::uint16_t>(i * 2)))
        << i;
  }
  EXPECT_GE(c.monochromePort ? spy.monochromeReads : spy.colourReads, 4000);
  EXPECT_EQ(c.monochromePort ? spy.colourReads : spy.monochromeReads, 0);

  image.fill(0x41);
  s.screen.qvideo.CopyScreen(image, 1);
  EXPECT_EQ(s.machine.Memory().Read16(c.segment, 3998), 0x4141);
}

INSTANTIATE_TEST_SUITE_P(Modes, CopyScreenAdapterTest,
                         ::testing::Values(AdapterCase{3, 0xB800, false},
                                           AdapterCase{2, 0xB800, false},
                                           AdapterCase{7, 0xB000, true}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

struct ShapeCase {
  std::uint16_t mode;
  std::uint16_t start, end;        // asked for
  int expectedStart, expectedEnd;  // as the BIOS keeps it
};

class CursorShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CursorShapeTest, ZeroZeroSelectsTheModesDefault) {
  const ShapeCase c = GetParam();
  ScreenModules s;
  s.screen.grafik.SetVideoMode(c.mode);
  s.screen.qvideo.HideCursor();
  s.screen.qvideo.SetCursorShape(c.start, c.end);
  const platform::ScreenSnapshot snap = s.Snapshot();
  EXPECT_TRUE(snap.cursorVisible);
  EXPECT_EQ(snap.cursorStart, c.expectedStart);
  EXPECT_EQ(snap.cursorEnd, c.expectedEnd);
}

INSTANTIATE_TEST_SUITE_P(Modes, CursorShapeTest,
                         ::testing::Values(ShapeCase{3, 0, 0, 6, 7}, ShapeCase{2, 0, 0, 6, 7},
                                           ShapeCase{7, 0, 0, 11, 12}, ShapeCase{3, 1, 7, 1, 7},
                                           ShapeCase{7, 6, 7, 6, 7}),
                         [](const auto& info) {
                           const ShapeCase& c = info.param;
                           // Modes 3 and 7 each appear twice, so the lines go into the name to
                           // keep the test names distinct.
                           return "Mode" + std::to_string(c.mode) + "Lines" +
                                  std::to_string(c.start) + "To" + std::to_string(c.end);
                         });

TEST_F(QvideoTest, HideCursorKeepsThePosition) {
  s_.screen.qvideo.SetCursor(12, 7);
  s_.screen.qvideo.HideCursor();
  const platform::ScreenSnapshot snap = s_.Snapshot();
  EXPECT_FALSE(snap.cursorVisible);
  EXPECT_EQ(snap.cursorColumn, 11);
  EXPECT_EQ(snap.cursorRow, 6);
}

struct KeyCase {
  const char* name;
  // A character of 0, or 0xE0 from a grey key, marks an extended key and the result is 1.
  // Otherwise the character itself is the code and the result is 0, as for 0x82 with scan code 0.
  std::uint8_t character, scan;
  std::uint16_t code;
  std::uint16_t extended;
};

class BiosKeyReaderTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BiosKeyReaderTest, GivesTheViewersPair) {
  const KeyCase c = GetParam();
  ScreenModules s;
  s.Type(c.character, c.scan);
  const Key key = s.screen.qvideo.ReadKeyCode();
  EXPECT_EQ(IsExtended(key) ? 1 : 0, c.extended);
  EXPECT_EQ(CodeOf(key), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BiosKeyReaderTest,
    ::testing::Values(KeyCase{"F1", 0x00, 0x3B, CodeOf(Key::kF1), 1},
                      KeyCase{"a", 'a', 0x1E, 'a', 0},
                      KeyCase{"Enter", 0x0D, 0x1C, CodeOf(Key::kEnter), 0},
                      KeyCase{"Esc", 0x1B, 0x01, CodeOf(Key::kEsc), 0},
                      KeyCase{"CtrlC", 0x03, 0x2E, CodeOf(Key::kCtrlC), 0},
                      KeyCase{"ShiftF1", 0x00, 0x54, CodeOf(Key::kShiftF1), 1},
                      KeyCase{"AltF10", 0x00, 0x71, CodeOf(Key::kAltF10), 1},
                      KeyCase{"ShiftTab", 0x00, 0x0F, CodeOf(Key::kShiftTab), 1},
                      KeyCase{"AltX", 0x00, 0x2D, CodeOf(Key::kAltX), 1},
                      KeyCase{"CtrlPgUp", 0x00, 0x84, CodeOf(Key::kCtrlPgUp), 1},
                      KeyCase{"GreyHome", 0xE0, 0x47, CodeOf(Key::kHome), 1},
                      KeyCase{"EAcute", 0x82, 0x00, 0x82, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvideoTest, ReadKeyCodeWaitsForAKeyTypedLater) {
  const Time later = s_.machine.Now() + platform::Milliseconds(300);
  s_.TypeAt(later, 'z', 0x2C);
  const Key key = s_.screen.qvideo.ReadKeyCode();
  EXPECT_FALSE(IsExtended(key));
  EXPECT_EQ(CodeOf(key), 'z');
  EXPECT_GE(s_.machine.Now(), later);
}

TEST_F(QvideoTest, ReadKeyCodeCallsTheInstalledReader) {
  s_.screen.qvideo.SetKeyReader([] { return ExtendedKey(0x48); });
  Key key = s_.screen.qvideo.ReadKeyCode();
  EXPECT_TRUE(IsExtended(key));
  EXPECT_EQ(CodeOf(key), 0x48);
  s_.screen.qvideo.SetKeyReader(s_.screen.qvideo.BiosReader());
  s_.Type('q', 0x10);
  key = s_.screen.qvideo.ReadKeyCode();
  EXPECT_FALSE(IsExtended(key));
  EXPECT_EQ(CodeOf(key), 'q');
}

}  // namespace
}  // namespace viewer::testing
