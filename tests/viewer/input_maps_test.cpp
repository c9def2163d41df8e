#include <gtest/gtest.h>
#include <map>

#include "viewer/page/mouse_maps.h"
#include "viewer/page/page_keys.h"

namespace viewer {
namespace {

struct KeyCase {
  bool extended;
  std::uint16_t code;
  std::uint32_t key;
  bool toggle;
};

class TranslatePageInputTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranslatePageInputTest, MapsKeyPairs) {
  const KeyCase& c = GetParam();
  const PageKeyTranslation t = TranslatePageInput(c.extended, c.code);
  EXPECT_EQ(t.key, c.key) << c.extended << " " << c.code;
  EXPECT_EQ(t.toggleMonochrome, c.toggle);
}

INSTANTIATE_TEST_SUITE_P(
    PageKeys, TranslatePageInputTest,
    ::testing::Values(KeyCase{false, 13, 300, false}, KeyCase{false, 9, 304, false},
                      KeyCase{false, 8, 305, false}, KeyCase{true, 0x0F, 305, false},
                      KeyCase{true, 0x19, 303, false}, KeyCase{true, 0x3B, 309, false},
                      KeyCase{true, 0x44, 318, false}, KeyCase{false, 27, 27, false},
                      KeyCase{true, 0x68, 0, true}, KeyCase{true, 0x2D, 1045, false},
                      KeyCase{true, 0x76, 1118, false}, KeyCase{true, 0xFE, 1254, false},
                      KeyCase{false, 'A', 'A', false}, KeyCase{false, 166, 166, false},
                      KeyCase{false, 167, 0, false}, KeyCase{false, ' ', 0, false},
                      KeyCase{false, 33, 33, false}, KeyCase{false, 3, 0, false},
                      KeyCase{true, 0, 0, false}));

TEST(ButtonBarKey, EveryColumnOfTheBar) {
  // Columns that answer, with the key pair they stand for; every other column gives nothing.
  const std::map<int, ClickKey> keys = [] {
    std::map<int, ClickKey> m;
    auto range = [&](int from, int to, ClickKey k) {
      for (int c = from; c <= to; ++c) m[c] = k;
    };
    using P = ClickPace;
    range(1, 5, {1, 0x47, P::kWaitRelease});
    range(7, 9, {1, 0x4F, P::kWaitRelease});
    m[11] = {1, 0x49, P::kWaitRelease};
    m[13] = {1, 0x51, P::kWaitRelease};
    m[15] = {1, 0x48, P::kPause3};
    m[17] = {1, 0x50, P::kPause3};
    m[19] = {1, 0x4B, P::kPause3};
    m[21] = {1, 0x4D, P::kPause3};
    range(32, 35, {0, 9, P::kWaitRelease});
    range(37, 40, {1, 0x0F, P::kWaitRelease});
    range(42, 44, {0, 13, P::kWaitRelease});
    range(46, 48, {0, 27, P::kWaitRelease});
    range(50, 54, {1, 0x76, P::kWaitRelease});
    range(66, 70, {1, 0x77, P::kWaitRelease});
    range(72, 80, {1, 0x3B, P::kWaitRelease});
    return m;
  }();
  for (int column = 1; column <= 80; ++column) {
    const auto key = ButtonBarKey(static_cast<std::uint16_t>(column));
    const auto expected = keys.find(column);
    if (expected == keys.end()) {
      EXPECT_FALSE(key) << column;
    } else {
      ASSERT_TRUE(key) << column;
      EXPECT_EQ(*key, expected->second) << column;
    }
  }
}

TEST(ButtonBarText, LabelsStandWhereTheirClicksAre) {
  const std::string_view bar(kButtonBarText, 80);
  EXPECT_EQ(bar.substr(0, 5), " Home");
  EXPECT_EQ(bar.substr(23, 7), "Boutons");
  EXPECT_EQ(bar.substr(31, 4), "Tab+");
  EXPECT_EQ(bar.substr(45, 3), "Esc");
  EXPECT_EQ(bar.substr(56, 8), "Sommaire");
  EXPECT_EQ(bar.substr(72, 4), "Aide");
  EXPECT_EQ(bar[18], ' ');
  EXPECT_EQ(bar[20], ' ');
}

TEST(PageEdgeKey, EdgeRowsScrollAndOtherRowsDoNot) {
  PageWindowRecord w;  // rows 3-23
  EXPECT_EQ(PageEdgeKey(w, 23, true, false), (ClickKey{1, 0x50, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 23, false, true), (ClickKey{1, 0x51, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 3, true, false), (ClickKey{1, 0x48, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 3, false, true), (ClickKey{1, 0x49, ClickPace::kPause3}));
  EXPECT_FALSE(PageEdgeKey(w, 3, true, true));
  EXPECT_FALSE(PageEdgeKey(w, 12, true, false));
}

TEST(ListBarKey, BarColumnsAndRightClick) {
  EXPECT_EQ(ListBarKey(21, 34, true, false), (ClickKey{0, 27, ClickPace::kWaitRelease}));
  EXPECT_EQ(ListBarKey(21, 40, true, false), (ClickKey{1, 0x49, ClickPace::kPause5}));
  EXPECT_EQ(ListBarKey(21, 42, true, false), (ClickKey{1, 0x48, ClickPace::kPause2}));
  EXPECT_EQ(ListBarKey(21, 44, true, false), (ClickKey{1, 0x50, ClickPace::kPause2}));
  EXPECT_EQ(ListBarKey(21, 46, true, false), (ClickKey{1, 0x51, ClickPace::kPause5}));
  EXPECT_EQ(ListBarKey(21, 52, true, false), (ClickKey{0, 13, ClickPace::kWaitRelease}));
  EXPECT_FALSE(ListBarKey(21, 41, true, false));
  EXPECT_FALSE(ListBarKey(21, 41, true, true)) << "the bar row takes the left button first";
  EXPECT_EQ(ListBarKey(5, 3, false, true), (ClickKey{0, 27, ClickPace::kWaitRelease}));
  EXPECT_FALSE(ListBarKey(5, 3, true, false));
}

}  // namespace
}  // namespace viewer
