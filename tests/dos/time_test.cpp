#include <array>
#include <vector>

#include "platform/core/port_bus.h"
#include "tests/dos/dos_test_support.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

// A clock chip's registers behind ports 70h/71h, recording every register write.
class RecordingRtc : public PortDevice {
 public:
  RecordingRtc() { registers[0x0B] = 0x02; }  // 24-hour, BCD
  // Port 71h gives the register last selected through port 70h; port 70h itself reads as FFh.
  std::uint8_t ReadPort(std::uint16_t port) override {
    return port == 0x71 ? registers[index & 0x3F] : 0xFF;
  }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    if (port == 0x70) {
      // Bit 7 is not part of the register number, so it is dropped before the index is used or
      // recorded.
      index = value & 0x7F;
    } else {
      registers[index & 0x3F] = value;
      // Kept in order, because the test of the clock chip checks the sequence of writes and not
      // just the final registers.
      writes.push_back({index, value});
    }
  }
  std::array<std::uint8_t, 64> registers{};
  std::uint8_t index = 0;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;
};

std::uint32_t Ticks(Machine& m) {
  return m.Memory().Read32(Memory::Linear(bda::kSegment, bda::kTickCount));
}
void SetTicks(Machine& m, std::uint32_t ticks) {
  m.Memory().Write32(Memory::Linear(bda::kSegment, bda::kTickCount), ticks);
}

TEST(DosTime, TheTimeIsTheBiosTickCount) {
  Machine m;
  SetTicks(m, 15);  // 15 x 54.925 ms
  DateTime now = m.Dos().GetDateTime();
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.hundredths, 82);
  SetTicks(m, 0x1800B0);  // the tick that ends the BIOS day, before the handler wraps it
  now = m.Dos().GetDateTime();
  EXPECT_EQ(now.hour, 23);
  EXPECT_EQ(now.minute, 59);
  EXPECT_EQ(now.second, 59);
  EXPECT_EQ(now.hundredths, 99);
}

TEST(DosTime, ATimeSetIsReadBackWithinOneTick) {
  Machine m;
  ASSERT_TRUE(m.Dos().SetDate(2025, 2, 28));
  ASSERT_TRUE(m.Dos().SetTime(12, 34, 56, 0));
  EXPECT_EQ(Ticks(m), 824'681u);  // 45 296 s x 18.2065 ticks, rounded up
  const DateTime now = m.Dos().GetDateTime();
  EXPECT_EQ(now.year, 2025);
  EXPECT_EQ(now.month, 2);
  EXPECT_EQ(now.day, 28);
  EXPECT_EQ(now.hour, 12);
  EXPECT_EQ(now.minute, 34);
  EXPECT_EQ(now.second, 56);
  EXPECT_LT(now.hundredths, 6);
}

struct MidnightCase {
  int year, month, day;
  int nextYear, nextMonth, nextDay;
};

class DosMidnight : public ::testing::TestWithParam<MidnightCase> {};

TEST_P(DosMidnight, TheBiosMidnightFlagMovesTheDateOnOnce) {
  const MidnightCase& c = GetParam();
  MachineSettings settings;
  settings.startTime = DateTime{c.year, c.month, c.day};
  Machine m(settings);
  SetTicks(m, 3);
  m.Memory().Write8(bda::kSegment, bda::kMidnightFlag, 1);
  DateTime now = m.Dos().GetDateTime();
  EXPECT_EQ(now.year, c.nextYear);
  EXPECT_EQ(now.month, c.nextMonth);
  EXPECT_EQ(now.day, c.nextDay);
  EXPECT_EQ(m.Memory().Read8(bda::kSegment, bda::kMidnightFlag), 0);
  now = m.Dos().GetDateTime();
  EXPECT_EQ(now.day, c.nextDay);
}

// The rows cover the ends of a month and a year, and February in a common year, in a leap year and
// in 2000, a century year that is a leap year.
INSTANTIATE_TEST_SUITE_P(Table, DosMidnight,
                         ::testing::Values(MidnightCase{2025, 3, 14, 2025, 3, 15},
                                           MidnightCase{2025, 2, 28, 2025, 3, 1},
                                           MidnightCase{2024, 2, 28, 2024, 2, 29},
                                           MidnightCase{2000, 2, 29, 2000, 3, 1},
                                           MidnightCase{2025, 4, 30, 2025, 5, 1},
                                           MidnightCase{1999, 12, 31, 2000, 1, 1}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return marqelot_test::RowName(
                               info.index, std::to_string(c.year) + " " + std::to_string(c.month) +
                                               " " + std::to_string(c.day));
                         });

struct DateCase {
  int year, month, day;
  bool valid;
};

class DosSetDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(DosSetDate, TakesOnlyDatesDosCanKeep) {
  const DateCase& c = GetParam();
  MachineSettings settings;
  settings.startTime = DateTime{1994, 6, 15};
  Machine m(settings);
  EXPECT_EQ(m.Dos().SetDate(c.year, c.month, c.day), c.valid);
  const DateTime now = m.Dos().GetDateTime();
  EXPECT_EQ(now.year, c.valid ? c.year : 1994) << "a refused date changes nothing";
  EXPECT_EQ(now.day, c.valid ? c.day : 15);
}

// The first and last days DOS accepts stand beside the days just outside them: 1980 to 2099.
// February 29 passes in 2024 and fails in 2023.
INSTANTIATE_TEST_SUITE_P(
    Table, DosSetDate,
    ::testing::Values(DateCase{1980, 1, 1, true}, DateCase{2099, 12, 31, true},
                      DateCase{2024, 2, 29, true}, DateCase{1979, 12, 31, false},
                      DateCase{2100, 1, 1, false}, DateCase{2023, 2, 29, false},
                      DateCase{2024, 2, 30, false}, DateCase{2025, 4, 31, false},
                      DateCase{2025, 13, 1, false}, DateCase{2025, 0, 10, false},
                      DateCase{2025, 1, 0, false}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(
          info.index,
          std::to_string(c.year) + " " + std::to_string(c.month) + " " + std::to_string(c.day));
    });

struct TimeCase {
  int hour, minute, second, hundredths;
  bool valid;
};

class DosSetTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(DosSetTime, TakesOnlyTimesOfOneDay) {
  const TimeCase& c = GetParam();
  Machine m;
  SetTicks(m, 1234);
  EXPECT_EQ(m.Dos().SetTime(c.hour, c.minute, c.second, c.hundredths), c.valid);
  if (!c.valid) {
    EXPECT_EQ(Ticks(m), 1234u) << "a refused time changes nothing";
  }
}

// Each refused row has a single field out of range, so no other field can be the cause of the
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, DosSetTime,
    ::testing::Values(TimeCase{0, 0, 0, 0, true}, TimeCase{23, 59, 59, 99, true},
                      TimeCase{24, 0, 0, 0, false}, TimeCase{12, 60, 0, 0, false},
                      TimeCase{12, 0, 60, 0, false}, TimeCase{12, 0, 0, 100, false},
                      TimeCase{-1, 0, 0, 0, false}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(
          info.index, std::to_string(c.hour) + " " + std::to_string(c.minute) + " " +
                          std::to_string(c.second) + " " + std::to_string(c.hundredths));
    });

TEST(DosTime, FromDos330OnSettingTheDateAndTimeSetsTheClockChipWithUpdatesHeld) {
  MachineSettings settings;
  settings.dosVersion = 330;
  Machine m(settings);
  RecordingRtc rtc;
  m.Ports().Map(0x70, 0x71, &rtc);
  ASSERT_TRUE(m.Dos().SetTime(13, 45, 30, 50));
  ASSERT_TRUE(m.Dos().SetDate(2026, 12, 22));
  using W = std::pair<std::uint8_t, std::uint8_t>;
  EXPECT_EQ(rtc.writes, (std::vector<W>{{0x0B, 0x82},
                                        {0x00, 0x30},
                                        {0x02, 0x45},
                                        {0x04, 0x13},
                                        {0x0B, 0x02},
                                        {0x0B, 0x82},
                                        {0x07, 0x22},
                                        {0x08, 0x12},
                                        {0x09, 0x26},
                                        {0x32, 0x20},
                                        {0x0B, 0x02}}));
}

TEST(DosTime, BeforeDos330TheClockChipIsLeftAlone) {
  MachineSettings settings;
  settings.dosVersion = 320;
  Machine m(settings);
  RecordingRtc rtc;
  m.Ports().Map(0x70, 0x71, &rtc);
  ASSERT_TRUE(m.Dos().SetTime(1, 2, 3, 4));
  ASSERT_TRUE(m.Dos().SetDate(1990, 1, 2));
  EXPECT_TRUE(rtc.writes.empty());
}

TEST(DosTime, DayOfWeekFollowsTheDate) {
  Machine m;
  const struct {
    int y, m, d, weekday;
  } cases[] = {{1980, 1, 1, 2}, {2024, 3, 31, 0}, {2025, 1, 4, 6}, {2000, 3, 1, 3}};
  for (const auto& c : cases) {
    ASSERT_TRUE(m.Dos().SetDate(c.y, c.m, c.d));
    EXPECT_EQ(m.Dos().DayOfWeek(), c.weekday) << c.y << "-" << c.m << "-" << c.d;
  }
}

}  // namespace
}  // namespace platform
