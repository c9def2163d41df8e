/*
 * Checks the tables that turn keys and mouse clicks into what a page or list acts on. Keyboard
 * pairs are translated to page codes, while clicks on the button bar, the page's edge rows and the
 * list bar are translated to key pairs with a pace. A click thus yields the same kind of pair as a
 * key press. Input without a meaning must give a zero key or an empty result.
 */
#include <gtest/gtest.h>
#include <map>

#include "tests/support/param_names.h"
#include "viewer/input/key_codes.h"
#include "viewer/page/mouse_maps.h"
#include "viewer/page/page_keys.h"

namespace viewer {
namespace {

// The flag says whether the code is an extended key or a character; the two ranges overlap, so a
// code alone is ambiguous. A key of 0 means that the page gets nothing to act on.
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

namespace pk = page_key;

// Characters stand for themselves from '!' to 166, and the rows for the blank and for 167 pin both
// ends of that range. Backspace and Shift+Tab share one page code. Alt+F1 gives no key at all,
// only the request to toggle monochrome.
INSTANTIATE_TEST_SUITE_P(
    PageKeys, TranslatePageInputTest,
    ::testing::Values(
        KeyCase{false, key::kEnter, pk::kEnter, false}, KeyCase{false, key::kTab, pk::kTab, false},
        KeyCase{false, key::kBackspace, pk::kBackTab, false},
        KeyCase{true, key::kShiftTab, pk::kBackTab, false},
        KeyCase{true, key::kAltP, pk::kAltP, false}, KeyCase{true, key::kF1, pk::kF1, false},
        KeyCase{true, key::kF10, pk::kF10, false}, KeyCase{false, key::kEsc, pk::kEsc, false},
        KeyCase{true, key::kAltF1, 0, true}, KeyCase{true, key::kAltX, pk::kAltX, false},
        KeyCase{true, key::kCtrlPgDn, pk::kCtrlPgDn, false},
        KeyCase{true, key::kLeftClickElsewhere, pk::kPreviousChapter, false},
        KeyCase{false, 'A', 'A', false}, KeyCase{false, 166, 166, false},
        KeyCase{false, 167, 0, false}, KeyCase{false, key::kSpace, 0, false},
        KeyCase{false, '!', '!', false}, KeyCase{false, key::kCtrlC, 0, false},
        KeyCase{false, key::kCtrlF, pk::kFindInChapter, false},
        KeyCase{false, key::kCtrlG, pk::kFindNext, false},
        KeyCase{false, key::kCtrlB, pk::kFindInBook, false}, KeyCase{false, 0x01, 0, false},
        KeyCase{true, 0, 0, false}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(
          info.index, (c.extended ? "scan " : "character ") + marqelot_test::Hex(c.code));
    });

// The page codes keep the values the page's dispatch and its callers were written for.
TEST(PageKeyCodes, KeepTheirValues) {
  // The table above compares constants with constants and would not notice a changed value, so the
  // numbers are written out here.
  EXPECT_EQ(pk::kEnter, 300u);
  EXPECT_EQ(pk::kAltP, 303u);
  EXPECT_EQ(pk::kF1, 309u);
  EXPECT_EQ(pk::kF10, 318u);
  EXPECT_EQ(pk::kAltX, 1045u);
  EXPECT_EQ(pk::kCtrlPgDn, 1118u);
  EXPECT_EQ(pk::kPreviousChapter, 1254u);
  EXPECT_EQ(pk::kNextChapter, 1255u);
}

TEST(ButtonBarKey, EveryColumnOfTheBar) {
  // Columns that answer, with the key pair they stand for; every other column gives nothing.
  const std::map<int, ClickKey> keys = [] {
    std::map<int, ClickKey> m;
    // Both ends are included: range(1, 5, ...) enters five columns.
    auto range = [&](int from, int to, ClickKey k) {
      for (int c = from; c <= to; ++c) m[c] = k;
    };
    using P = ClickPace;
    range(1, 5, {1, key::kHome, P::kWaitRelease});
    range(7, 9, {1, key::kEnd, P::kWaitRelease});
    m[11] = {1, key::kPgUp, P::kWaitRelease};
    m[13] = {1, key::kPgDn, P::kWaitRelease};
    // The four arrows answer on a single column each and pause between steps, whereas the other
    // buttons wait for the release.
    m[15] = {1, key::kUp, P::kPause3};
    m[17] = {1, key::kDown, P::kPause3};
    m[19] = {1, key::kLeft, P::kPause3};
    m[21] = {1, key::kRight, P::kPause3};
    range(32, 35, {0, key::kTab, P::kWaitRelease});
    range(37, 40, {1, key::kShiftTab, P::kWaitRelease});
    range(42, 44, {0, key::kEnter, P::kWaitRelease});
    range(46, 48, {0, key::kEsc, P::kWaitRelease});
    range(50, 54, {1, key::kCtrlPgDn, P::kWaitRelease});
    range(66, 70, {1, key::kCtrlHome, P::kWaitRelease});
    range(72, 80, {1, key::kF1, P::kWaitRelease});
    return m;
  }();
  // Walking all 80 columns also checks the gaps, such as 6, 10 and 22 to 31, where a click must
  // give nothing.
  for (int column = 1; column <= 80; ++column) {
    const auto key = ButtonBarKey(static_cast<std::uint16_t>(column));
    const auto expected = keys.find(column);
    if (expected == keys.end()) {
      EXPECT_FALSE(key) << column;
    } else {
      // Ends the test on an empty result, which the next line would otherwise dereference.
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

// The left button moves by a line and the right one by a page, towards the edge that was clicked.
// Both buttons together give nothing, and neither does a row between the edges.
TEST(PageEdgeKey, EdgeRowsScrollAndOtherRowsDoNot) {
  PageWindowRecord w;  // rows 3-23
  EXPECT_EQ(PageEdgeKey(w, 23, true, false), (ClickKey{1, key::kDown, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 23, false, true), (ClickKey{1, key::kPgDn, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 3, true, false), (ClickKey{1, key::kUp, ClickPace::kPause3}));
  EXPECT_EQ(PageEdgeKey(w, 3, false, true), (ClickKey{1, key::kPgUp, ClickPace::kPause3}));
  EXPECT_FALSE(PageEdgeKey(w, 3, true, true));
  EXPECT_FALSE(PageEdgeKey(w, 12, true, false));
}

// Row 21 is the bar. Column 41 lies between two buttons and gives nothing even with the right
// button down, although a right click away from the bar means Esc. A left click away from the bar
// gives nothing.
TEST(ListBarKey, BarColumnsAndRightClick) {
  EXPECT_EQ(ListBarKey(21, 34, true, false), (ClickKey{0, key::kEsc, ClickPace::kWaitRelease}));
  EXPECT_EQ(ListBarKey(21, 40, true, false), (ClickKey{1, key::kPgUp, ClickPace::kPause5}));
  EXPECT_EQ(ListBarKey(21, 42, true, false), (ClickKey{1, key::kUp, ClickPace::kPause2}));
  EXPECT_EQ(ListBarKey(21, 44, true, false), (ClickKey{1, key::kDown, ClickPace::kPause2}));
  EXPECT_EQ(ListBarKey(21, 46, true, false), (ClickKey{1, key::kPgDn, ClickPace::kPause5}));
  EXPECT_EQ(ListBarKey(21, 52, true, false), (ClickKey{0, key::kEnter, ClickPace::kWaitRelease}));
  EXPECT_FALSE(ListBarKey(21, 41, true, false));
  EXPECT_FALSE(ListBarKey(21, 41, true, true)) << "the bar row takes the left button first";
  EXPECT_EQ(ListBarKey(5, 3, false, true), (ClickKey{0, key::kEsc, ClickPace::kWaitRelease}));
  EXPECT_FALSE(ListBarKey(5, 3, true, false));
}

}  // namespace
}  // namespace viewer
