// Finding a text in stored lines as the reader sees them, and in scrambled chapter bodies.
#include "viewer/find/text_search.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "format/container.h"
#include "tests/support/param_names.h"
#include "viewer/document/line_markup.h"

namespace viewer {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

TEST(FoldLetter, AccentsAndCaseGoAway) {
  // é è ê ë É, à â ä Ä, ç Ç, ù û ü Ü, ô ö Ö, ï î, ñ Ñ, A Z.
  const std::string_view accented =
      "\x82\x8A\x88\x89\x90\x85\x83\x84\x8E\x87\x80\x97\x96\x81\x9A"
      "\x93\x94\x99\x8B\x8C\xA4\xA5\x41\x5A";
  EXPECT_EQ(FoldText(accented), "eeeeeaaaaccuuuuoooiinnaz");
  // Other bytes stay as they are: digits, punctuation, line art, æ/Æ fold together.
  EXPECT_EQ(FoldText("09 .,\xC4\xB3"), "09 .,\xC4\xB3");
  EXPECT_EQ(FoldLetter(0x92), FoldLetter(0x91));
}

struct LineCase {
  std::string name;
  std::string line;  // stored bytes
  std::string query;
  int from;
  int column;  // 0: not found
};

class FindInLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FindInLineTest, FindsTheColumnAsShown) {
  const LineCase& c = GetParam();
  const SearchStyle style{0x11, 0x10, false};
  const std::vector<std::uint8_t> line = Bytes(c.line);
  EXPECT_EQ(FindInLine(line, style, FoldText(c.query), c.from), c.column);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FindInLineTest,
    ::testing::Values(
        LineCase{"plain text", std::string("Un \x90l\x82phant rose.\0", 19), "elephant", 1, 4},
        LineCase{"from a later column", "abc abc", "abc", 2, 5},
        LineCase{"nothing from past the last match", "abc abc", "abc", 6, 0},
        LineCase{"colour change inside the word", "cou\x0D\x1Eleur", "couleur", 1, 1},
        LineCase{"attribute byte 00h does not end the line", std::string("a\x0D\0bc", 5), "abc", 1,
                 1},
        LineCase{"run of a character", "a\xFF\x03lb", "alllb", 1, 1},
        LineCase{"tab as blanks", "a\tb", "a    b", 1, 1},
        LineCase{"hidden target not seen",
                 "voir \x11ici\xF0"
                 "Cachette\x10.",
                 "cachette", 1, 0},
        LineCase{"link text seen after its hidden mark", "voir \x11ici\xF0X\x10.", "ici", 1, 7},
        LineCase{"hidden link marks compare as blanks",
                 "a\x11"
                 "b\x10",
                 "a b ", 1, 0},
        LineCase{"hidden link mark between words", "voir\x11ici\x10", "voir ici", 1, 1},
        LineCase{"trailing blanks of the row are no text", "abc", "c ", 1, 0},
        LineCase{"past column 132 is not shown", std::string(131, '-') + "abc", "abc", 1, 0},
        LineCase{"up to column 132", std::string(129, '-') + "abc", "abc", 1, 130}),
    marqelot_test::RowNamedBy<&LineCase::name>{});

TEST(FindInLine, ShownLinkMarksAreCharacters) {
  const std::vector<std::uint8_t> line = Bytes("voir\x11ici\x10");
  EXPECT_EQ(FindInLine(line, SearchStyle{0x11, 0x10, true}, FoldText("voir ici")), 0);
  EXPECT_EQ(FindInLine(line, SearchStyle{0x11, 0x10, true}, FoldText("voir\x11ici")), 1);
}

// A body as the document stores it: lines ended by 00h, the end line FEh, all scrambled.
std::vector<std::uint8_t> Body(const std::vector<std::string>& lines) {
  std::vector<std::uint8_t> body;
  for (const std::string& l : lines) {
    for (const char c : l) body.push_back(container::Scramble(static_cast<std::uint8_t>(c)));
    body.push_back(container::Scramble(0));
  }
  return body;
}

TEST(ScanScrambledBody, LooksAtTextLinesUpToTheEndLine) {
  const SearchStyle style{0x11, 0x10, true};
  const BodyQuery folded = MakeBodyQuery(FoldText("zebre"));
  const auto tagOnly =
      Body({"\xF0TIT Le z\x8A"
            "bre",
            "Rien.", "\xFE",
            "Un z\x8A"
            "bre."});
  const BodyScan none = ScanScrambledBody(tagOnly, style, folded);
  EXPECT_FALSE(none.found) << "neither a tag line nor a line after the end line counts";
  EXPECT_TRUE(none.complete);
  EXPECT_EQ(none.lines, 1u);

  const auto found = Body({"\xFE", "Rien.",
                           "Un Z\x90"
                           "BRE.",
                           "\xFE"});
  const BodyScan scan = ScanScrambledBody(found, style, folded);
  EXPECT_TRUE(scan.found) << "an end line before any text line is skipped";
  EXPECT_TRUE(scan.complete);
  EXPECT_EQ(scan.lines, 2u);
}

TEST(ScanScrambledBody, LinesWithMarkupAreFoundAsShown) {
  // The letters passed over are looked for in the stored bytes: a colour change inside the
  // word, a run and a tab must not hide a line that shows the text.
  const SearchStyle style{0x11, 0x10, true};
  struct Case {
    std::string line, text;
  };
  for (const Case& c : {Case{"cou\x0D\x1Eleur", "couleur"}, Case{"ja\xFF\x03zz", "jazzzz"},
                        Case{"x\ty", "x    y"}, Case{"\xFF\x02W", "ww"}}) {
    const auto body = Body({"Rien.", c.line, "\xFE"});
    EXPECT_TRUE(ScanScrambledBody(body, style, MakeBodyQuery(FoldText(c.text))).found) << c.text;
    const auto without = Body({"Rien.", "\xFE"});
    EXPECT_FALSE(ScanScrambledBody(without, style, MakeBodyQuery(FoldText(c.text))).found);
  }
}

TEST(ScanScrambledBody, PlainLinesCompareCellForCell) {
  // Lines without markup are compared where the text's rarest letter stands: at the line's
  // start and end, twice in a line, and across hidden link marks, which show as blanks.
  struct Case {
    std::string line, text;
    bool showMarks, found;
  };
  for (const Case& c : {Case{"kayak", "KAYAK", true, true}, Case{"un kayak", "kayak", true, true},
                        Case{"kayo kayak", "kayak", true, true}, Case{"kaya", "kayak", true, false},
                        Case{"voir\x11ici\x10", "voir ici", false, true},
                        Case{"voir\x11ici\x10", "voir ici", true, false},
                        Case{"voir\x11ici\x10", "voir\x11ici", true, true}}) {
    const SearchStyle style{0x11, 0x10, c.showMarks};
    const auto body = Body({"Rien.", c.line, "\xFE"});
    EXPECT_EQ(ScanScrambledBody(body, style, MakeBodyQuery(FoldText(c.text))).found, c.found)
        << c.line << " / " << c.text;
  }
}

TEST(ScanScrambledBody, ABodyCutInTheMiddleOfALineSaysWhereToGoOn) {
  const SearchStyle style{0x11, 0x10, true};
  const auto body = Body({"Une ligne.",
                          "Un z\x8A"
                          "bre.",
                          "\xFE"});
  const std::size_t firstLine = 11;
  const BodyScan part = ScanScrambledBody(std::span(body).first(firstLine + 4), style,
                                          MakeBodyQuery(FoldText("zebre")));
  EXPECT_FALSE(part.complete);
  EXPECT_FALSE(part.found);
  EXPECT_EQ(part.used, firstLine);
  const BodyScan rest = ScanScrambledBody(std::span(body).subspan(part.used), style,
                                          MakeBodyQuery(FoldText("zebre")), part.lines);
  EXPECT_TRUE(rest.found);
  EXPECT_EQ(rest.lines, 2u);
}

TEST(ScanScrambledBody, FindsWhatTheLineShowsWhereverTheLineStands) {
  // The scan of a body decides most lines from their stored bytes, wide groups of them at a
  // time; a line must be found exactly when the line as shown holds the text. Each line below
  // is put behind lines of several lengths, so that it stands across the groups' edges.
  const std::vector<std::string> lines = {
      "Un \x90l\x82phant rose.",
      "cou\x0D\x1Eleur et rose",
      std::string("a\x0D\0bc rose", 9),
      "a\x0D\x0D\x0D"
      "b",
      "ja\xFF\x03zz.",
      "fin \xFF\x03",
      "x\ty rose \t",
      "voir \x11ici\xF0"
      "Cachette\x10.",
      "voir\x11ici\x10 rose",
      "voir \x11ici\x10",
      std::string(129, '-') + "abc",
      std::string(131, '-') + "abc",
      std::string(128, '-') + "\tabc",
      "ROSE  ",
      "K\x0D\x0D\x0Dyak !",
      "k\tyak",
      "Kay\x0D\x0E"
      "ak",
      "ab\x0D\x0Ezcd",
      // The rarest letter only inside a hidden target, or beside one, and the marks that
      // change what shows: a target mark out of a link shows, a second one inside a target
      // does not, tabs and runs inside a target show, an attribute takes a link character.
      "voir \x11ici\xF0zebre\x10 et plus",
      "\x11Ligne\xF0"
      "Cible\x10 3 : la page",
      "\x11Ligne\xF0"
      "Cible\x10s",
      "a \xF0zeb \x11z\xF0q\xF0zz\x10z",
      "\x11k\xF0\tyak\x10ok",
      "\x11k\xF0\xFF\x03zyak\x10",
      "x\x0D\x11zebre\x10",
      "\x11zz\x10\xF0zebre",
      "\x11zz\xF0\x0D\x10zebre\x10!",
      "zz\xF0zebre\x10zz",
      // A text whose rarest letter is twice in it, looked at from the first one through a
      // run and an attribute; a target mark after a link's end.
      "z\xFF\x01xz\x0D\x07xzy",
      "1\x10\xF0zebre",
  };
  const std::vector<std::string> texts = {
      "elephant",    "\x90L\x82PHANT",
      "couleur",     "abc",
      "ab",          "jazzz",
      "zz.",         "x    y",
      "y rose ",     "ici",
      "cachette",    "voir ici",
      "voir\x11ici", "rose",
      "rose ",       "c ",
      "fin   ",      "-abc",
      "   ",         "e",
      "n ",          "kyak",
      "k    yak",    "kayak",
      "abzcd",       "zebre",
      "ici  et",     "ici et",
      "lignes",      "ligne 3",
      "ligne  3",    "k    y",
      "k     ok",    "kyak",
      "zzzyak",      "zzz",
      "\xF0zebre",   "z\xF0",
      "zz zebre",    "zz\x10\xF0zebre",
      "zz  ",        "zxzy",
      "1 \xF0zeb",   "1\x10\xF0zeb",
  };
  for (const bool showMarks : {true, false}) {
    const SearchStyle style{0x11, 0x10, showMarks};
    for (const std::size_t before : {0u, 1u, 30u, 60u, 63u, 64u, 100u}) {
      for (const std::string& l : lines) {
        std::string stored = l;
        stored.push_back('\0');
        const auto body = Body({"...", std::string(before, '.'), l, std::string(90, '.'), "\xFE"});
        for (const std::string& text : texts) {
          const std::string folded = FoldText(text);
          const bool shown = FindInLine(Bytes(stored), style, folded) != 0;
          const BodyScan scan = ScanScrambledBody(body, style, MakeBodyQuery(folded));
          EXPECT_EQ(scan.found, shown) << "line \"" << l << "\", text \"" << text << "\", "
                                       << before << " bytes before, marks shown " << showMarks;
          EXPECT_TRUE(scan.complete);
        }
      }
    }
  }
}

// Lines drawn from `pieces` (with a fixed seed), and texts taken from what such a line shows
// (`from` within the first `textFrom` cells, 1 to `textMost` of them) or drawn the same way
// (one round in `drawnEvery`): the scan of a body holding the line finds the text exactly when
// the line as shown holds it.
struct RandomLines {
  std::vector<std::string> pieces;
  unsigned seed;
  int rounds;
  std::size_t linePieces;  // fewer pieces than this a line
  std::size_t textPieces;  // and a drawn text
  int drawnEvery;
  std::size_t textFrom;
  std::size_t textMost;
};

void ExpectScanAgreesWithShownLines(const RandomLines& lines) {
  std::mt19937 random(lines.seed);
  auto draw = [&](std::size_t most) {
    std::string line;
    const std::size_t n = random() % most;
    for (std::size_t k = 0; k < n; ++k) line += lines.pieces[random() % lines.pieces.size()];
    // A line starting with F0h is a header tag line, not text.
    if (!line.empty() && line.front() == '\xF0') line.insert(0, "a");
    if (line.size() > 200) line.resize(200);
    while (!line.empty() && line.back() == '\x0D') line.pop_back();
    return line;
  };
  for (int round = 0; round < lines.rounds; ++round) {
    const SearchStyle style{0x11, 0x10, round % 2 == 0};
    const std::string line = draw(lines.linePieces);
    std::string stored = line;
    stored.push_back('\0');
    std::string text;
    if (round % lines.drawnEvery != 0) {
      std::array<std::uint8_t, VirtualScreenRecord::kRowBytes> row;
      MarkupStyle markup;
      markup.linkOpen = style.linkOpen;
      markup.linkClose = style.linkClose;
      markup.showLinkMarkers = style.showLinkMarkers;
      RenderMarkup(Bytes(stored), markup, row);
      const std::size_t from = random() % lines.textFrom;
      const std::size_t length = 1 + random() % lines.textMost;
      for (std::size_t c = from; c < from + length && c < 132; ++c)
        text.push_back(static_cast<char>(row[2 * c]));
    } else {
      text = draw(lines.textPieces);
    }
    if (text.empty() || text.find('\0') != std::string::npos) continue;
    const std::string folded = FoldText(text);
    const bool shown = FindInLine(Bytes(stored), style, folded) != 0;
    const std::size_t before = random() % 130;
    const auto body = Body({"...", std::string(before, '.'), line, std::string(90, '.'), "\xFE"});
    EXPECT_EQ(ScanScrambledBody(body, style, MakeBodyQuery(folded)).found, shown)
        << "round " << round << ", text " << ::testing::PrintToString(text) << " line "
        << ::testing::PrintToString(line);
    // The count is the page's: the columns the find marks, each looked for after the last.
    std::uint32_t marked = 0;
    for (int at = FindInLine(Bytes(stored), style, folded, 1); at != 0;
         at = FindInLine(Bytes(stored), style, folded, at + static_cast<int>(folded.size())))
      ++marked;
    BodyTally tally;
    TallyScrambledBody(body, style, MakeBodyQuery(folded), tally);
    EXPECT_EQ(tally.matches, marked)
        << "round " << round << ", text " << ::testing::PrintToString(text) << " line "
        << ::testing::PrintToString(line);
    EXPECT_EQ(tally.firstLine, marked > 0 ? 3u : 0u);
  }
}

TEST(ScanScrambledBody, AgreesWithTheLineAsShownOnMixedLines) {
  // Letters, accents, blanks and every kind of markup.
  const std::vector<std::string> pieces = {
      "g",
      "G",
      "a",
      "i",
      "\x82",
      "e",
      " ",
      "gi",
      "ra",
      "fe",
      "\x0D\x0E",
      "\x0D\x0D\x0D",
      "\t",
      "\x11",
      "\x10",
      "\xF0"
      "Cible",
      "\xFF\x03g",
      "\xFF\x02 ",
      "\xF0",
  };
  ExpectScanAgreesWithShownLines({pieces, 20240601, 3000, 80, 4, 3, 40, 6});
}

TEST(ScanScrambledBody, AgreesWithTheLineAsShownOnLinkedLines) {
  // As above, with lines full of links, hidden targets, attributes before them, runs and
  // tabs around a rare letter (z), which often stands only inside a target: the scan tells
  // many of these lines from their stored bytes or from the walk of the line alone.
  const std::vector<std::string> pieces = {
      "z",         "Z",         "e",         "b",     "r",  " ",        "ze",           "br",
      "\x11",      "\x10",      "\xF0",      "\xF0z", "\t", "\x0D\x0E", "\x0D\x0D\x0D", "\x0D",
      "\xFF\x02z", "\xFF\x03 ", "\x11z\xF0", "\x10 ",
  };
  ExpectScanAgreesWithShownLines({pieces, 20261224, 4000, 60, 5, 4, 30, 8});
}

TEST(ScanScrambledBody, LinesEndAsTheChapterReaderEndsThem) {
  // A 00h right after 0Dh is an attribute, not the end of the line, also across the edge of
  // the groups the scan works in; 220 bytes without an end are a whole line.
  const SearchStyle style{0x11, 0x10, true};
  for (std::size_t before = 50; before < 80; ++before) {
    const std::string withAttribute = std::string("a\x0D\0", 3) + "zebre";
    const auto body = Body({std::string(before, '.'), withAttribute, "\xFE"});
    const BodyScan scan = ScanScrambledBody(body, style, MakeBodyQuery(FoldText("azebre")));
    EXPECT_TRUE(scan.found) << before;
    EXPECT_EQ(scan.lines, 2u) << before;
  }
  // A line of 222 bytes is read as one of 220 and one of the 2 behind them (colour changes
  // before the text, so that all of it is shown).
  std::string colours;
  for (int k = 0; k < 100; ++k) colours += "\x0D\x07";
  const auto cut = Body({colours + std::string(17, '.') + "zebre", "\xFE"});
  const BodyScan whole = ScanScrambledBody(cut, style, MakeBodyQuery(FoldText("zebre")));
  EXPECT_FALSE(whole.found);
  EXPECT_EQ(whole.lines, 2u);
  EXPECT_TRUE(ScanScrambledBody(cut, style, MakeBodyQuery(FoldText("..zeb"))).found);
  EXPECT_TRUE(ScanScrambledBody(cut, style, MakeBodyQuery(FoldText("re"))).found);
}

struct TallyCase {
  std::string name;
  std::vector<std::string> lines;  // the body's stored lines, before its end line
  std::string text;
  std::uint32_t matches;
  std::uint32_t firstLine;
  int firstColumn;
};

class TallyTest : public ::testing::TestWithParam<TallyCase> {};

TEST_P(TallyTest, CountsTheMatchesThePageMarks) {
  const TallyCase& c = GetParam();
  std::vector<std::string> lines = c.lines;
  lines.push_back("\xFE");
  lines.push_back("after the end line: chat chat chat");
  const auto body = Body(lines);
  const SearchStyle style{0x11, 0x10, false};
  BodyTally tally;
  const BodyScan scan = TallyScrambledBody(body, style, MakeBodyQuery(FoldText(c.text)), tally);
  EXPECT_TRUE(scan.complete);
  EXPECT_EQ(scan.found, c.matches > 0);
  EXPECT_EQ(tally.matches, c.matches);
  EXPECT_EQ(tally.firstLine, c.firstLine);
  EXPECT_EQ(tally.firstColumn, c.firstColumn);
}

std::vector<std::string> Filler(int lines) {
  return std::vector<std::string>(static_cast<std::size_t>(lines), "Rien ici.");
}

std::vector<std::string> With(std::vector<std::string> lines, std::string last) {
  lines.push_back(std::move(last));
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, TallyTest,
    ::testing::Values(
        TallyCase{"several on a line and on later lines",
                  {"Un chat, deux CHATS.", "rien", "le ch\x83t"},
                  "chat",
                  3,
                  1,
                  4},
        TallyCase{"split by a colour change, counted once",
                  {"Un ch\x0D\x1E"
                   "at."},
                  "chat",
                  1,
                  1,
                  4},
        TallyCase{"split by a tab, as blanks", {"a\tb a    b"}, "a    b", 2, 1, 1},
        TallyCase{
            "overlapping: the next looked for after the last", {"aaaaa", "chachat"}, "aa", 2, 1, 1},
        TallyCase{"a run of the letter",
                  {"\xFF\x06"
                   "a"},
                  "aa",
                  3,
                  1,
                  1},
        TallyCase{"a hidden link target is not seen",
                  {"\x11voir\xF0"
                   "chat\x10 chat"},
                  "chat",
                  1,
                  1,
                  8},
        TallyCase{"the only match past the first screen", With(Filler(29), "un chat"), "chat", 1,
                  30, 4},
        TallyCase{"header tag lines are not counted", {"\xF0TIT chat", "un chat"}, "chat", 1, 1, 4},
        // 220 bytes without an end are a line of their own; of a line, the page shows 132
        // columns, so the match across column 132 is none, and the one behind the cut stands
        // on the second line.
        TallyCase{"a very long line",
                  {std::string(130, '.') + "chat" + std::string(90, '.') + "chat"},
                  "chat",
                  1,
                  2,
                  5},
        TallyCase{"none", Filler(5), "chat", 0, 0, 0}),
    marqelot_test::RowNamedBy<&TallyCase::name>{});

TEST(TallyScrambledBody, GoesOnAcrossTheBlocksABodyIsReadIn) {
  // The body cut after its first line: the second part goes on counting and numbering.
  const SearchStyle style{0x11, 0x10, true};
  const auto body = Body({"rien", "un chat", "chat chat", "\xFE"});
  const BodyQuery query = MakeBodyQuery(FoldText("chat"));
  BodyTally tally;
  const BodyScan part = TallyScrambledBody(std::span(body).first(7), style, query, tally);
  EXPECT_FALSE(part.complete);
  EXPECT_EQ(part.used, 5u);
  const BodyScan rest =
      TallyScrambledBody(std::span(body).subspan(part.used), style, query, tally, part.lines);
  EXPECT_TRUE(rest.complete);
  EXPECT_EQ(tally.matches, 3u);
  EXPECT_EQ(tally.firstLine, 2u);
  const std::string shown(tally.firstCells.begin(), tally.firstCells.begin() + 8);
  EXPECT_EQ(shown, "un chat ");
}

}  // namespace
}  // namespace viewer
