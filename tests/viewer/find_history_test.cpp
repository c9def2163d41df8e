// The find's history: the newest last, each text once, at most twenty.
#include "viewer/find/find_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewer {
namespace {

std::vector<std::string> Of(const FindHistory& h) {
  return {h.Entries().begin(), h.Entries().end()};
}

TEST(FindHistory, ATextLookedForAgainMovesToTheNewestPlace) {
  FindHistory h;
  h.Add("un");
  h.Add("deux");
  h.Add("un");
  h.Add("");
  EXPECT_EQ(Of(h), (std::vector<std::string>{"deux", "un"}));
}

TEST(FindHistory, TheOldestGoesPastTwentyTexts) {
  FindHistory h;
  for (int i = 1; i <= 25; ++i) h.Add("texte " + std::to_string(i));
  ASSERT_EQ(h.Entries().size(), kFindHistorySlots);
  EXPECT_EQ(h.Entries().front(), "texte 6");
  EXPECT_EQ(h.Entries().back(), "texte 25");
  // A text already kept, when the history is full, drops nothing else.
  h.Add("texte 10");
  EXPECT_EQ(h.Entries().size(), kFindHistorySlots);
  EXPECT_EQ(h.Entries().front(), "texte 6");
  EXPECT_EQ(h.Entries().back(), "texte 10");
}

}  // namespace
}  // namespace viewer
