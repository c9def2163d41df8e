// The status spans walked one after another against each span worked out whole at the time
// the last one ends: the same values and the same ends, to the picosecond, on every adapter,
// from early and from late starting times (where dot counts times a period outgrow 64 bits).
#include "platform/devices/status_walk.h"

#include <gtest/gtest.h>

#include "platform/devices/raster.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

struct WalkCase {
  const char* what;
  const Raster* raster;
};

class StatusWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(StatusWalkTest, EachNextSpanIsTheSpanAtTheLastOnesEnd) {
  const Raster& raster = *GetParam().raster;
  const Time frame = raster.DotsPerFrame() * raster.period / raster.dotsPerPeriod;
  // Starts at a line's text, in the blanking, in the lines below the text, and hours on.
  for (const Time start : {Time{0}, Time{1}, Microseconds(27), frame - Microseconds(300),
                           Seconds(3600) + 12'345, Seconds(40 * 3600) + 7}) {
    StatusWalk walk(raster);
    StatusSpan last = walk.At(start);
    ASSERT_EQ(last.value, InputStatusAt(raster, start));
    ASSERT_EQ(last.until, InputStatusChangeAfter(raster, start));
    // Three frames of spans, each frame a few hundred.
    for (int step = 0; step < 2 * 3 * static_cast<int>(raster.linesShown) + 12; ++step) {
      const StatusSpan next = walk.Next();
      const StatusSpan whole = InputStatusSpanAt(raster, last.until);
      ASSERT_EQ(next.from, last.until) << start << " step " << step;
      ASSERT_EQ(next.value, whole.value) << start << " step " << step;
      ASSERT_EQ(next.until, whole.until) << start << " step " << step;
      ASSERT_NE(next.value, last.value) << start << " step " << step;  // a span ends at a change
      last = next;
    }
    // A time inside a later span, met again, is that span's.
    EXPECT_EQ(walk.At(last.until - 1).until, last.until);
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, StatusWalkTest,
                         ::testing::Values(WalkCase{"vga", &kVgaRaster},
                                           WalkCase{"ega", &kEgaRaster},
                                           WalkCase{"cga", &kCgaRaster},
                                           WalkCase{"mda", &kMdaRaster}),
                         marqelot_test::RowNamedBy<&WalkCase::what>());

}  // namespace
}  // namespace platform
