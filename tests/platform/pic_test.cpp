#include "platform/devices/pic.h"

#include <gtest/gtest.h>
#include "tests/support/param_names.h"

namespace platform {
namespace {

struct ChooseCase {
  std::uint8_t irr, imr, isr;
  int expected;
};

class PicChoose : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(PicChoose, GrantsTheHighestUnmaskedRequestAboveEveryLevelInService) {
  const ChooseCase& c = GetParam();
  EXPECT_EQ(PicChooseRequest(c.irr, c.imr, c.isr), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PicChoose,
    ::testing::Values(ChooseCase{0x00, 0x00, 0x00, -1},  // nothing requested
                      ChooseCase{0x01, 0x00, 0x00, 0},   // the timer
                      ChooseCase{0x06, 0x00, 0x00, 1},   // 1 outranks 2
                      ChooseCase{0x03, 0x01, 0x00, 1},   // masked timer waits, keyboard goes
                      ChooseCase{0x02, 0x00, 0x01, -1},  // timer in service holds off 1
                      ChooseCase{0x01, 0x00, 0x02, 0},   // timer nests over keyboard
                      ChooseCase{0x02, 0x00, 0x02, -1},  // the same level does not nest
                      ChooseCase{0x80, 0x00, 0x10, -1},  // 7 below 4 in service
                      ChooseCase{0xFF, 0xFF, 0x00, -1}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, "irr " + marqelot_test::Hex(c.irr) + " imr " +
                                                    marqelot_test::Hex(c.imr) + " isr " +
                                                    marqelot_test::Hex(c.isr));
    });  // all masked

TEST(PicPair, BiosInitialisationMapsTheVectorsAndMasks) {
  PicPair pic;
  EXPECT_EQ(pic.master().VectorBase(), 0x08);
  EXPECT_EQ(pic.slave().VectorBase(), 0x70);
  EXPECT_EQ(pic.ReadPort(0x21), 0xB8);
  EXPECT_EQ(pic.ReadPort(0xA1), 0x9C);
}

TEST(PicPair, EdgeSetsRequestEvenWhenMaskedAndAcknowledgeMovesItInService) {
  PicPair pic;
  pic.WritePort(0x21, 0x01);  // mask the timer
  pic.PulseIrq(0);
  EXPECT_EQ(pic.master().irr() & 1, 1);
  EXPECT_FALSE(pic.HasInterrupt());
  pic.WritePort(0x21, 0x00);
  ASSERT_TRUE(pic.HasInterrupt());
  EXPECT_EQ(pic.Acknowledge(), 0x08);
  EXPECT_EQ(pic.master().isr(), 0x01);
  EXPECT_EQ(pic.master().irr() & 1, 0);
  // A line held high gives no second request: edges count, not levels.
  pic.SetIrqLine(1, true);
  pic.SetIrqLine(1, true);
  EXPECT_FALSE(pic.HasInterrupt());  // the timer in service outranks the keyboard
  pic.WritePort(0x20, 0x20);         // non-specific EOI
  EXPECT_EQ(pic.Acknowledge(), 0x09);
  pic.WritePort(0x20, 0x20);
  EXPECT_FALSE(pic.HasInterrupt());
}

TEST(PicPair, Ocw3SelectsWhatTheCommandPortReadsUntilChanged) {
  PicPair pic;
  pic.PulseIrq(0);
  pic.PulseIrq(1);
  pic.Acknowledge();                    // 0 in service, 1 still requested
  EXPECT_EQ(pic.ReadPort(0x20), 0x02);  // IRR after initialisation
  pic.WritePort(0x20, 0x0B);
  EXPECT_EQ(pic.ReadPort(0x20), 0x01);  // ISR
  EXPECT_EQ(pic.ReadPort(0x20), 0x01);  // sticky
  EXPECT_EQ(pic.ReadPort(0x21), 0xB8);  // the data port always gives the mask
  pic.WritePort(0x20, 0x0A);
  EXPECT_EQ(pic.ReadPort(0x20), 0x02);
}

TEST(PicPair, SlaveRequestsCascadeThroughIr2AndWaitWhileIr2IsInService) {
  PicPair pic;
  pic.WritePort(0xA1, 0x00);
  pic.SetIrqLine(8, true);
  ASSERT_TRUE(pic.HasInterrupt());
  EXPECT_EQ(pic.Acknowledge(), 0x70);
  EXPECT_EQ(pic.master().isr(), 0x04);
  EXPECT_EQ(pic.slave().isr(), 0x01);
  pic.SetIrqLine(8, false);
  pic.PulseIrq(9 - 0);  // IRQ 9, lower than 8 on the slave
  EXPECT_FALSE(pic.HasInterrupt());
  pic.WritePort(0xA0, 0x20);  // slave EOI first
  EXPECT_FALSE(pic.HasInterrupt()) << "master IR2 still in service";
  pic.WritePort(0x20, 0x20);
  ASSERT_TRUE(pic.HasInterrupt());
  EXPECT_EQ(pic.Acknowledge(), 0x71);
}

TEST(PicPair, PollCommandAcknowledgesAndReportsTheLevel) {
  PicPair pic;
  pic.PulseIrq(1);
  pic.WritePort(0x20, 0x0C);
  EXPECT_EQ(pic.ReadPort(0x20), 0x81);
  EXPECT_EQ(pic.master().isr(), 0x02);
  pic.WritePort(0x20, 0x0C);
  EXPECT_EQ(pic.ReadPort(0x20), 0x00);
}

}  // namespace
}  // namespace platform
