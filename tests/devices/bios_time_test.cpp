#include "platform/bios/bios_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "tests/devices/device_fixture.h"

namespace platform {
namespace {

using testing::FixedSettings;

class BiosTimeFixture : public ::testing::Test {
 protected:
  explicit BiosTimeFixture(MachineSettings s = FixedSettings()) : m_(std::move(s)) {}

  std::uint32_t Ticks() {
    return m_.Memory().Read32(Memory::Linear(bda::kSegment, bda::kTickCount));
  }
  void SetTicks(std::uint32_t t) {
    m_.Memory().Write32(Memory::Linear(bda::kSegment, bda::kTickCount), t);
  }
  std::uint8_t Bda(std::uint16_t offset) { return m_.Memory().Read8(bda::kSegment, offset); }
  void SetBda(std::uint16_t offset, std::uint8_t v) {
    m_.Memory().Write8(bda::kSegment, offset, v);
  }
  Regs Call1A(std::uint8_t ah, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Regs r;
    r.SetAh(ah);
    r.cx = cx;
    r.dx = dx;
    m_.Int(0x1A, r);
    return r;
  }
  // Runs until the next timer interrupt has been served.
  void NextTick() {
    const std::uint32_t before = Ticks();
    while (Ticks() == before && m_.Now() < Seconds(100)) m_.Idle();
  }
  std::uint8_t Cmos(std::uint8_t index) {
    m_.Out(0x70, index);
    return m_.In(0x71);
  }

  Machine m_;
};

// A day has 1800B0h ticks, about 18.2 a second. Fractions are dropped, so one second gives 18, and
// the last hundredth of the day still falls below a full day.
TEST(BiosTicks, TicksSinceMidnightFromTheTimeOfDay) {
  EXPECT_EQ(BiosTicksSinceMidnight(0, 0, 0, 0), 0u);
  EXPECT_EQ(BiosTicksSinceMidnight(12, 0, 0, 0), 0xC0058u);  // half of 1800B0h
  EXPECT_EQ(BiosTicksSinceMidnight(0, 0, 1, 0), 18u);
  EXPECT_EQ(BiosTicksSinceMidnight(23, 59, 59, 99), kBiosTicksPerDay - 1);
}

TEST_F(BiosTimeFixture, TickCountStartsFromTheClocksTime) {
  EXPECT_EQ(Ticks(), BiosTicksSinceMidnight(12, 34, 56, 0));
}

TEST_F(BiosTimeFixture, TimerInterruptCountsThenRunsUserTickThenEnds) {
  std::vector<std::string> trace;
  const std::uint32_t start = Ticks();
  m_.Vectors().Set(0x1C, Vector("test.user", [&](Regs&) {
                     // The BIOS has counted already and has not ended the interrupt yet.
                     trace.push_back("1c ticks+" + std::to_string(Ticks() - start) +
                                     " isr=" + std::to_string(m_.Pic().Master().Isr() & 1));
                   }));
  NextTick();
  NextTick();
  EXPECT_EQ(trace, (std::vector<std::string>{"1c ticks+1 isr=1", "1c ticks+2 isr=1"}));
  EXPECT_EQ(m_.Pic().Master().Isr(), 0);
  EXPECT_TRUE(m_.InterruptsEnabled());
}

TEST_F(BiosTimeFixture, UserTickIsADistinctVectorThatCanBeSavedAndRestored) {
  const Vector bios = m_.Vectors().Get(0x1C);
  EXPECT_FALSE(bios.IsEmpty());
  EXPECT_EQ(bios.Name(), "bios.int1c");
  int hooked = 0;
  m_.Vectors().Set(0x1C, Vector("hook", [&, bios](Regs& r) {
                     ++hooked;
                     bios(r);
                   }));
  NextTick();
  EXPECT_EQ(hooked, 1);
  m_.Vectors().Set(0x1C, bios);
  NextTick();
  EXPECT_EQ(hooked, 1);
  EXPECT_TRUE(m_.Vectors().Get(0x1C) == bios);
}

TEST_F(BiosTimeFixture, DayWrapsAtTheBiosDayAndTheMidnightFlagIsReadOnce) {
  SetTicks(kBiosTicksPerDay - 1);
  NextTick();
  EXPECT_EQ(Ticks(), 0u);
  EXPECT_EQ(Bda(bda::kMidnightFlag), 1);
  Regs r = Call1A(0x00);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.Al(), 1);
  EXPECT_EQ(Call1A(0x00).Al(), 0);
}

// The motor bit stays on while the count goes from 2 to 1 and is cleared by the tick that reaches
// 0. Bit 7 of the same byte is no motor bit and must survive.
TEST_F(BiosTimeFixture, FloppyMotorTimeoutRunsDownAndStopsTheMotors) {
  SetBda(bda::kFloppyMotorTimeout, 2);
  SetBda(0x3F, 0x81);
  NextTick();
  EXPECT_EQ(Bda(bda::kFloppyMotorTimeout), 1);
  EXPECT_EQ(Bda(0x3F), 0x81);
  NextTick();
  EXPECT_EQ(Bda(bda::kFloppyMotorTimeout), 0);
  EXPECT_EQ(Bda(0x3F), 0x80);
}

TEST_F(BiosTimeFixture, SetAndReadTickCount) {
  Call1A(0x01, 0x0012, 0x3456);
  const Regs r = Call1A(0x00);
  EXPECT_EQ(r.cx, 0x0012);
  EXPECT_EQ(r.dx, 0x3456);
}

TEST_F(BiosTimeFixture, ClockTimeAndDateInBcd) {
  Regs r = Call1A(0x02);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.Ch(), 0x12);
  EXPECT_EQ(r.Cl(), 0x34);
  EXPECT_EQ(r.Dh(), 0x56);
  EXPECT_EQ(r.Dl(), 0x00);
  r = Call1A(0x04);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.cx, 0x1994);
  EXPECT_EQ(r.dx, 0x0101);

  Call1A(0x03, 0x2359, 0x5800);  // 23:59:58
  Call1A(0x05, 0x2000, 0x0228);  // 2000-02-28, a Monday
  EXPECT_EQ(Cmos(0x06), 0x02);
  const Time set = m_.Now();
  while (m_.Now() < set + Seconds(3)) m_.Idle();
  r = Call1A(0x02);
  EXPECT_EQ(r.cx, 0x0000);
  r = Call1A(0x04);
  EXPECT_EQ(r.cx, 0x2000);
  EXPECT_EQ(r.dx, 0x0229);  // a leap day
}

TEST_F(BiosTimeFixture, ClockReadsSetCarryWhenTheClockDoesNotRun) {
  m_.Out(0x70, 0x0A);
  m_.Out(0x71, 0x76);  // divider held in reset
  EXPECT_TRUE(Call1A(0x02).carry);
  EXPECT_TRUE(Call1A(0x04).carry);
  EXPECT_TRUE(Call1A(0x06, 0x1235, 0x0000).carry);
  // Setting the time starts the clock again.
  EXPECT_FALSE(Call1A(0x03, 0x0800, 0x0000).carry);
  EXPECT_FALSE(Call1A(0x02).carry);
}

TEST_F(BiosTimeFixture, ClockReadWaitsOutTheUpdateCycle) {
  // The update ends at t = 1 s; UIP is up for the 2228 us before.
  testing::AdvanceTo(m_, Seconds(1) - Microseconds(1000));
  const Regs r = Call1A(0x02);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.Dh(), 0x57);  // the new second, read after the update
  EXPECT_GE(m_.Now(), Seconds(1));
}

TEST_F(BiosTimeFixture, AlarmCallsInt4aAndCanBeResetOnlyOnce) {
  std::vector<Time> alarms;
  m_.Vectors().Set(0x4A, Vector("test.alarm", [&](Regs&) { alarms.push_back(m_.Now()); }));
  Regs r = Call1A(0x06, 0x1234, 0x5900);  // 12:34:59
  EXPECT_FALSE(r.carry);
  EXPECT_TRUE(Call1A(0x06, 0x1235, 0x0000).carry);  // one alarm at a time
  while (m_.Now() < Seconds(4)) m_.Idle();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_NEAR(ToSeconds(alarms[0]), 3.0, 0.001);
  EXPECT_EQ(m_.Pic().Slave().Isr(), 0);
  EXPECT_EQ(m_.Pic().Master().Isr(), 0);
  EXPECT_FALSE(Call1A(0x07).carry);
  EXPECT_FALSE(Call1A(0x06, 0x1235, 0x0000).carry);
}

TEST_F(BiosTimeFixture, WaitServiceReturnsAfterTheRequestedMicroseconds) {
  Regs r;
  r.SetAh(0x86);
  r.cx = 0x0000;
  r.dx = 10000;  // 10 ms: 11 periodic interrupts of 976 us
  const Time start = m_.Now();
  m_.Int(0x15, r);
  EXPECT_FALSE(r.carry);
  const double waited = ToSeconds(m_.Now() - start);
  EXPECT_GT(waited, 0.0100);
  EXPECT_LT(waited, 0.0120);
  EXPECT_EQ(Bda(bda::kWaitStatus), 0);
  EXPECT_EQ(Cmos(0x0B) & 0x40, 0);  // the periodic interrupt is off again
}

TEST_F(BiosTimeFixture, EventWaitMarksTheCallersFlagByte) {
  Regs r;
  r.SetAh(0x83);
  r.SetAl(0x00);
  r.es = 0x1000;
  r.bx = 0x0020;
  r.cx = 0x0000;
  r.dx = 5000;
  m_.Int(0x15, r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(Bda(bda::kWaitStatus), 0x01);
  Regs again = r;
  m_.Int(0x15, again);
  EXPECT_TRUE(again.carry);  // busy
  const Time start = m_.Now();
  while (!(m_.Memory().Read8(0x1000, 0x0020) & 0x80) && m_.Now() < start + Seconds(1)) m_.Idle();
  EXPECT_NEAR(ToSeconds(m_.Now() - start), 0.0059, 0.001);  // 6 periodic interrupts
  EXPECT_EQ(Bda(bda::kWaitStatus) & 0x01, 0);
}

TEST_F(BiosTimeFixture, OtherSystemServicesGoToThePreviousHandlerOrFail) {
  Regs r;
  r.SetAh(0x88);
  m_.Int(0x15, r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.Ah(), 0x86);
}

}  // namespace
}  // namespace platform
