// The keyword index (Ctrl+PgDn), the history list (Ctrl+PgUp) and the information box
// (Alt+I) in the real viewer: their screens, their keys and clicks, what a choice opens, and
// the screen they give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "viewer_run.h"

namespace viewer::testing {
namespace {

constexpr int kNameColumn = 32;
constexpr int kMarkerColumn = 31;

// "Sommaire" and chapters "Mot 01".."Mot NN": `chapters` index entries in all, Sommaire last.
std::string KeywordBook(int chapters, std::string_view sommaireTags = "") {
  std::string source = "@chapter Sommaire\n";
  source += sommaireTags;
  source += "|Ceci est Sommaire.\n";
  for (int i = 1; i < chapters; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Mot %02d", i);
    source += std::string("@chapter ") + name + "\n|Ceci est " + name + ".\n";
  }
  return source;
}

bool Shows(ViewerRun& run, std::string_view text) {
  return run.Screen().find(text) != std::string::npos;
}

// The list row's name, without its blank padding.
std::string NameOnRow(ViewerRun& run, int row) {
  std::string name;
  for (int c = kNameColumn; c < kNameColumn + 20; ++c)
    name += static_cast<char>(run.CharacterAt(row, c));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The row (6-20) that holds the marker, or 0.
int MarkerRow(ViewerRun& run) {
  int found = 0;
  for (int row = 6; row <= 20; ++row) {
    if (run.CharacterAt(row, kMarkerColumn) == 0x10) {
      if (found != 0) return -1;  // two markers
      found = row;
    }
  }
  return found;
}

// The name under the marker.
std::string Marked(ViewerRun& run) {
  const int row = MarkerRow(run);
  return row > 0 ? NameOnRow(run, row) : "(no marker)";
}

// Everything a reader can see: cells with attributes, and the cursor.
std::string WholeScreen(ViewerRun& run) {
  const platform::ScreenSnapshot s = run.Snapshot();
  return run.RowsWithAttributes(1, 25) + "cursor " + std::to_string(s.cursorRow) + "," +
         std::to_string(s.cursorColumn) + (s.cursorVisible ? " shown" : " hidden") + " shape " +
         std::to_string(s.cursorStart) + "-" + std::to_string(s.cursorEnd) + "\n";
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `actual` that differ from `expected`, numbered; empty when they are equal.
std::string Differences(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> a = SplitLines(actual), e = SplitLines(expected);
  std::string out;
  for (std::size_t n = 0; n < std::max(a.size(), e.size()); ++n) {
    const std::string la = n < a.size() ? a[n] : "(missing)";
    const std::string le = n < e.size() ? e[n] : "(missing)";
    if (la != le) out += std::to_string(n + 1) + ": " + la + "\n   was " + le + "\n";
  }
  return out;
}

void Repeat(ViewerRun& run, platform::KeyStroke key, int times) {
  for (int i = 0; i < times; ++i) run.Press(key);
}

TEST(KeywordList, SevenChaptersFillSevenRowsAndStopAtTheLast) {
  ViewerRun run(KeywordBook(7));
  run.Press(keys::kCtrlPgDn);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "keyword_list_7"));
  Repeat(run, keys::kDown, 6);
  EXPECT_EQ(MarkerRow(run), 12);
  EXPECT_EQ(Marked(run), "Sommaire");
  const std::string atLast = run.RowsWithAttributes(1, 25);
  run.Press(keys::kDown);
  EXPECT_EQ(Differences(run.RowsWithAttributes(1, 25), atLast), "")
      << "Down on the last entry changes nothing";
  run.Press(keys::kHome);
  EXPECT_EQ(MarkerRow(run), 6);
  run.Press(keys::kPgDn);
  EXPECT_EQ(MarkerRow(run), 12) << "PgDn from entry 1 goes to entry 7";
  EXPECT_EQ(Marked(run), "Sommaire");
}

TEST(KeywordList, FortyChaptersScrollPageEndAndHome) {
  ViewerRun run(KeywordBook(40));
  run.Press(keys::kCtrlPgDn);
  const std::string opened = run.RowsWithAttributes(1, 25);
  EXPECT_EQ(NameOnRow(run, 20), "Mot 15");

  Repeat(run, keys::kDown, 14);
  EXPECT_EQ(MarkerRow(run), 20);
  EXPECT_EQ(NameOnRow(run, 6), "Mot 01") << "no scroll before the marker reaches row 20";
  run.Press(keys::kDown);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "keyword_list_40_scrolled"));
  EXPECT_EQ(NameOnRow(run, 20), "Mot 16");

  run.Press(keys::kHome);
  EXPECT_EQ(Differences(run.RowsWithAttributes(1, 25), opened), "") << "Home redraws entries 1-15";

  run.Press(keys::kPgDn);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "keyword_list_40_page_down"));
  EXPECT_EQ(Marked(run), "Mot 30");
  EXPECT_EQ(NameOnRow(run, 6), "Mot 16");

  run.Press(keys::kEnd);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "keyword_list_40_end"));
  EXPECT_EQ(MarkerRow(run), 6);
  EXPECT_EQ(NameOnRow(run, 6), "Sommaire");
  for (int row = 7; row <= 20; ++row) EXPECT_EQ(NameOnRow(run, row), "") << row;

  run.Press(keys::kUp);
  EXPECT_EQ(Marked(run), "Mot 39");
  EXPECT_EQ(MarkerRow(run), 6);
  EXPECT_EQ(NameOnRow(run, 7), "Sommaire") << "entry 39 scrolled in above the last";

  run.Press(keys::kPgUp);
  EXPECT_EQ(Marked(run), "Mot 10") << "29 steps up from entry 39";
  EXPECT_EQ(MarkerRow(run), 6);
  EXPECT_EQ(NameOnRow(run, 7), "Mot 11");
}

TEST(KeywordList, EnterOpensTheMarkedChapter) {
  ViewerRun run(KeywordBook(40));
  run.Press(keys::kCtrlPgDn);
  Repeat(run, keys::kDown, 16);  // entry 17: the window has scrolled twice
  ASSERT_EQ(Marked(run), "Mot 17");
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est Mot 17.")) << run.Screen();
  EXPECT_FALSE(Shows(run, "Mots-Cl")) << "the list is gone";
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << "the chapter left is in the history";
}

// Sommaire's alias sends the name "Mot 02" to a chapter the book does not have: the list
// offers the name, and choosing it finds nothing.
TEST(KeywordList, ANameThatIsNoChapterShowsNothingAndStays) {
  ViewerRun run(KeywordBook(7, "\u2261AL1 Mot 02==Absent\n"));
  const std::string before = WholeScreen(run);
  run.Press(keys::kCtrlPgDn);
  run.Press(keys::kDown);
  ASSERT_EQ(Marked(run), "Mot 02");
  run.Press(keys::kEnter);
  EXPECT_EQ(Differences(WholeScreen(run), before), "")
      << "no message, no chapter, the page as it was";
  run.Press(keys::kCtrlPgUp);
  EXPECT_EQ(Differences(WholeScreen(run), before), "") << "nothing entered the history";
}

TEST(KeywordList, EscLeavesThePageAndTheHistoryAsTheyWere) {
  ViewerRun run(KeywordBook(40));
  run.Press(keys::kDown);
  const std::string before = WholeScreen(run);
  run.Press(keys::kCtrlPgDn);
  run.Press(keys::kPgDn);
  run.Press(keys::kEsc);
  EXPECT_EQ(Differences(WholeScreen(run), before), "");
  run.Press(keys::kCtrlPgUp);
  EXPECT_EQ(Differences(WholeScreen(run), before), "") << "the history is still empty";
}

TEST(KeywordList, TheButtonBarOpensIt) {
  ViewerRun run(KeywordBook(7, "\u2261BRO\n"));
  run.Click(25, 52);  // "^PgDn"
  EXPECT_TRUE(Shows(run, "Mots-Cl\u00e9s r\u00e9pertori\u00e9s")) << run.Screen();
  EXPECT_EQ(MarkerRow(run), 6);
}

// Sommaire -> C1 -> C2 -> C3: the history holds Sommaire, C1 and C2.
std::string ChainBook() {
  return R"(@chapter Sommaire
|Ceci est Sommaire.
|\(C1\)
@chapter C1
|Ceci est C1.
|\(C2\)
@chapter C2
|Ceci est C2.
|\(C3\)
@chapter C3
|Ceci est C3.
)";
}

TEST(HistoryList, ThreeEntriesEnterOnTheSecondGoesBackThere) {
  ViewerRun run(ChainBook());
  Repeat(run, keys::kEnter, 3);
  ASSERT_TRUE(Shows(run, "Ceci est C3."));
  run.Press(keys::kCtrlPgUp);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "history_list_3"));
  run.Press(keys::kDown);
  EXPECT_EQ(Marked(run), "C1");
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est C1.")) << run.Screen();
  // The history was cut to two entries and going back used the second: Sommaire is left.
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
  run.Press(keys::kCtrlPgUp);
  EXPECT_FALSE(Shows(run, "Historique")) << "the history is empty now";
}

TEST(HistoryList, EscKeepsTheWholeHistory) {
  ViewerRun run(ChainBook());
  Repeat(run, keys::kEnter, 3);
  const std::string before = WholeScreen(run);
  run.Press(keys::kCtrlPgUp);
  run.Press(keys::kEnd);
  run.Press(keys::kEsc);
  EXPECT_EQ(Differences(WholeScreen(run), before), "");
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est C2.")) << "going back still starts from entry 3";
}

TEST(HistoryList, CtrlPgUpWithAnEmptyHistoryIsIgnored) {
  ViewerRun run(ChainBook());
  const std::string before = WholeScreen(run);
  run.Press(keys::kCtrlPgUp);
  EXPECT_EQ(Differences(WholeScreen(run), before), "");
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est C1.")) << "the page still takes its keys";
}

// A page whose window lies in the top right corner, over a background that fills the screen
// with a different character and attribute in every row: the lists and the box stand over
// the background alone, which the page's redraw does not touch, so only their own restore
// can bring it back.
std::string UnderWindowsBook() {
  std::string source = "@book\nframe: 1 60 5 80\n";
  source += "@chapter Sommaire\nbackground: 1\n|Ceci est Sommaire.\n|\\(Suite\\)\n";
  source += "@chapter Suite\nbackground: 1\n\u2261NOT Remarque\n|Ceci est Suite.\n";
  source += "@chapter Remarque\ntype: N\n|Une remarque.\n";
  source += "@chapter Fond001\nframe: 0 0 26 81\nframe-style: 0\n";
  const std::string glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int r = 0; r < 25; ++r) {
    char attribute[16];
    std::snprintf(attribute, sizeof attribute, "\\a{%02X}", 0x10 + (r * 0x13) % 0x70);
    source += "|";
    source += attribute;
    for (int c = 0; c < 80; ++c) source += glyphs[(r * 7 + c) % glyphs.size()];
    source += "\n";
  }
  return source;
}

struct CloseCase {
  const char* name;
  platform::KeyStroke open;
  std::vector<platform::KeyStroke> keys;  // moves inside, then the key that closes
};

TEST(PickLists, TheScreenUnderEachWindowComesBackCellForCell) {
  const std::vector<CloseCase> cases = {
      {"keyword list, Esc", keys::kCtrlPgDn, {keys::kPgDn, keys::kEnd, keys::kEsc}},
      {"history list, Esc", keys::kCtrlPgUp, {keys::kDown, keys::kEsc}},
      {"information box, N", keys::kAltI, {keys::Char('n')}},
      {"information box, Esc", keys::kAltI, {keys::kEsc}},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerRun run(UnderWindowsBook());
    run.Press(keys::kEnter);  // Suite, with Sommaire in the history
    ASSERT_TRUE(Shows(run, "Ceci est Suite.")) << run.Screen();
    const std::string before = WholeScreen(run);
    run.Press(c.open);
    ASSERT_NE(Differences(WholeScreen(run), before), "") << "the window opened";
    for (const platform::KeyStroke& k : c.keys) run.Press(k);
    EXPECT_EQ(Differences(WholeScreen(run), before), "");
  }
}

// A chapter of 1234 lines with every value of the box, a note chapter and, beside it, a
// chapter without a note that may not be printed.
std::string InfoBook() {
  std::string source = "@chapter Sommaire\n";
  source += "\u2261TIT Un titre de chapitre\n\u2261AUT Une autrice\n\u2261DAT 23/12/2026\n";
  source += "\u2261NOT Remarque\n|\\(Court\\)\n";
  for (int i = 2; i <= 1234; ++i) source += "|Ligne " + std::to_string(i) + "\n";
  source += "@chapter Court\nprint: 0\n\u2261TIT Sans note\n|Ceci est Court.\n";
  source += "@chapter Remarque\ntype: N\nframe: 8 20 12 60\n|Une remarque.\n";
  return source;
}

TEST(ChapterInfo, TheBoxOfAChapterWithANote) {
  ViewerRun run(InfoBook());
  run.Press(keys::kAltI);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "chapter_info_note"));
  std::string count;
  for (int c = 22; c <= 27; ++c) count += static_cast<char>(run.CharacterAt(13, c));
  EXPECT_EQ(count, "  1234");
}

TEST(ChapterInfo, TheAnswerOOpensTheNoteAndAnythingElseCloses) {
  struct Answer {
    const char* name;
    std::optional<platform::KeyStroke> key;
    int clickColumn;  // on row 13, when there is no key
    std::uint8_t button;
    bool opensNote;
  };
  const std::vector<Answer> answers = {
      {"o", keys::Char('o'), 0, 0, true},
      {"O", keys::Char('O'), 0, 0, true},
      {"n", keys::Char('n'), 0, 0, false},
      {"Esc", keys::kEsc, 0, 0, false},
      {"x", keys::Char('x'), 0, 0, false},
      {"click on O", std::nullopt, 68, platform::button::kLeft, true},
      {"click on N", std::nullopt, 72, platform::button::kLeft, false},
      {"right click", std::nullopt, 40, platform::button::kRight, false},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    ViewerRun run(InfoBook());
    if (!a.key) run.MoveMouse(13, a.clickColumn);
    const std::string before = WholeScreen(run);
    run.Press(keys::kAltI);
    if (a.key) {
      run.Press(*a.key);
    } else {
      run.Click(13, a.clickColumn, a.button);
    }
    if (a.opensNote) {
      EXPECT_TRUE(Shows(run, "Une remarque.")) << run.Screen();
      run.Press(keys::kEsc);
      // (Leaving a note does not put the hidden cursor back; only the cells are compared.)
      EXPECT_EQ(
          Differences(run.RowsWithAttributes(1, 25), before.substr(0, before.rfind("cursor"))), "")
          << "the note closes back onto the page";
    } else {
      EXPECT_EQ(Differences(WholeScreen(run), before), "");
    }
  }
}

TEST(ChapterInfo, TheBoxOfAChapterWithoutANote) {
  ViewerRun run(InfoBook());
  run.Press(keys::kEnter);
  ASSERT_TRUE(Shows(run, "Ceci est Court."));
  run.Press(keys::kAltI);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "chapter_info_plain"));
}

TEST(ChapterInfo, WithoutANoteAnyKeyOrClickClosesIt) {
  struct Close {
    const char* name;
    std::optional<platform::KeyStroke> key;
    std::uint8_t button;
  };
  const std::vector<Close> closes = {
      {"o", keys::Char('o'), 0},
      {"Esc", keys::kEsc, 0},
      {"Enter", keys::kEnter, 0},
      {"left click", std::nullopt, platform::button::kLeft},
      {"right click", std::nullopt, platform::button::kRight},
  };
  for (const Close& c : closes) {
    SCOPED_TRACE(c.name);
    ViewerRun run(InfoBook());
    run.Press(keys::kEnter);
    ASSERT_TRUE(Shows(run, "Ceci est Court."));
    if (!c.key) run.MoveMouse(12, 40);
    const std::string before = WholeScreen(run);
    run.Press(keys::kAltI);
    if (c.key) {
      run.Press(*c.key);
    } else {
      run.Click(12, 40, c.button);
    }
    EXPECT_EQ(Differences(WholeScreen(run), before), "") << "closed, and the key did nothing else";
  }
}

// Clicks while the keyword list of 40 chapters is open.
TEST(ListMouse, BottomBarSymbolsRightClickAndEntries) {
  struct Click {
    const char* name;
    std::vector<platform::KeyStroke> before;
    int row, column;
    std::uint8_t button;
    std::string marked;  // the entry under the marker afterwards; empty: the list closed
    int markerRow;
  };
  const std::uint8_t left = platform::button::kLeft, right = platform::button::kRight;
  const std::vector<Click> clicks = {
      {"down arrow", {}, 21, 44, left, "Mot 02", 7},
      {"up arrow", {keys::kDown, keys::kDown}, 21, 42, left, "Mot 02", 7},
      {"PgDn symbol", {}, 21, 46, left, "Mot 30", 20},
      {"PgUp symbol", {keys::kEnd}, 21, 40, left, "Mot 11", 6},
      {"blank between symbols", {keys::kDown}, 21, 41, left, "Mot 02", 7},
      {"left of [Esc]", {keys::kDown}, 21, 33, left, "Mot 02", 7},
      {"an entry", {}, 10, 36, left, "Mot 01", 6},
      {"the title bar", {}, 5, 40, left, "Mot 01", 6},
      {"[Esc]", {keys::kDown}, 21, 36, left, "", 0},
      {"right click on an entry", {}, 10, 36, right, "", 0},
      {"right click outside", {}, 2, 5, right, "", 0},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.name);
    ViewerRun run(KeywordBook(40));
    run.MoveMouse(c.row, c.column);
    const std::string page = WholeScreen(run);
    run.Press(keys::kCtrlPgDn);
    for (const platform::KeyStroke& k : c.before) run.Press(k);
    run.Click(c.row, c.column, c.button);
    if (c.marked.empty()) {
      EXPECT_EQ(Differences(WholeScreen(run), page), "");
    } else {
      EXPECT_EQ(Marked(run), c.marked);
      EXPECT_EQ(MarkerRow(run), c.markerRow);
    }
  }
}

TEST(ListMouse, EnterSymbolOpensTheMarkedChapterOnRelease) {
  for (int column : {48, 50, 52}) {
    SCOPED_TRACE(column);
    ViewerRun run(KeywordBook(40));
    run.Press(keys::kCtrlPgDn);
    run.Press(keys::kDown);
    run.Click(21, column);
    EXPECT_TRUE(Shows(run, "Ceci est Mot 02.")) << run.Screen();
  }
}

// One timer tick is 65536 / 1193182 s, about 54.9 ms. The arrows repeat while the button is
// down: each key comes after Delay(2) (3 ticks) for the single steps and Delay(5) (6 ticks)
// for the page steps, counted from the poll that saw the button, which itself falls anywhere
// inside a tick.
TEST(ListMouse, HeldArrowsRepeatAtTheirPace) {
  struct Hold {
    const char* name;
    bool fromEnd;
    int column;
    int milliseconds;
    std::string marked;
  };
  const std::vector<Hold> holds = {
      {"down, under 2 ticks: one step", false, 44, 100, "Mot 02"},
      {"down, 10 ticks: polls at 0, 3, 6, 9", false, 44, 549, "Mot 05"},
      {"down, 12.5 ticks: five steps", false, 44, 687, "Mot 06"},
      {"up, 10 ticks", true, 42, 549, "Mot 96"},
      {"PgDn, under 5 ticks: one page", false, 46, 250, "Mot 30"},
      {"PgDn, 10 ticks: polls at 0 and 6", false, 46, 549, "Mot 59"},
      {"PgUp, 10 ticks", true, 40, 549, "Mot 42"},
  };
  for (const Hold& h : holds) {
    SCOPED_TRACE(h.name);
    ViewerRun run(KeywordBook(100));
    run.Press(keys::kCtrlPgDn);
    if (h.fromEnd) run.Press(keys::kEnd);
    run.Hold(21, h.column, platform::button::kLeft, h.milliseconds);
    EXPECT_EQ(Marked(run), h.marked);
  }
}

}  // namespace
}  // namespace viewer::testing
