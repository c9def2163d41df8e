#include "platform/devices/rtc.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/devices/pic.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

using testing::FixedSettings;

// Start time 1994-01-01 (a Saturday) 12:34:56.00: the seconds turn over at t = 1 s, 2 s, ...
class RtcFixture : public ::testing::Test {
 protected:
  RtcFixture() : m_(FixedSettings()), rtc_(m_.Rtc()) { m_.Cli(); }

  std::uint8_t Reg(std::uint8_t index) {
    rtc_.WritePort(0x70, index);
    return rtc_.ReadPort(0x71);
  }
  void SetReg(std::uint8_t index, std::uint8_t value) {
    rtc_.WritePort(0x70, index);
    rtc_.WritePort(0x71, value);
  }
  void At(Time t) { testing::AdvanceTo(m_, t); }

  Machine m_;
  Rtc146818& rtc_;
};

TEST_F(RtcFixture, PowerOnRegistersHoldTheStartTimeInBcdAndTheBiosSetting) {
  const std::array<std::uint8_t, 10> time = {0x56, 0x00, 0x34, 0x00, 0x12,
                                             0x00, 0x07, 0x01, 0x01, 0x94};
  for (std::uint8_t i = 0; i < 10; ++i) {
    if (i == 1 || i == 3 || i == 5) continue;  // alarm bytes
    EXPECT_EQ(Reg(i), time[i]) << int{i};
  }
  EXPECT_EQ(Reg(0x0A), 0x26);
  EXPECT_EQ(Reg(0x0B), 0x02);
  EXPECT_EQ(Reg(0x0D), 0x80);
  EXPECT_EQ(Reg(0x32), 0x19);
}

struct UipCase {
  Time at;
  bool uip;
  std::uint8_t seconds;
};

class RtcUip : public RtcFixture, public ::testing::WithParamInterface<UipCase> {};

TEST_P(RtcUip, UipCoversTheLeadAndTheUpdateCycleAndTheSecondsChangeAtItsEnd) {
  At(GetParam().at);
  EXPECT_EQ((Reg(0x0A) & 0x80) != 0, GetParam().uip);
  EXPECT_EQ(Reg(0x00), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtcUip,
    ::testing::Values(UipCase{Milliseconds(500), false, 0x56},
                      UipCase{Seconds(1) - Microseconds(2228) - 1, false, 0x56},
                      UipCase{Seconds(1) - Microseconds(2228), true, 0x56},  // 244 + 1984 us
                      UipCase{Seconds(1) - 1, true, 0x56}, UipCase{Seconds(1), false, 0x57},
                      UipCase{Seconds(4), false, 0x00}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, "at " + std::to_string(c.at / 1000000) + " us");
    });

TEST_F(RtcFixture, RegisterCReportsAndClearsTheFlagsOnRead) {
  At(Seconds(1) + Milliseconds(1));
  // Periodic edges at 1024 Hz and one update: both flags set though nothing is enabled.
  EXPECT_EQ(Reg(0x0C), 0x50);
  EXPECT_EQ(Reg(0x0C), 0x00);
  At(Seconds(1) + Milliseconds(3));
  EXPECT_EQ(Reg(0x0C), 0x40);
}

// ---- Periodic interrupt rates ----

class RtcInterrupts : public RtcFixture {
 protected:
  RtcInterrupts() {
    m_.Out(0x21, 0xFB);  // only the cascade on the master: no timer ticks in between
    m_.Out(0xA1, 0xFE);  // only IRQ 8 on the slave
    m_.Vectors().Set(0x70, Vector("test.irq8", [this](Regs&) {
                       const Time at = m_.Now() - cost::kHardwareInterrupt;
                       std::uint8_t c = 0;
                       if (readC_) {
                         m_.Out(0x70, 0x0C);
                         c = m_.In(0x71);
                       }
                       seen_.push_back({at, c});
                       m_.Out(0xA0, 0x20);
                       m_.Out(0x20, 0x20);
                     }));
    m_.Sti();
  }
  void RunUntil(Time t) {
    while (m_.Now() < t) m_.Idle();
  }
  struct Seen {
    Time at;
    std::uint8_t c;
  };
  std::vector<Seen> seen_;
  bool readC_ = true;
};

struct RateCase {
  std::uint8_t a;
  Time period;  // expected, in picoseconds (rounded to the picosecond)
};

class RtcRates : public RtcInterrupts, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RtcRates, PeriodicInterruptComesAtTheRateOfRegisterA) {
  const RateCase& c = GetParam();
  SetReg(0x0A, c.a);
  Reg(0x0C);
  SetReg(0x0B, 0x42);  // PIE
  RunUntil(m_.Now() + 11 * c.period);
  ASSERT_GE(seen_.size(), 10u);
  const Time span = seen_[9].at - seen_[0].at;
  EXPECT_NEAR(static_cast<double>(span) / 9, static_cast<double>(c.period), 1.0);
  for (const Seen& s : seen_) EXPECT_EQ(s.c & 0xC0, 0xC0);  // IRQF and PF
}

INSTANTIATE_TEST_SUITE_P(Cases, RtcRates,
                         ::testing::Values(RateCase{0x21, 3'906'250'000},  // rate 1: 256 Hz
                                           RateCase{0x22, 7'812'500'000},  // rate 2: 128 Hz
                                           RateCase{0x23, 122'070'313},    // 8192 Hz
                                           RateCase{0x26, 976'562'500},    // 1024 Hz
                                           RateCase{0x29, 7'812'500'000},  // 128 Hz
                                           RateCase{0x2F, 500'000'000'000}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return marqelot_test::RowName(info.index,
                                                         "register A " + marqelot_test::Hex(c.a));
                         });

TEST_F(RtcInterrupts, RateZeroAndTheResetDividerGiveNoPeriodicInterrupt) {
  SetReg(0x0A, 0x20);
  Reg(0x0C);
  SetReg(0x0B, 0x42);
  RunUntil(m_.Now() + Milliseconds(300));
  EXPECT_TRUE(seen_.empty());
  SetReg(0x0A, 0x76);  // divider held in reset: no updates either
  const std::uint8_t seconds = Reg(0x00);
  RunUntil(m_.Now() + Seconds(3));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(Reg(0x00), seconds);
  // Released: the first update comes 500 ms later.
  const Time release = m_.Now();
  SetReg(0x0B, 0x12);  // UIE only
  SetReg(0x0A, 0x26);
  RunUntil(release + Milliseconds(501));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_NEAR(ToSeconds(seen_[0].at - release), 0.5, 1e-6);
}

TEST_F(RtcInterrupts, IrqEightStaysAssertedUntilRegisterCIsRead) {
  readC_ = false;  // a handler that forgets register C
  SetReg(0x0B, 0x12);
  RunUntil(Seconds(4));
  ASSERT_EQ(seen_.size(), 1u);  // the first update only: the line never fell
  EXPECT_NEAR(ToSeconds(seen_[0].at), 1.0, 1e-5);
  EXPECT_EQ(Reg(0x0C), 0xD0);  // reading C drops the line (PF set too, not enabled)
  RunUntil(Seconds(5) + Milliseconds(1));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_NEAR(ToSeconds(seen_[1].at), 5.0, 1e-5);
}

TEST_F(RtcInterrupts, EnablingAnInterruptWhoseFlagIsSetAssertsAtOnce) {
  At(Seconds(1) + Milliseconds(10));  // the update has set UF with UIE off
  const Time enabled = m_.Now();
  m_.Out(0x70, 0x0B);
  m_.Out(0x71, 0x12);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_LT(seen_[0].at - enabled, Microseconds(5));
  EXPECT_EQ(seen_[0].c & 0x90, 0x90);
}

// ---- Alarm ----

struct AlarmCase {
  const char* name;
  std::uint8_t seconds, minutes, hours;
  int firesAfterUpdate;  // 1-based update number (the k-th second after start), 0 = never
};

class RtcAlarm : public RtcInterrupts, public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(RtcAlarm, AlarmFiresWhenEveryByteMatchesOrIsDontCare) {
  const AlarmCase& c = GetParam();
  SetReg(0x01, c.seconds);
  SetReg(0x03, c.minutes);
  SetReg(0x05, c.hours);
  SetReg(0x0B, 0x22);  // AIE
  Reg(0x0C);
  RunUntil(Seconds(6) + Milliseconds(10));
  std::vector<int> updates;
  for (const Seen& s : seen_) {
    EXPECT_EQ(s.c & 0xA0, 0xA0);
    updates.push_back(static_cast<int>((s.at + Milliseconds(500)) / Seconds(1)));
  }
  if (c.firesAfterUpdate == 0) {
    EXPECT_TRUE(updates.empty()) << c.name;
  } else if (c.firesAfterUpdate < 0) {
    EXPECT_EQ(updates, (std::vector<int>{1, 2, 3, 4, 5, 6})) << c.name;
  } else {
    EXPECT_EQ(updates, (std::vector<int>{c.firesAfterUpdate})) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtcAlarm,
    ::testing::Values(AlarmCase{"exact", 0x59, 0x34, 0x12, 3},        // 12:34:59
                      AlarmCase{"next-minute", 0x00, 0x35, 0x12, 4},  // 12:35:00
                      AlarmCase{"any-hour", 0x58, 0x34, 0xFF, 2},
                      AlarmCase{"dont-care-c0", 0x01, 0xC0, 0xC5, 5},  // second 01, any h:m
                      AlarmCase{"every-second", 0xFF, 0xFF, 0xFF, -1},
                      AlarmCase{"other-hour", 0x58, 0x34, 0x13, 0}),
    [](const ::testing::TestParamInfo<AlarmCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// ---- The calendar through an update ----

struct RolloverCase {
  const char* name;
  std::uint8_t b;                      // register B while the values are written
  std::array<std::uint8_t, 7> before;  // seconds, minutes, hours, weekday, day, month, year
  std::array<std::uint8_t, 7> after;
};

class RtcRollover : public RtcFixture, public ::testing::WithParamInterface<RolloverCase> {};

TEST_P(RtcRollover, OneUpdateAdvancesTheCalendarInTheRegistersFormat) {
  const RolloverCase& c = GetParam();
  static constexpr std::uint8_t kIndex[7] = {0, 2, 4, 6, 7, 8, 9};
  SetReg(0x0B, c.b | 0x80);
  for (int i = 0; i < 7; ++i) SetReg(kIndex[i], c.before[i]);
  SetReg(0x0B, c.b);
  At(Seconds(1));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Reg(kIndex[i]), c.after[i]) << c.name << " reg " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtcRollover,
    ::testing::Values(
        RolloverCase{"bcd-new-year",
                     0x02,
                     {0x59, 0x59, 0x23, 0x07, 0x31, 0x12, 0x94},
                     {0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x95}},
        RolloverCase{"bcd-century",
                     0x02,
                     {0x59, 0x59, 0x23, 0x06, 0x31, 0x12, 0x99},
                     {0x00, 0x00, 0x00, 0x07, 0x01, 0x01, 0x00}},
        RolloverCase{"binary-leap-day", 0x06, {59, 59, 23, 4, 28, 2, 96}, {0, 0, 0, 5, 29, 2, 96}},
        RolloverCase{"binary-no-leap", 0x06, {59, 59, 23, 3, 28, 2, 95}, {0, 0, 0, 4, 1, 3, 95}},
        RolloverCase{"bcd-12h-midnight",
                     0x00,
                     {0x59, 0x59, 0x91, 0x02, 0x30, 0x04, 0x94},
                     {0x00, 0x00, 0x12, 0x03, 0x01, 0x05, 0x94}},
        RolloverCase{"bcd-12h-noon",
                     0x00,
                     {0x59, 0x59, 0x11, 0x02, 0x30, 0x04, 0x94},
                     {0x00, 0x00, 0x92, 0x02, 0x30, 0x04, 0x94}},
        RolloverCase{
            "binary-12h-one-pm", 0x04, {59, 59, 0x8C, 1, 5, 6, 94}, {0, 0, 0x81, 1, 5, 6, 94}}),
    [](const ::testing::TestParamInfo<RolloverCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// With no update or alarm interrupt enabled, updates are no events: the clock chip alone,
// on a clock of its own, schedules nothing, and what its registers show after a long quiet
// spell is what a second-by-second run gives: the calendar moved on, UF set, the alarm seen.
TEST(RtcQuiet, UpdatesWithoutEventsShowWhenTheRegistersAreRead) {
  Clock clock;
  PortBus ports;
  PicPair pic;
  Rtc146818 rtc(clock, ports, IrqLine(pic, 8), DateTime{1994, 1, 1, 23, 59, 58, 0});
  const auto reg = [&](std::uint8_t index) {
    rtc.WritePort(0x70, index);
    return rtc.ReadPort(0x71);
  };
  const auto set = [&](std::uint8_t index, std::uint8_t value) {
    rtc.WritePort(0x70, index);
    rtc.WritePort(0x71, value);
  };
  set(0x01, 0x05);  // alarm at 00:00:05
  set(0x03, 0x00);
  set(0x05, 0x00);
  EXPECT_FALSE(clock.HasPendingEvents());
  clock.AdvanceTo(Seconds(3) + Milliseconds(1));  // three updates: 23:59:59, 00:00:00, 00:00:01
  EXPECT_EQ(reg(0x00), 0x01);
  EXPECT_EQ(reg(0x04), 0x00);
  EXPECT_EQ(reg(0x07), 0x02);  // 2 January
  EXPECT_EQ(reg(0x06), 0x01);  // a Sunday
  EXPECT_EQ(reg(0x0C), 0x50);  // PF and UF, read and cleared
  clock.AdvanceTo(Seconds(8) + Milliseconds(1));
  EXPECT_EQ(reg(0x0C), 0x70);  // the alarm second passed among the updates: AF too
  // An update interrupt needs the update's end as an event.
  set(0x0B, 0x12);
  EXPECT_TRUE(clock.HasPendingEvents());
  set(0x0B, 0x02);
  EXPECT_FALSE(clock.HasPendingEvents());
}

TEST_F(RtcFixture, ChangingDataModeDoesNotConvertStoredValues) {
  SetReg(0x0B, 0x06);
  EXPECT_EQ(Reg(0x00), 0x56);  // still the BCD byte, now read as binary 86
}

// ---- SET bit, NMI bit, CMOS memory ----

TEST_F(RtcFixture, SetBitStopsUpdatesClearsUieAndUip) {
  SetReg(0x0B, 0x92);  // SET with UIE
  EXPECT_EQ(Reg(0x0B), 0x82);
  Reg(0x0C);
  At(Seconds(3) - Microseconds(100));
  EXPECT_EQ(Reg(0x0A) & 0x80, 0);  // no UIP while SET
  At(Seconds(3) + Milliseconds(1));
  EXPECT_EQ(Reg(0x00), 0x56);
  EXPECT_EQ(Reg(0x0C) & 0x10, 0);  // no update ended
  SetReg(0x0B, 0x02);
  At(Seconds(4));
  EXPECT_EQ(Reg(0x00), 0x57);
  EXPECT_EQ(Reg(0x0C) & 0x10, 0x10);
}

TEST_F(RtcFixture, IndexPortKeepsTheNmiBitAndCmosBytesHoldWhatIsWritten) {
  rtc_.WritePort(0x70, 0x8A);
  EXPECT_TRUE(rtc_.NmiDisabled());
  EXPECT_EQ(rtc_.ReadPort(0x71), 0x26);  // the index is bits 6-0
  rtc_.WritePort(0x70, 0x0A);
  EXPECT_FALSE(rtc_.NmiDisabled());
  for (std::uint8_t i = 0x0E; i <= 0x3F; ++i) SetReg(i, static_cast<std::uint8_t>(i ^ 0xA5));
  for (std::uint8_t i = 0x0E; i <= 0x3F; ++i) EXPECT_EQ(Reg(i), i ^ 0xA5) << int{i};
  SetReg(0x0D, 0x00);  // D and C are read-only
  EXPECT_EQ(Reg(0x0D), 0x80);
  SetReg(0x0A, 0xA6);  // UIP cannot be written
  EXPECT_EQ(Reg(0x0A), 0x26);
}

TEST(RtcCalendar, WeekdaysCountFromSunday) {
  EXPECT_EQ(RtcWeekday(1994, 1, 1), 7);    // Saturday
  EXPECT_EQ(RtcWeekday(2000, 2, 29), 3);   // Tuesday
  EXPECT_EQ(RtcWeekday(2026, 12, 20), 1);  // Sunday
}

}  // namespace
}  // namespace platform
