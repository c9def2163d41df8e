#include <gtest/gtest.h>

#include <string>

#include "platform/devices/pit.h"

namespace platform {
namespace {

struct ControlCase {
  std::uint8_t byte;
  PitSelect select;
  PitAccess access;
  PitMode mode;
  bool bcd;
};

class PitControlWordDecode : public ::testing::TestWithParam<ControlCase> {};

TEST_P(PitControlWordDecode, NamesEveryFieldAndEncodesBackToTheSameByte) {
  const ControlCase& c = GetParam();
  const PitControlWord word = PitControlWord::Decode(c.byte);
  EXPECT_EQ(word.select, c.select);
  EXPECT_EQ(word.programming.access, c.access);
  EXPECT_EQ(word.programming.Mode(), c.mode);
  EXPECT_EQ(word.programming.bcd, c.bcd);
  EXPECT_EQ(word.Encode(), c.byte);
}

// Bits 7-6 pick the counter, 5-4 the access, 3-1 the mode and 0 BCD: B6h is 10 11 011 0, so
// counter 2, low then high byte, mode 3, binary.
INSTANTIATE_TEST_SUITE_P(
    Cases, PitControlWordDecode,
    ::testing::Values(ControlCase{0x36, PitSelect::kCounter0, PitAccess::kLowThenHigh,
                                  PitMode::kSquareWave, false},  // the BIOS's counter 0
                      ControlCase{0x54, PitSelect::kCounter1, PitAccess::kLowByte,
                                  PitMode::kRateGenerator, false},  // the refresh counter
                      ControlCase{0xB6, PitSelect::kCounter2, PitAccess::kLowThenHigh,
                                  PitMode::kSquareWave, false},  // the speaker
                      ControlCase{0x30, PitSelect::kCounter0, PitAccess::kLowThenHigh,
                                  PitMode::kInterruptOnTerminalCount, false},
                      ControlCase{0x21, PitSelect::kCounter0, PitAccess::kHighByte,
                                  PitMode::kInterruptOnTerminalCount, true},
                      ControlCase{0x7A, PitSelect::kCounter1, PitAccess::kLowThenHigh,
                                  PitMode::kHardwareStrobe, false},
                      ControlCase{0x3C, PitSelect::kCounter0, PitAccess::kLowThenHigh,
                                  PitMode::kRateGenerator, false},  // 110b is mode 2
                      ControlCase{0x3E, PitSelect::kCounter0, PitAccess::kLowThenHigh,
                                  PitMode::kSquareWave, false},  // 111b is mode 3
                      ControlCase{0x80, PitSelect::kCounter2, PitAccess::kLatchCount,
                                  PitMode::kInterruptOnTerminalCount, false}),  // latch counter 2
    [](const ::testing::TestParamInfo<ControlCase>& info) {
      // Test names must be unique and alphanumeric, so each is built from the byte's two hex
      // digits: 0x36 gives Byte36.
      static constexpr char kHex[] = "0123456789ABCDEF";
      return std::string("Byte") + kHex[info.param.byte >> 4] + kHex[info.param.byte & 0xF];
    });

TEST(PitReadBack, ClearBitsLatchAndSetBitsSelect) {
  const PitReadBack allStatus = PitReadBack::Decode(0xEE);
  EXPECT_FALSE(allStatus.latchCount);
  EXPECT_TRUE(allStatus.latchStatus);
  EXPECT_EQ(allStatus.counters, (std::array<bool, 3>{true, true, true}));
  const PitReadBack counter0Both = PitReadBack::Decode(0xC2);
  EXPECT_TRUE(counter0Both.latchCount);
  EXPECT_TRUE(counter0Both.latchStatus);
  EXPECT_EQ(counter0Both.counters, (std::array<bool, 3>{true, false, false}));
}

TEST(PitStatus, GivesOutNullCountAndTheProgrammingAsWritten) {
  const PitProgramming mode7 = PitProgramming::Decode(0x3E);
  // OUT is bit 7 and NULL COUNT bit 6, above the six programming bits: 80h + 3Eh = BEh here, 40h +
  // 15h = 55h below.
  EXPECT_EQ((PitStatus{true, false, mode7}.Encode()), 0xBE);
  EXPECT_EQ((PitStatus{false, true, PitProgramming::Decode(0x15)}.Encode()), 0x55);
}

}  // namespace
}  // namespace platform
