#include "platform/devices/vga.h"

#include <gtest/gtest.h>

#include "platform/core/machine.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

using testing::FixedSettings;

// One dot of the 28.322 MHz clock, in picoseconds (rounded up so that a time lands inside it).
Time Dot(std::int64_t n) {
  return (n * 1'000'000'000 + 28'321) / 28'322;
}
Time LineStart(std::int64_t line) {
  return Dot(line * 900);
}

struct StatusCase {
  const char* what;
  Time at;
  std::uint8_t status;
};

class VgaStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(VgaStatus, BitsFollowTheRaster) {
  EXPECT_EQ(VgaInputStatusAt(GetParam().at), GetParam().status) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, VgaStatus,
                         ::testing::Values(StatusCase{"first visible dot", 0, 0x00},
                                           StatusCase{"last visible dot of a line", Dot(719), 0x00},
                                           StatusCase{"horizontal blanking", Dot(720), 0x01},
                                           StatusCase{"last dot of a line", Dot(899), 0x01},
                                           StatusCase{"next line", Dot(900), 0x00},
                                           StatusCase{"line 399", LineStart(399) + Dot(10), 0x00},
                                           StatusCase{"bottom border", LineStart(400), 0x01},
                                           StatusCase{"before sync", LineStart(412) - 1, 0x01},
                                           StatusCase{"vertical sync", LineStart(412), 0x09},
                                           StatusCase{"sync, second line",
                                                      LineStart(413) + Dot(100), 0x09},
                                           StatusCase{"after sync", LineStart(414), 0x01},
                                           StatusCase{"next frame", LineStart(449), 0x00}),
                         marqelot_test::RowNamedBy<&StatusCase::what>());

// The foreseen change of input status #1 is the first time its value differs: the value holds
// up to the picosecond before it, at every point sampled in between, and differs at it. Over
// the changes of two frames, and of a frame 100 days on, where times are large.
TEST(VgaStatusChange, IsTheFirstTimeTheValueDiffers) {
  for (const Time origin : {Time{0}, Seconds(100 * 86400) + Dot(3)}) {
    Time t = origin;
    int changes = 0;
    while (t < origin + Dot(2 * 449 * 900)) {
      const Time change = VgaInputStatusChangeAfter(t);
      const std::uint8_t now = VgaInputStatusAt(t);
      ASSERT_GT(change, t);
      for (int k = 1; k < 8; ++k) ASSERT_EQ(VgaInputStatusAt(t + (change - t) * k / 8), now) << t;
      ASSERT_EQ(VgaInputStatusAt(change - 1), now) << t;
      ASSERT_NE(VgaInputStatusAt(change), now) << t;
      t = change;
      ++changes;
    }
    // Per frame: the end of each of 400 lines of text, the start of the next 399, the sync's
    // start and end, the next frame's first line.
    if (origin == 0) {
      EXPECT_EQ(changes, 2 * (400 + 399 + 3));
    }
  }
}

// The chip keeps the last status it worked out for the span it holds: read through the port at
// times close together (several reads within one span, the next read at its last picosecond
// or its first) and far apart, it gives what the raster gives at each time.
TEST(VgaStatusRead, AgreesWithTheRasterAtEveryRead) {
  Clock clock;
  PortBus ports;
  Vga vga(clock, ports, VideoAdapter::kVga, false);
  const Time steps[] = {1, 700, Dot(1), 31'000, Dot(3) - 5, 1'000'000, Dot(900), 1};
  std::size_t k = 0;
  while (clock.Now() < Dot(2 * 449 * 900)) {
    const Time t = clock.Now();
    ASSERT_EQ(vga.ReadPort(0x3DA), VgaInputStatusAt(t)) << t;
    ASSERT_EQ(vga.ReadStableUntil(0x3DA, t), VgaInputStatusChangeAfter(t)) << t;
    // Now and then to the span's last picosecond, then across its end.
    const Time next = k % 5 == 4 ? VgaInputStatusChangeAfter(t) - 1 : t + steps[k % 8];
    clock.AdvanceTo(next);
    ++k;
  }
}

class VgaFixture : public ::testing::Test {
 protected:
  VgaFixture() : m_(FixedSettings()), vga_(m_.Vga()) { m_.Cli(); }

  // Polls 3DAh through the machine, as a program does, until (status & mask) == want.
  void WaitFor(std::uint8_t mask, std::uint8_t want) {
    while ((m_.In(0x3DA) & mask) != want) {
    }
  }

  Machine m_;
  Vga& vga_;
};

TEST_F(VgaFixture, PollingMeasuresFrameAndLineRates) {
  // Frame rate: 16 frames from one retrace start to another, within the 1 us of a poll.
  WaitFor(0x08, 0x08);
  WaitFor(0x08, 0x00);
  const Time framesStart = m_.Now();
  for (int i = 0; i < 16; ++i) {
    WaitFor(0x08, 0x08);
    WaitFor(0x08, 0x00);
  }
  const double frameHz = 16 / ToSeconds(m_.Now() - framesStart);
  EXPECT_NEAR(frameHz, 70.086, 0.002);

  // Line rate: ten display-enable periods, at the top of a frame.
  WaitFor(0x01, 0x01);
  WaitFor(0x01, 0x00);
  const Time linesStart = m_.Now();
  for (int i = 0; i < 10; ++i) {
    WaitFor(0x01, 0x01);
    WaitFor(0x01, 0x00);
  }
  const double lineKhz = 10 / ToSeconds(m_.Now() - linesStart) / 1000;
  EXPECT_NEAR(lineKhz, 31.469, 0.15);
}

TEST_F(VgaFixture, MonochromeMovesStatusAndCrtcAddresses) {
  EXPECT_EQ(m_.In(0x3BA), 0xFF);  // colour: the mono addresses are not decoded
  vga_.SetMonochrome(true);
  EXPECT_EQ(m_.In(0x3DA), 0xFF);
  EXPECT_NE(m_.In(0x3BA), 0xFF);
  m_.Out(0x3B4, 0x0F);
  m_.Out(0x3B5, 0x42);
  EXPECT_EQ(vga_.CursorLocation() & 0xFF, 0x42);
  EXPECT_EQ(m_.In(0x3CC) & 1, 0);  // misc output: mono I/O addresses
  vga_.SetMonochrome(false);
  m_.Out(0x3D4, 0x0F);
  EXPECT_EQ(m_.In(0x3D5), 0x42);
}

TEST_F(VgaFixture, StatusReadResetsTheAttributeFlipFlop) {
  m_.Out(0x3C0, 0x01);  // an index: the next write would be data for palette register 1
  m_.In(0x3DA);         // back to index
  m_.Out(0x3C0, 0x30);  // mode control, palette source on
  m_.Out(0x3C0, 0x04);  // blink off
  EXPECT_FALSE(vga_.BlinkEnabled());
  m_.In(0x3DA);
  m_.Out(0x3C0, 0x30);
  EXPECT_EQ(m_.In(0x3C1), 0x04);
  m_.Out(0x3C0, 0x0C);
  EXPECT_TRUE(vga_.BlinkEnabled());
}

TEST_F(VgaFixture, DacWritesAndReadsTripletsWithAutoIncrement) {
  m_.Out(0x3C8, 0xFF);
  for (std::uint8_t v : {10, 20, 0xFF, 1, 2, 3}) m_.Out(0x3C9, v);  // entries FFh, then 00h
  EXPECT_EQ(vga_.DacEntry(0xFF), (Rgb6{10, 20, 63}));               // six bits kept
  EXPECT_EQ(vga_.DacEntry(0x00), (Rgb6{1, 2, 3}));                  // the index wrapped
  EXPECT_EQ(m_.In(0x3C8), 0x01);
  m_.Out(0x3C7, 0xFF);
  std::vector<int> read;
  for (int i = 0; i < 6; ++i) read.push_back(m_.In(0x3C9));
  EXPECT_EQ(read, (std::vector<int>{10, 20, 63, 1, 2, 3}));
  // Only completed triplets land: two components leave the entry as it was.
  m_.Out(0x3C8, 0x02);
  m_.Out(0x3C9, 50);
  m_.Out(0x3C9, 50);
  EXPECT_EQ(vga_.DacEntry(0x02), (Rgb6{0, 42, 0}));
}

TEST_F(VgaFixture, TextColoursGoThroughThePaletteToTheEgaDefaults) {
  const auto colours = vga_.TextColours();
  EXPECT_EQ(colours[0], (Rgb6{0, 0, 0}));
  EXPECT_EQ(colours[1], (Rgb6{0, 0, 42}));
  EXPECT_EQ(colours[6], (Rgb6{42, 21, 0}));  // brown: DAC 14h
  EXPECT_EQ(colours[7], (Rgb6{42, 42, 42}));
  EXPECT_EQ(colours[8], (Rgb6{21, 21, 21}));  // DAC 38h
  EXPECT_EQ(colours[14], (Rgb6{63, 63, 21}));
  EXPECT_EQ(colours[15], (Rgb6{63, 63, 63}));
  // Writing DAC entry 14h changes text colour 6 and no other.
  m_.Out(0x3C8, 0x14);
  for (std::uint8_t v : {1, 2, 3}) m_.Out(0x3C9, v);
  EXPECT_EQ(vga_.TextColours()[6], (Rgb6{1, 2, 3}));
  EXPECT_EQ(vga_.TextColours()[4], colours[4]);
  // A palette register pointing elsewhere.
  m_.In(0x3DA);
  m_.Out(0x3C0, 0x01);
  m_.Out(0x3C0, 0x14);
  EXPECT_EQ(vga_.TextColours()[1], (Rgb6{1, 2, 3}));
}

TEST_F(VgaFixture, CrtcCursorRegisters) {
  EXPECT_TRUE(vga_.CursorVisible());
  EXPECT_EQ(vga_.CursorStart(), 0x0D);
  EXPECT_EQ(vga_.CursorEnd(), 0x0E);
  m_.Out(0x3D4, 0x0E);
  m_.Out(0x3D5, 0x01);
  m_.Out(0x3D4, 0x0F);
  m_.Out(0x3D5, 0x90);
  EXPECT_EQ(vga_.CursorLocation(), 0x0190);  // row 5, column 0
  m_.Out(0x3D4, 0x0C);
  m_.Out(0x3D5, 0x08);
  EXPECT_EQ(vga_.StartAddress(), 0x0800);
  m_.Out(0x3D4, 0x0A);
  m_.Out(0x3D5, 0x20);  // bit 5: cursor off
  EXPECT_FALSE(vga_.CursorVisible());
  m_.Out(0x3D5, 0x0F);  // start below end: nothing shown either
  EXPECT_FALSE(vga_.CursorVisible());
  m_.Out(0x3D5, 0x00);
  EXPECT_TRUE(vga_.CursorVisible());
}

}  // namespace
}  // namespace platform
