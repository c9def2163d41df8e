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
  EXPECT_EQ(pic.Master().VectorBase(), 0x08);
  EXPECT_EQ(pic.Slave().VectorBase(), 0x70);
  EXPECT_EQ(pic.ReadPort(0x21), 0xB8);
  EXPECT_EQ(pic.ReadPort(0xA1), 0x9C);
}

TEST(PicPair, EdgeSetsRequestEvenWhenMaskedAndAcknowledgeMovesItInService) {
  PicPair pic;
  pic.WritePort(0x21, 0x01);  // mask the timer
  pic.PulseIrq(0);
  EXPECT_EQ(pic.Master().Irr() & 1, 1);
  EXPECT_FALSE(pic.HasInterrupt());
  pic.WritePort(0x21, 0x00);
  ASSERT_TRUE(pic.HasInterrupt());
  EXPECT_EQ(pic.Acknowledge(), 0x08);
  EXPECT_EQ(pic.Master().Isr(), 0x01);
  EXPECT_EQ(pic.Master().Irr() & 1, 0);
  // A line held high gives no second request: edges count, not levels.
  pic.SetIrqLine(1, true);
  pic.SetIrqLine(1, true);
  EXPECT_FALSE(pic.HasInterrupt());  // the timer in service outranks the keyboard
  pic.WritePort(0x20, 0x20);         // non-specific EOI
  EXPECT_EQ(pic.Acknowledge(), 0x09);
  pic.WritePort(0x20, 0x20);
  EXPECT_FALSE(pic.HasInterrupt());
}

// Two levels in service, the higher one nested over the lower: each end of interrupt must
// clear the right one. A non-specific EOI clears the highest-priority level in service; a
// specific EOI (60h + level) clears its own level whatever else is in service.
struct EoiCase {
  const char* what;
  int lower, higher;      // the level taken first, and the one that nests over it
  int between;            // a device level of priority between the two
  std::uint8_t eoi;       // the OCW2 written to 20h
  std::uint8_t isrAfter;  // what stays in service
};
class PicEndOfInterrupt : public ::testing::TestWithParam<EoiCase> {};
TEST_P(PicEndOfInterrupt, ClearsTheRightLevelOfTwoNested) {
  const EoiCase& c = GetParam();
  PicPair pic;
  pic.WritePort(0x21, 0x00);  // every master level unmasked
  pic.PulseIrq(c.lower);
  ASSERT_EQ(pic.Acknowledge(), 0x08 + c.lower);
  pic.PulseIrq(c.higher);
  ASSERT_EQ(pic.Acknowledge(), 0x08 + c.higher);
  ASSERT_EQ(pic.Master().Isr(), (1 << c.lower) | (1 << c.higher));
  pic.WritePort(0x20, c.eoi);
  EXPECT_EQ(pic.Master().Isr(), c.isrAfter);
  // A request at a level between the two is granted exactly when the higher one has ended.
  pic.PulseIrq(c.between);
  EXPECT_EQ(pic.HasInterrupt(), (c.isrAfter & (1 << c.higher)) == 0);
}
INSTANTIATE_TEST_SUITE_P(
    Levels, PicEndOfInterrupt,
    ::testing::Values(EoiCase{"non specific ends the keyboard over 4", 4, 1, 3, 0x20, 0x10},
                      EoiCase{"non specific ends the timer over 3", 3, 0, 1, 0x20, 0x08},
                      EoiCase{"specific ends the nested keyboard", 4, 1, 3, 0x61, 0x10},
                      EoiCase{"specific ends level 4 under the keyboard", 4, 1, 3, 0x64, 0x02},
                      EoiCase{"specific ends the nested timer", 3, 0, 1, 0x60, 0x08},
                      EoiCase{"specific ends level 3 under the timer", 3, 0, 1, 0x63, 0x01},
                      EoiCase{"specific for a level not in service", 3, 0, 1, 0x64, 0x09}),
    marqelot_test::RowNamedBy<&EoiCase::what>());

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
  EXPECT_EQ(pic.Master().Isr(), 0x04);
  EXPECT_EQ(pic.Slave().Isr(), 0x01);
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
  EXPECT_EQ(pic.Master().Isr(), 0x02);
  pic.WritePort(0x20, 0x0C);
  EXPECT_EQ(pic.ReadPort(0x20), 0x00);
}

}  // namespace
}  // namespace platform
