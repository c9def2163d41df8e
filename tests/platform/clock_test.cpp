/*
 * Checks a clock that holds callbacks for given times and runs them only when AdvanceTo moves it
 * past them. Events run in time order, those with equal times in the order they were scheduled,
 * and Now stands at the event's own time during its call.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(Clock, RunsEventsInTimeOrderWithNowAtEachEvent) {
  Clock clock;
  std::vector<std::pair<int, Time>> ran;
  clock.Schedule(Microseconds(30), [&](Time t) { ran.emplace_back(3, t); });
  clock.Schedule(Microseconds(10), [&](Time t) {
    ran.emplace_back(1, clock.Now());
    (void)t;
  });
  clock.Schedule(Microseconds(10), [&](Time t) { ran.emplace_back(2, t); });
  clock.AdvanceTo(Microseconds(20));
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0], std::make_pair(1, Microseconds(10)));
  EXPECT_EQ(ran[1], std::make_pair(2, Microseconds(10)));
  EXPECT_EQ(clock.Now(), Microseconds(20));
  clock.AdvanceTo(Microseconds(40));
  EXPECT_EQ(ran.back(), std::make_pair(3, Microseconds(30)));
}

TEST(Clock, EventsScheduledByEventsRunInTheSameAdvance) {
  Clock clock;
  int count = 0;
  // Each run books the next one 5 µs later, so runs fall at 5, 10 and so on up to 50. The tenth is
  // due exactly at the target and still counts.
  std::function<void(Time)> rearm = [&](Time t) {
    ++count;
    clock.Schedule(t + Microseconds(5), rearm);
  };
  clock.Schedule(Microseconds(5), rearm);
  clock.AdvanceTo(Microseconds(50));
  EXPECT_EQ(count, 10);
}

TEST(Clock, CancelledEventsDoNotRunAndTheClockNeverGoesBack) {
  Clock clock;
  bool ran = false;
  const auto id = clock.Schedule(Microseconds(5), [&](Time) { ran = true; });
  clock.Cancel(id);
  clock.Cancel(id);  // twice is harmless
  clock.AdvanceTo(Microseconds(10));
  EXPECT_FALSE(ran);
  clock.AdvanceTo(Microseconds(3));
  EXPECT_EQ(clock.Now(), Microseconds(10));
  // With nothing pending, the caller's own fallback value comes back.
  EXPECT_EQ(clock.NextEventTime(-1), -1);
}

}  // namespace
}  // namespace platform
