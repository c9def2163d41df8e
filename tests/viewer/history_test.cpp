#include "viewer/state/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewer {
namespace {

HistoryEntry Named(int i) {
  HistoryEntry e;
  e.name.Assign("C" + std::to_string(i));
  e.topLineNumber = static_cast<std::uint32_t>(i);
  return e;
}

TEST(PushHistory, GrowsUpToFiftyThenDropsTheOldest) {
  HistoryArray history{};
  std::uint16_t depth = 0;
  for (int i = 1; i <= 60; ++i) PushHistory(history, depth, Named(i));
  EXPECT_EQ(depth, 50);
  // The last 50 of 60 remain, oldest first.
  for (int slot = 1; slot <= 50; ++slot) {
    // Entries 1 to 10 have been dropped, so slot 1 holds C11 and slot 50 holds C60.
    EXPECT_EQ(history[slot].name.View(), "C" + std::to_string(slot + 10)) << slot;
  }
  EXPECT_EQ(history[0].name.View(), "") << "slot 0 is never written";
}

TEST(PushHistory, KeepsTheEntryFields) {
  HistoryArray history{};
  // The depth is raised before the write, so a push at depth 3 fills slot 4.
  std::uint16_t depth = 3;
  HistoryEntry e = Named(7);
  e.linkColumn = 12;
  e.linkRow = 4;
  e.horizontalOffset = 9;
  PushHistory(history, depth, e);
  EXPECT_EQ(depth, 4);
  EXPECT_EQ(history[4].linkColumn, 12);
  EXPECT_EQ(history[4].linkRow, 4);
  EXPECT_EQ(history[4].horizontalOffset, 9);
  EXPECT_EQ(history[4].topLineNumber, 7u);
}

TEST(History, CutToKeepsTheOldestAndNeverGrows) {
  History history;
  for (int i = 1; i <= 4; ++i) history.Push(Named(i));
  history.CutTo(9);
  EXPECT_EQ(history.Depth(), 4);
  history.CutTo(2);
  ASSERT_EQ(history.Depth(), 2);
  EXPECT_EQ(history.Left().back().name.View(), "C2");
  history.Push(Named(5));
  EXPECT_EQ(history.Entry(3).name.View(), "C5") << "a push after a cut takes the next slot";
}

TEST(History, ReplaceKeepsAtMostFiftyAndLeavesTheContents) {
  History history;
  HistoryEntry contents;
  contents.name.Assign("Sommaire");
  history.SetContents(contents);
  std::vector<HistoryEntry> saved;
  for (int i = 1; i <= 60; ++i) saved.push_back(Named(i));
  history.Replace(saved);
  EXPECT_EQ(history.Depth(), 50);
  EXPECT_EQ(history.Entry(1).name.View(), "C1");
  EXPECT_EQ(history.Entry(50).name.View(), "C50");
  EXPECT_EQ(history.Entry(0).name.View(), "Sommaire");
  history.Replace({});
  EXPECT_TRUE(history.Empty());
}

}  // namespace
}  // namespace viewer
