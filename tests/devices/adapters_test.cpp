// The display adapters before the VGA: each answers its own ports, with its own raster, and
// the BIOS sets only the modes it has.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/bios/bios.h"
#include "platform/core/machine.h"
#include "platform/devices/vga.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

using testing::FixedSettings;

MachineSettings WithAdapter(VideoAdapter adapter, int mode) {
  MachineSettings settings = FixedSettings();
  settings.videoAdapter = adapter;
  settings.videoMode = mode;
  return settings;
}

// Polls `port` through the machine, as a program does, until (status & mask) == want.
void WaitFor(Machine& m, std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
  while ((m.In(port) & mask) != want) {
  }
}

struct RasterCase {
  const char* what;
  VideoAdapter adapter;
  int mode;
  std::uint16_t statusPort;
  double frameHz;  // 0: the port shows no vertical retrace
  double lineKhz;
};

class AdapterRaster : public ::testing::TestWithParam<RasterCase> {};

// A program measures what the adapter's status port shows: its frame and line rates.
TEST_P(AdapterRaster, PollingMeasuresItsFrameAndLineRates) {
  const RasterCase& c = GetParam();
  Machine m(WithAdapter(c.adapter, c.mode));
  m.Cli();
  if (c.frameHz > 0) {
    WaitFor(m, c.statusPort, 0x08, 0x08);
    WaitFor(m, c.statusPort, 0x08, 0x00);
    const Time start = m.Now();
    for (int i = 0; i < 8; ++i) {
      WaitFor(m, c.statusPort, 0x08, 0x08);
      WaitFor(m, c.statusPort, 0x08, 0x00);
    }
    EXPECT_NEAR(8 / ToSeconds(m.Now() - start), c.frameHz, 0.01);
  } else {
    // Over two frames, bit 3 never rises; the bits the adapter does not drive read 1.
    const Time end = m.Now() + Milliseconds(45);
    while (m.Now() < end) ASSERT_EQ(m.In(c.statusPort) & 0xF8, 0xF0);
  }
  WaitFor(m, c.statusPort, 0x01, 0x01);
  WaitFor(m, c.statusPort, 0x01, 0x00);
  const Time start = m.Now();
  for (int i = 0; i < 10; ++i) {
    WaitFor(m, c.statusPort, 0x01, 0x01);
    WaitFor(m, c.statusPort, 0x01, 0x00);
  }
  EXPECT_NEAR(10 / ToSeconds(m.Now() - start) / 1000, c.lineKhz, c.lineKhz * 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterRaster,
    ::testing::Values(RasterCase{"vga mode 3", VideoAdapter::kVga, 3, 0x3DA, 70.086, 31.469},
                      RasterCase{"vga mode 7", VideoAdapter::kVga, 7, 0x3BA, 70.086, 31.469},
                      RasterCase{"ega", VideoAdapter::kEga, 3, 0x3DA, 59.86, 21.85},
                      RasterCase{"cga", VideoAdapter::kCga, 3, 0x3DA, 59.92, 15.70},
                      RasterCase{"mda", VideoAdapter::kMda, 7, 0x3BA, 0, 18.43}),
    marqelot_test::RowNamedBy<&RasterCase::what>());

struct RasterChangeCase {
  const char* what;
  VideoAdapter adapter;
};

class AdapterStatusChange : public ::testing::TestWithParam<RasterChangeCase> {};

// The foreseen change of the status is the first time its value differs, for every raster
// (the CGA's dot clock counts in a longer period than the others), near zero and 100 days on.
TEST_P(AdapterStatusChange, IsTheFirstTimeTheValueDiffers) {
  const Raster& raster = RasterOf(GetParam().adapter);
  const Time frame = raster.DotsPerFrame() * raster.period / raster.dotsPerPeriod + 1;
  for (const Time origin : {Time{0}, Seconds(100 * 86400) + 12345}) {
    Time t = origin;
    while (t < origin + 2 * frame) {
      const Time change = InputStatusChangeAfter(raster, t);
      const std::uint8_t now = InputStatusAt(raster, t);
      ASSERT_GT(change, t);
      for (int k = 1; k < 8; ++k) {
        ASSERT_EQ(InputStatusAt(raster, t + (change - t) * k / 8), now) << t;
      }
      ASSERT_EQ(InputStatusAt(raster, change - 1), now) << t;
      ASSERT_NE(InputStatusAt(raster, change), now) << t;
      t = change;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterStatusChange,
                         ::testing::Values(RasterChangeCase{"vga", VideoAdapter::kVga},
                                           RasterChangeCase{"ega", VideoAdapter::kEga},
                                           RasterChangeCase{"cga", VideoAdapter::kCga},
                                           RasterChangeCase{"mda", VideoAdapter::kMda}),
                         marqelot_test::RowNamedBy<&RasterChangeCase::what>());

struct PortCase {
  const char* what;
  VideoAdapter adapter;
  int mode;
  std::uint16_t port;
  bool answers;  // false: the port reads FFh and drops writes
};

class AdapterPorts : public ::testing::TestWithParam<PortCase> {};

// Each adapter answers only its own registers. A register that answers holds a written value
// (the DAC's write index, a CRTC register) or shows the raster (status).
TEST_P(AdapterPorts, AnswerOnlyTheirOwnRegisters) {
  const PortCase& c = GetParam();
  Machine m(WithAdapter(c.adapter, c.mode));
  const bool crtcIndex = (c.port & 0x0F) == 0x04;
  if (c.port == 0x3C8 || crtcIndex) {
    m.Out(c.port, 0x0E);
    EXPECT_EQ(m.In(c.port) == 0x0E, c.answers);
  } else {
    EXPECT_EQ(m.In(c.port) != 0xFF, c.answers);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterPorts,
    ::testing::Values(PortCase{"vga dac", VideoAdapter::kVga, 3, 0x3C8, true},
                      PortCase{"vga colour status", VideoAdapter::kVga, 3, 0x3DA, true},
                      PortCase{"vga mono status in mode 3", VideoAdapter::kVga, 3, 0x3BA, false},
                      PortCase{"vga mono status in mode 7", VideoAdapter::kVga, 7, 0x3BA, true},
                      PortCase{"ega dac", VideoAdapter::kEga, 3, 0x3C8, false},
                      PortCase{"ega status", VideoAdapter::kEga, 3, 0x3DA, true},
                      PortCase{"ega crtc index read back", VideoAdapter::kEga, 3, 0x3D4, false},
                      PortCase{"cga crtc", VideoAdapter::kCga, 3, 0x3D4, true},
                      PortCase{"cga attribute controller", VideoAdapter::kCga, 3, 0x3C1, false},
                      PortCase{"cga dac", VideoAdapter::kCga, 3, 0x3C8, false},
                      PortCase{"cga mono status", VideoAdapter::kCga, 3, 0x3BA, false},
                      PortCase{"mda status", VideoAdapter::kMda, 7, 0x3BA, true},
                      PortCase{"mda crtc", VideoAdapter::kMda, 7, 0x3B4, true},
                      PortCase{"mda colour status", VideoAdapter::kMda, 7, 0x3DA, false},
                      PortCase{"mda colour crtc", VideoAdapter::kMda, 7, 0x3D4, false},
                      PortCase{"mda dac", VideoAdapter::kMda, 7, 0x3C8, false}),
    marqelot_test::RowNamedBy<&PortCase::what>());

struct ModeCase {
  const char* what;
  VideoAdapter adapter;
  int startMode;
  int asked;
  int set;
  std::uint16_t equipment;  // the BIOS data area's display bits
};

class AdapterModes : public ::testing::TestWithParam<ModeCase> {};

// The BIOS sets the modes its adapter has, and gives its own text mode for the others; the
// equipment word says which display the PC started with.
TEST_P(AdapterModes, TheBiosSetsOnlyTheModesTheAdapterHas) {
  const ModeCase& c = GetParam();
  Machine m(WithAdapter(c.adapter, c.startMode));
  EXPECT_EQ(m.Memory().Read16(bda::kSegment, bda::kEquipment) & 0x30, c.equipment);
  Regs regs;
  regs.ax = static_cast<std::uint16_t>(c.asked);  // AH 00h: set mode AL
  m.Int(0x10, regs);
  EXPECT_EQ(m.Memory().Read8(bda::kSegment, bda::kVideoMode), c.set);
  EXPECT_EQ(m.Bios().TextSegment(), c.set == 7 ? 0xB000 : 0xB800);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterModes,
    ::testing::Values(ModeCase{"vga mode 7", VideoAdapter::kVga, 3, 7, 7, 0x20},
                      ModeCase{"vga started in 7", VideoAdapter::kVga, 7, 3, 3, 0x30},
                      ModeCase{"ega mode 2", VideoAdapter::kEga, 3, 2, 2, 0x20},
                      ModeCase{"cga has no mode 7", VideoAdapter::kCga, 3, 7, 3, 0x20},
                      ModeCase{"cga mode 1", VideoAdapter::kCga, 3, 1, 1, 0x20},
                      ModeCase{"mda has only mode 7", VideoAdapter::kMda, 7, 3, 7, 0x30}),
    marqelot_test::RowNamedBy<&ModeCase::what>());

TEST(AdapterMemory, TheBiosReportsTheConventionalMemory) {
  MachineSettings settings = FixedSettings();
  EXPECT_EQ(Machine(settings).Memory().Read16(bda::kSegment, bda::kMemorySize), 640);
  settings.conventionalMemoryKb = 256;
  EXPECT_EQ(Machine(settings).Memory().Read16(bda::kSegment, bda::kMemorySize), 256);
}

}  // namespace
}  // namespace platform
