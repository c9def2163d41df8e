// The find's history: the newest last, each text once, at most twenty; and its file.
#include "viewer/find/find_history.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "viewer/find/text_search.h"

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

std::vector<std::uint8_t> File(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(FindHistoryFile, KeepsTheTextsInOrderWithTheirBytesAsTheyAre) {
  FindHistory h;
  h.Add("\x82l\x82phant");  // code page 437, not UTF-8
  h.Add("rose");
  const std::vector<std::uint8_t> bytes = h.Encode();
  EXPECT_EQ(bytes, File("marqelot find history 1\n\x82l\x82phant\nrose\n"));
  EXPECT_EQ(Of(FindHistory::Decode(bytes)), Of(h));
  EXPECT_EQ(FindHistory::Decode(FindHistory().Encode()).Entries().size(), 0u);
}

TEST(FindHistoryFile, ReadsWhatADamagedOrForeignFileHoldsSafely) {
  const std::string forty(kLongestQuery, 'a');
  std::string many = "marqelot find history 1\n";
  for (int i = 1; i <= 25; ++i) many += "t" + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"another program's file", "[recherche]\nrose\n", {}},
      {"another version", "marqelot find history 2\nrose\n", {}},
      {"the name without its line's end", "marqelot find history 1", {}},
      {"binary", std::string("\0\xFF\x01\n", 4), {}},
      {"a line longer than the field", "marqelot find history 1\n" + forty + "bcd\n", {forty}},
      {"empty lines and a repeat", "marqelot find history 1\n\nun\n\ndeux\nun\n", {"deux", "un"}},
      {"a last line cut short", "marqelot find history 1\nun\ndeu", {"un"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Of(FindHistory::Decode(File(c.file))), c.entries) << c.what;
  }
  // Of more than twenty texts, the newest.
  const FindHistory h = FindHistory::Decode(File(many));
  ASSERT_EQ(h.Entries().size(), kFindHistorySlots);
  EXPECT_EQ(h.Entries().front(), "t6");
  EXPECT_EQ(h.Entries().back(), "t25");
}

}  // namespace
}  // namespace viewer
