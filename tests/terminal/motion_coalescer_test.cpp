/*
 * Checks that mouse motion passes at most once a frame, with the times handed in so that nothing
 * sleeps. Moved keeps the latest position, Due gives it out once a frame has passed since the last
 * one given, DueAt tells when that will be, and Superseded discards it. Each test first uses up
 * the motion that goes at once, at kStart.
 */
#include "platform/terminal/motion_coalescer.h"

#include <gtest/gtest.h>

namespace platform::terminal {
namespace {

using std::chrono::milliseconds;
using Clock = MotionCoalescer::Clock;

MouseEvent MoveTo(int column, int row) {
  return MouseEvent{MouseEvent::Kind::kMove, column, row, 0, false};
}

constexpr auto kFrame = milliseconds(16);
const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1);

TEST(MotionCoalescer, FirstMotionGoesAtOnceAndABurstOnlyAsItsLastPosition) {
  MotionCoalescer motion(kFrame);
  EXPECT_FALSE(motion.Due(kStart).has_value());
  motion.Moved(MoveTo(1, 1));
  EXPECT_EQ(motion.Due(kStart), MoveTo(1, 1));
  // Within the frame: kept back, each report replacing the one before.
  for (int column = 2; column <= 9; ++column) motion.Moved(MoveTo(column, 1));
  EXPECT_FALSE(motion.Due(kStart + milliseconds(5)).has_value());
  EXPECT_EQ(motion.DueAt(), kStart + kFrame);
  EXPECT_EQ(motion.Due(kStart + kFrame), MoveTo(9, 1));
  EXPECT_FALSE(motion.Due(kStart + 3 * kFrame).has_value());
  EXPECT_FALSE(motion.DueAt().has_value());
}

TEST(MotionCoalescer, AfterAQuietFrameAMotionGoesAtOnce) {
  MotionCoalescer motion(kFrame);
  motion.Moved(MoveTo(1, 1));
  ASSERT_TRUE(motion.Due(kStart).has_value());
  motion.Moved(MoveTo(2, 2));
  // 40 ms is past the 16 ms frame, so nothing holds this motion back.
  EXPECT_EQ(motion.Due(kStart + milliseconds(40)), MoveTo(2, 2));
}

TEST(MotionCoalescer, PressOrReleaseDropsTheMotionKeptBack) {
  MotionCoalescer motion(kFrame);
  motion.Moved(MoveTo(1, 1));
  ASSERT_TRUE(motion.Due(kStart).has_value());
  motion.Moved(MoveTo(5, 5));
  // If kept, the move to 5,5 would come out after the press or release that followed it.
  motion.Superseded();
  EXPECT_FALSE(motion.DueAt().has_value());
  EXPECT_FALSE(motion.Due(kStart + kFrame).has_value());
}

}  // namespace
}  // namespace platform::terminal
