#include <gtest/gtest.h>
#include <map>

#include "tests/support/param_names.h"
#include "viewer/page/mouse_maps.h"
#include "viewer/page/page_keys.h"
#include "viewer/screen/key.h"

namespace viewer {
namespace {

// The keys the page acts on, and those it reads past (Alt+F1 among them: it toggles the
// colours and is no key of the page).
struct KeyCase {
  Key key;
  bool pageKey;
};

class IsPageKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(IsPageKeyTest, TakesThePagesKeysOnly) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(IsPageKey(c.key), c.pageKey) << IsExtended(c.key) << " " << int{CodeOf(c.key)};
}

INSTANTIATE_TEST_SUITE_P(
    PageKeys, IsPageKeyTest,
    ::testing::Values(KeyCase{Key::kEnter, true}, KeyCase{Key::kTab, true},
                      KeyCase{Key::kBackspace, true}, KeyCase{Key::kShiftTab, true},
                      KeyCase{Key::kAltP, true}, KeyCase{Key::kF1, true}, KeyCase{Key::kF10, true},
                      KeyCase{Key::kEsc, true}, KeyCase{Key::kAltF1, false},
                      KeyCase{Key::kAltX, true}, KeyCase{Key::kCtrlPgDn, true},
                      KeyCase{Key::kPreviousChapter, true}, KeyCase{CharacterKey('A'), true},
                      KeyCase{CharacterKey(166), true}, KeyCase{CharacterKey(167), false},
                      KeyCase{Key::kSpace, false}, KeyCase{CharacterKey('!'), true},
                      KeyCase{Key::kCtrlC, false}, KeyCase{Key::kCtrlF, true},
                      KeyCase{Key::kCtrlG, true}, KeyCase{Key::kCtrlR, true},
                      KeyCase{Key::kCtrlB, true}, KeyCase{CharacterKey(0x01), false},
                      KeyCase{ExtendedKey(0), false}, KeyCase{CharacterKey(0), false},
                      KeyCase{Key::kUntypable, false}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, (IsExtended(c.key) ? "scan " : "character ") +
                                                    marqelot_test::Hex(CodeOf(c.key)));
    });

// The keys that name chapters: F2-F10 by their number, '!' to 166 by their character.
TEST(ChapterKeys, FunctionKeysAndCharacters) {
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(FunctionKeyNumber(FunctionKey(n)), n);
  EXPECT_EQ(FunctionKeyNumber(Key::kShiftF1), 0) << "only the key alone";
  EXPECT_EQ(FunctionKeyNumber(CharacterKey(CodeOf(Key::kF1))), 0) << "the character of its code";
  EXPECT_TRUE(IsChapterCharacter(CharacterKey('!')));
  EXPECT_TRUE(IsChapterCharacter(CharacterKey(166)));
  EXPECT_FALSE(IsChapterCharacter(CharacterKey(' ')));
  EXPECT_FALSE(IsChapterCharacter(CharacterKey(167)));
  EXPECT_FALSE(IsChapterCharacter(ExtendedKey('A'))) << "an extended key with that code";
}

TEST(ButtonBarKey, EveryColumnOfTheBar) {
  // Columns that answer, with the key pair they stand for; every other column gives nothing.
  const std::map<int, ClickKey> keys = [] {
    std::map<int, ClickKey> m;
    auto range = [&](int from, int to, ClickKey k) {
      for (int c = from; c <= to; ++c) m[c] = k;
    };
    using P = ClickPace;
    range(1, 5, {Key::kHome, P::kWaitRelease});
    range(7, 9, {Key::kEnd, P::kWaitRelease});
    m[11] = {Key::kPgUp, P::kWaitRelease};
    m[13] = {Key::kPgDn, P::kWaitRelease};
    m[15] = {Key::kUp, P::kPause3};
    m[17] = {Key::kDown, P::kPause3};
    m[19] = {Key::kLeft, P::kPause3};
    m[21] = {Key::kRight, P::kPause3};
    range(32, 35, {Key::kTab, P::kWaitRelease});
    range(37, 40, {Key::kShiftTab, P::kWaitRelease});
    range(42, 44, {Key::kEnter, P::kWaitRelease});
    range(46, 48, {Key::kEsc, P::kWaitRelease});
    range(50, 54, {Key::kCtrlPgDn, P::kWaitRelease});
    range(66, 70, {Key::kCtrlHome, P::kWaitRelease});
    range(72, 80, {Key::kF1, P::kWaitRelease});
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
  // Offsets here count from 0 and click columns from 1, so substr(31, 4) covers columns 32 to 35,
  // the Tab range, and substr(45, 3) covers 46 to 48, the Esc range. The blanks at 18 and 20 are
  // the Left and Right columns, 19 and 21.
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
  EXPECT_EQ(PageEdgeKey(w, 23, true, false), (ClickKey{Key::kDown, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 23, false, true), (ClickKey{Key::kPgDn, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 3, true, false), (ClickKey{Key::kUp, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 3, false, true), (ClickKey{Key::kPgUp, ClickPace::kPause3}));
  EXPECT_FALSE(PageEdgeKey(w, 3, true, true));
  EXPECT_FALSE(PageEdgeKey(w, 12, true, false));
}

TEST(ListBarKey, BarColumnsAndRightClick) {
  EXPECT_EQ(ListBarKey(21, 34, true, false), (ClickKey{Key::kEsc, ClickPace::kWaitRelease}));
  EXPECT_EQ(ListBarKey(21, 40, true, false), (ClickKey{Key::kPgUp, ClickPace::kPause5}));
  EXPECT_EQ(ListBarKey(21, 42, true, false), (ClickKey{Key::kUp, ClickPace::kPause2}));
  EXPECT_EQ(ListBarKey(21, 44, true, false), (ClickKey{Key::kDown, ClickPace::kPause2}));
  EXPECT_EQ(ListBarKey(21, 46, true, false), (ClickKey{Key::kPgDn, ClickPace::kPause5}));
  EXPECT_EQ(ListBarKey(21, 52, true, false), (ClickKey{Key::kEnter, ClickPace::kWaitRelease}));
  EXPECT_FALSE(ListBarKey(21, 41, true, false));
  EXPECT_FALSE(ListBarKey(21, 41, true, true)) << "the bar row takes the left button first";
  EXPECT_EQ(ListBarKey(5, 3, false, true), (ClickKey{Key::kEsc, ClickPace::kWaitRelease}));
  EXPECT_FALSE(ListBarKey(5, 3, true, false));
}

}  // namespace
}  // namespace viewer
