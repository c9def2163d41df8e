// The pick lists' marker moves: where one step up or down leaves the entry and the marker
// row, and when the window scrolls instead.
#include "viewer/lists/list_moves.h"

#include <gtest/gtest.h>

#include <vector>

namespace viewer {
namespace {

// One table row: a step from "from" must answer "step" and leave the position at "to". "count"
// plays no part when "down" is false.
struct StepCase {
  const char* what;
  bool down;
  std::uint32_t count;
  ListPosition from;
  ListStep step;
  ListPosition to;
};

TEST(ListMoves, OneStep) {
  using S = ListStep;
  // Positions are {entry, screen row}, and the window covers rows 6 to 20. From {15, 20} a step
  // down gives {16, 20}: the entry advances while the marker row stays and the lines scroll.
  const std::vector<StepCase> cases = {
      {"down inside the window", true, 40, {1, 6}, S::kMarker, {2, 7}},
      {"down on row 20 scrolls", true, 40, {15, 20}, S::kScrollUp, {16, 20}},
      {"down on the last entry", true, 40, {40, 20}, S::kStop, {40, 20}},
      {"down on the last of 7", true, 7, {7, 12}, S::kStop, {7, 12}},
      {"down after End, alone on row 6", true, 40, {40, 6}, S::kStop, {40, 6}},
      {"up inside the window", false, 40, {5, 10}, S::kMarker, {4, 9}},
      {"up on row 6 scrolls", false, 40, {16, 6}, S::kScrollDown, {15, 6}},
      {"up after End scrolls the previous in", false, 40, {40, 6}, S::kScrollDown, {39, 6}},
      {"up on entry 1", false, 40, {1, 6}, S::kStop, {1, 6}},
      {"a list of one entry", true, 1, {1, 6}, S::kStop, {1, 6}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The step changes the position in place, so it works on a copy of the table's start.
    ListPosition p = c.from;
    EXPECT_EQ(c.down ? StepDown(p, c.count) : StepUp(p), c.step);
    EXPECT_EQ(p, c.to);
  }
}

// PgDn and PgUp are up to 29 single steps, stopping at the ends.
ListPosition Steps(ListPosition p, bool down, std::uint32_t count, int steps) {
  for (int i = 0; i < steps; ++i) {
    if ((down ? StepDown(p, count) : StepUp(p)) == ListStep::kStop) break;
  }
  return p;
}

TEST(ListMoves, PageSteps) {
  // 29 steps from entry 1 reach entry 30: 14 bring the marker from row 6 to row 20, and the other
  // 15 scroll.
  EXPECT_EQ(Steps({1, 6}, true, 40, kListPageSteps), (ListPosition{30, 20}));
  EXPECT_EQ(Steps({30, 20}, true, 40, kListPageSteps), (ListPosition{40, 20}));
  EXPECT_EQ(Steps({1, 6}, true, 7, kListPageSteps), (ListPosition{7, 12}));
  EXPECT_EQ(Steps({40, 20}, false, 40, kListPageSteps), (ListPosition{11, 6}));
  // From row 6 all 29 steps scroll, yet the result matches the line above, where 14 steps first
  // move the marker up.
  EXPECT_EQ(Steps({40, 6}, false, 40, kListPageSteps), (ListPosition{11, 6}));
  EXPECT_EQ(Steps({7, 12}, false, 7, kListPageSteps), (ListPosition{1, 6}));
}

}  // namespace
}  // namespace viewer
