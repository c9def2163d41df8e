// The page window: scrolling by line, page, to the ends and sideways; the status line; the
// button bar and the clicks on the window's edge rows.
#include <gtest/gtest.h>

#include <string>

#include "viewer_run.h"

namespace viewer::testing {
namespace {

// A chapter of `lines` lines "Ligne n" in the default 21-row window, status on row 24.
std::string Lines(int lines, std::string_view extra = "") {
  std::string source = "@book\nstatus: 24 60 0x1E\n@chapter Sommaire\n";
  source += extra;
  for (int i = 1; i <= lines; ++i) source += "|Ligne " + std::to_string(i) + "\n";
  return source;
}

// The n of "Ligne n" on a screen row of the window, 0 when the row shows no such line.
int LineOnRow(ViewerRun& run, int row) {
  const std::string text = run.Row(row);
  const std::size_t at = text.find("Ligne ");
  return at == std::string::npos ? 0 : std::stoi(text.substr(at + 6));
}

struct ScrollCase {
  const char* name;
  int lines;
  std::vector<platform::KeyStroke> keys;
  int firstLine;      // line on window row 1
  int lastLine;       // line on window row 21, 0 when that row is blank
  const char* shown;  // the line number in the status line
};

class ViewerScrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ViewerScrolling, ShowsTheExpectedLines) {
  const ScrollCase& c = GetParam();
  ViewerRun run(Lines(c.lines));
  for (const auto& key : c.keys) run.Press(key);
  EXPECT_EQ(LineOnRow(run, 3), c.firstLine) << run.Screen();
  EXPECT_EQ(LineOnRow(run, 23), c.lastLine) << run.Screen();
  EXPECT_NE(run.Row(24).find(c.shown), std::string::npos) << run.Row(24);
}

using namespace keys;
INSTANTIATE_TEST_SUITE_P(
    PageWindow, ViewerScrolling,
    ::testing::Values(
        ScrollCase{"Down", 100, {kDown}, 2, 22, "    22/   100"},
        ScrollCase{"DownUp", 100, {kDown, kUp}, 1, 21, "     1/   100"},
        ScrollCase{"PgDn", 100, {kPgDn}, 22, 42, "    42/   100"},
        ScrollCase{"PgDnPgUp", 100, {kPgDn, kPgUp}, 1, 21, "     1/   100"},
        ScrollCase{"End", 100, {kEnd}, 80, 100, "   100/   100"},
        ScrollCase{"EndHome", 100, {kEnd, kHome}, 1, 21, "     1/   100"},
        ScrollCase{"PgDnAtEnd", 30, {kPgDn, kPgDn}, 10, 30, "    30/    30"},
        ScrollCase{"ShortDown", 5, {kDown, kDown, kDown, kDown, kDown}, 1, 0, "     5/     5"},
        ScrollCase{"ShortEnd", 5, {kEnd}, 1, 0, "     5/     5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerPageWindow, SidewaysScrollStopsAt54InA78ColumnWindow) {
  std::string wide = "@chapter Sommaire\n|";
  for (int i = 0; i < 13; ++i) wide += "0123456789";
  wide += "\n";
  ViewerRun run(wide);
  for (int i = 0; i < 60; ++i) run.Press(keys::kRight);
  // Column 55 of the line (offset 54) is in the window's first column.
  EXPECT_EQ(run.Row(3).substr(3, 10), "4567890123") << run.Row(3);
  for (int i = 0; i < 60; ++i) run.Press(keys::kLeft);
  EXPECT_EQ(run.Row(3).substr(3, 10), "0123456789");
}

TEST(ViewerPageWindow, AltF1SwitchesToMonochromeAndBack) {
  ViewerRun run(Lines(3, "|\\(Sommaire\\)\n"));
  EXPECT_EQ(run.AttributeAt(3, 5), 0x70) << "the selected link";
  EXPECT_EQ(run.AttributeAt(4, 5), 0x1E);
  run.Press(keys::kAltF1);
  EXPECT_EQ(run.AttributeAt(3, 5), 0x7F);
  EXPECT_EQ(run.AttributeAt(4, 5), 0x07);
  run.Press(keys::kAltF1);
  EXPECT_EQ(run.AttributeAt(4, 5), 0x1E);
}

TEST(ViewerPageWindow, LinkSelectionFollowsScrolling) {
  // Links on lines 1 and 3; after one line down the link of line 1 has left the window and
  // the one of line 3 moves up a row and stays selected.
  std::string source = "@chapter Sommaire\n|\\(Un\\)\n|x\n|\\(Trois\\)\n";
  for (int i = 4; i <= 40; ++i) source += "|Ligne " + std::to_string(i) + "\n";
  ViewerRun run(source);
  run.Press(keys::kTab);  // Trois on window row 3
  ASSERT_EQ(run.AttributeAt(5, 3), 0x70);
  run.Press(keys::kDown);  // the current row walks to the bottom, then the text scrolls by one
  EXPECT_EQ(run.AttributeAt(4, 3), 0x70) << run.Screen();
}

TEST(ViewerPageWindow, LinkDroppedByAScrollDownLosesItsHighlight) {
  // Links A and B on line 41. After PgDn (lines 22-42) A on window row 20 is selected; Up
  // walks to the top row and scrolls down by one, which drops the selection although A is
  // still seen on the last row. The backward search then selects B, the window's last link,
  // and A shows as an ordinary link again.
  std::string source = "@chapter Sommaire\n";
  for (int i = 1; i <= 60; ++i)
    source += "|Ligne " + std::to_string(i) + (i == 41 ? " \\(A\\) \\(B\\)\n" : "\n");
  ViewerRun run(source);
  run.Press(keys::kPgDn);
  ASSERT_EQ(run.AttributeAt(22, 12), 0x70) << run.RowsWithAttributes(22, 22);
  run.Press(keys::kUp);
  ASSERT_EQ(run.Row(23).substr(3, 13),
            "Ligne 41 \xE2\x97\x84"
            "A")
      << run.Row(23);
  EXPECT_EQ(run.AttributeAt(23, 12), 0x1B) << run.RowsWithAttributes(23, 23);
  EXPECT_EQ(run.AttributeAt(23, 16), 0x70) << run.RowsWithAttributes(23, 23);
}

// Frames whose bottom edge is not below their top one: the writer takes each edge in its
// range, and the window's height then wraps round or is zero. The page renders only the
// virtual screen's rows and the reader can still scroll and quit.
class ViewerDegenerateFrame : public ::testing::TestWithParam<const char*> {};

TEST_P(ViewerDegenerateFrame, KeepsTheViewerRunning) {
  ViewerRun run(Lines(60, std::string("frame: ") + GetParam() + "\n|\\(Sommaire\\)\n"));
  for (const auto& key : {keys::kPgDn, keys::kEnd, keys::kDown, keys::kUp, keys::kHome, keys::kTab})
    run.Press(key);
  run.Press(keys::kAltX);
  run.Type("o");
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(PageWindow, ViewerDegenerateFrame,
                         ::testing::Values("10 1 5 80",  // height -4: 65530
                                           "5 1 5 80",   // height -1: 65535
                                           "5 1 6 80"),  // height 0
                         [](const auto& info) { return "Frame" + std::to_string(info.index); });

constexpr std::string_view kButtons = "≡BRO\n|\\(Suite\\)\n";

std::string ButtonBook() {
  std::string source = "@book\n@chapter Sommaire\n";
  source += kButtons;
  for (int i = 2; i <= 100; ++i) source += "|Ligne " + std::to_string(i) + "\n";
  source += "@chapter Suite\n|Ceci est Suite.\n@chapter Aide/Help\n|Ceci est l'aide.\n";
  return source;
}

TEST(ViewerButtonBar, IsDrawnWithItsHighlightedWords) {
  ViewerRun run(ButtonBook());
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(25, 25), "button_bar"));
}

struct BarCase {
  const char* name;
  int column;
  const char* topLine;  // what window row 1 then shows
};

class ViewerButtonBarClick : public ::testing::TestWithParam<BarCase> {};

TEST_P(ViewerButtonBarClick, GivesItsKey) {
  ViewerRun run(ButtonBook());
  run.Press(keys::kPgDn);  // lines 22-42 first, so that Home and PgUp show a change
  run.Click(25, GetParam().column);
  EXPECT_EQ(run.Row(3).find(GetParam().topLine), 3u) << GetParam().column << "\n" << run.Screen();
}

INSTANTIATE_TEST_SUITE_P(
    Bar, ViewerButtonBarClick,
    ::testing::Values(BarCase{"Home", 3, "\xE2\x97\x84Suite"}, BarCase{"End", 8, "Ligne 80"},
                      BarCase{"PgUp", 11, "\xE2\x97\x84Suite"}, BarCase{"PgDn", 13, "Ligne 43"},
                      BarCase{"Down", 17, "Ligne 23"}, BarCase{"Separator", 6, "Ligne 22"},
                      BarCase{"Boutons", 26, "Ligne 22"}, BarCase{"F1", 74, "Ceci est l'aide."},
                      BarCase{"Esc", 47, "\xE2\x97\x84Suite"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerButtonBar, TabAndEnterButtonsFollowALink) {
  ViewerRun run(ButtonBook());
  run.Click(25, 43);  // Enter: the first link is selected at start
  EXPECT_NE(run.Screen().find("Ceci est Suite."), std::string::npos) << run.Screen();
}

TEST(ViewerButtonBar, HoldingTheDownButtonRepeatsTheKey) {
  ViewerRun run(ButtonBook());
  run.Press(keys::kPgDn);
  run.Hold(25, 17, platform::button::kLeft, 1000);
  // One Down each pause of 3 ticks (about 0.2 s): several lines in a second.
  const std::string top = run.Row(3).substr(3, 9);
  EXPECT_NE(top, "Ligne 22 ");
  EXPECT_NE(top, "Ligne 23 ") << "more than one key while held";
}

TEST(ViewerEdgeClicks, LeftAndRightOnTheEdgeRows) {
  ViewerRun run(ButtonBook());
  run.Click(23, 40);  // left on the bottom row: Down
  EXPECT_EQ(run.Row(3).substr(3, 8), "Ligne 2 ") << run.Screen();
  run.Click(23, 40, platform::button::kRight);  // right on the bottom row: PgDn
  EXPECT_EQ(run.Row(3).substr(3, 8), "Ligne 23") << run.Screen();
  run.Click(3, 1, platform::button::kRight);  // right on the top row, on the frame: PgUp
  EXPECT_EQ(run.Row(3).substr(3, 8), "Ligne 2 ") << run.Screen();
  run.Click(3, 40);  // left on the top row: Up
  EXPECT_EQ(run.Row(3).substr(3, 3), "\xE2\x97\x84") << run.Screen();
}

TEST(ViewerEdgeClicks, RightClickOnAMiddleRowIsEsc) {
  ViewerRun run(ButtonBook());
  run.Press(keys::kEnter);
  ASSERT_NE(run.Screen().find("Ceci est Suite."), std::string::npos);
  run.Click(12, 40, platform::button::kRight);
  EXPECT_NE(run.Screen().find("Ligne 2"), std::string::npos) << run.Screen();
}

TEST(ViewerEdgeClicks, ShiftClickGoesToThePreviousChapter) {
  ViewerRun run(
      "@chapter Sommaire\n≡PDT Avant\n|Ceci est Sommaire.\n@chapter Avant\n"
      "|Ceci est Avant.\n");
  run.Click(12, 40, platform::button::kLeft, true);
  EXPECT_NE(run.Screen().find("Ceci est Avant."), std::string::npos) << run.Screen();
}

}  // namespace
}  // namespace viewer::testing
