// Finding text from the page in the real viewer: Ctrl+F in the chapter (the page placed on
// the match, which shows in its own colour until the next key), Ctrl+G to the next match and
// round to the chapter's start, and the book-wide find (Ctrl+B, or "O" at the question when
// the chapter does not hold the text) with its pick list. Esc at every step leaves the page
// as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host_typing.h"
#include "tests/support/book_file.h"
#include "tests/support/param_names.h"
#include "tools/book/book.h"
#include "tools/book/document_section.h"
#include "tools/book/source.h"
#include "viewer_run.h"

namespace viewer::testing {
namespace {

constexpr platform::KeyStroke kCtrlF{0x06, 0x21};
constexpr platform::KeyStroke kCtrlG{0x07, 0x22};
constexpr platform::KeyStroke kCtrlB{0x02, 0x30};
constexpr platform::KeyStroke kCtrlR{0x12, 0x13};
constexpr platform::KeyStroke kAltF1{0x00, 0x68};
constexpr std::uint8_t kMatch = 0x4E;
constexpr int kWindowTop = 3;  // the page window's first row in these chapters

// Sommaire links to Long; Long holds 80 lines, two of them with the word, differently
// written; a text chapter, a note and a scripted chapter hold it too, one chapter does not.
std::string FindBook() {
  std::string source =
      "@book\nlink-chars: 0x11 0x10\n@chapter Sommaire\n|Ceci est Sommaire.\n|\\(Long\\)\n"
      "@chapter Long\n";
  for (int i = 1; i <= 80; ++i) {
    if (i == 30) {
      source += "|Ligne 30 : un \xC3\x89l\xC3\xA9phant rose.\n";
    } else if (i == 50) {
      source += "|Ligne 50 : un \xC3\xA9l\xC3\xA9phant gris.\n";
    } else {
      source += "|Ligne " + std::to_string(i) + " du long.\n";
    }
  }
  source +=
      "@chapter Autre\n|Un ELEPHANT ici aussi.\n"
      "@chapter Remarque\ntype: N\n|Une remarque sur l'\xC3\xA9l\xC3\xA9phant.\n"
      "@chapter Script\ntype: E\n|elephant\n"
      "@chapter Zebre\n|Rien ici.\n";
  return source;
}

bool Shows(ViewerRun& run, std::string_view text) {
  return run.Screen().find(text) != std::string::npos;
}

// Types a text in the code page the viewer reads ('\x82' is é).
void TypeText(ViewerRun& run, std::string_view text) {
  for (const char c : text) run.Press(platform::KeyStroke{static_cast<std::uint8_t>(c), 0});
}

void Ask(ViewerRun& run, platform::KeyStroke key, std::string_view text) {
  run.Press(key);
  TypeText(run, text);
  run.Press(keys::kEnter);
}

class FindTest : public ::testing::Test {
 protected:
  FindTest() : run_(FindBook()) {}
  void OpenLong() {
    run_.Press(keys::kEnter);
    ASSERT_TRUE(Shows(run_, "Ligne 1 du long.")) << run_.Screen();
  }
  std::string TopRow() { return run_.Row(kWindowTop); }
  ViewerRun run_;
};

TEST_F(FindTest, CtrlFPlacesTheLineAtTheTopAndColoursTheMatchUntilTheNextKey) {
  OpenLong();
  run_.Press(kCtrlF);
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(9, 15), "find_input_box"));
  TypeText(run_, "\x82l\x82phant");
  run_.Press(keys::kEnter);
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(1, 25), "find_match_line_30"));
  // A key that leaves the find takes the colour away; Tab on a page without links changes
  // nothing else.
  run_.Press(keys::kTab);
  for (int c = 2; c <= 79; ++c) EXPECT_NE(run_.AttributeAt(kWindowTop, c), kMatch) << c;
  EXPECT_NE(TopRow().find("Ligne 30 : un \u00c9l\u00e9phant rose."), std::string::npos);
}

// A character the PC cannot take, typed in the find box, is said under the box until the next
// key; the text typed stays, and goes on being edited. Glyphs of the control range (the arrow
// that as a code is Esc, the note that is Enter) neither end nor cancel the field. The page
// itself passes over such a character.
TEST_F(FindTest, ACharacterThePcCannotTakeIsSaidAndTheTextStays) {
  OpenLong();
  const std::string page = run_.Screen();
  TypeOnHost(run_, "\u2193");
  EXPECT_EQ(run_.Screen(), page);
  run_.Press(kCtrlF);
  TypeOnHost(run_, "ro");
  const std::string underMessage = run_.RowsWithAttributes(15, 18);
  TypeOnHost(run_, "\u2193");
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(9, 18), "find_untypable_character"));
  TypeOnHost(run_, "\u2190\u266a");
  EXPECT_NE(run_.Row(13).find("ro "), std::string::npos) << run_.Screen();
  TypeOnHost(run_, "se");
  EXPECT_EQ(run_.RowsWithAttributes(15, 18), underMessage);
  EXPECT_NE(run_.Row(13).find("rose "), std::string::npos) << run_.Screen();
  run_.Press(keys::kEnter);
  EXPECT_NE(TopRow().find("Ligne 30 : un \u00c9l\u00e9phant rose."), std::string::npos)
      << run_.Screen();
}

TEST_F(FindTest, AltF1RightAfterAMatchDrawsThePageWithoutIt) {
  OpenLong();
  Ask(run_, kCtrlF, "elephant");
  run_.Press(platform::KeyStroke{0x00, 0x68});  // Alt+F1: black and white
  run_.Press(keys::kLeft);                      // the next key, at which a match's colour would go
  const std::string toggled = run_.RowsWithAttributes(1, 25);
  ViewerRun other(FindBook());
  other.Press(keys::kEnter);
  Ask(other, kCtrlF, "elephant");
  other.Press(keys::kLeft);
  other.Press(platform::KeyStroke{0x00, 0x68});
  other.Press(keys::kLeft);
  EXPECT_EQ(toggled, other.RowsWithAttributes(1, 25));
}

TEST_F(FindTest, AMatchPastTheWindowsRightEdgeIsScrolledIntoView) {
  // The word stands at virtual column 97; the window shows 78 columns and scrolls sideways
  // as far as the 132-column row allows, 54.
  ViewerRun run("@chapter Sommaire\n|Ceci est Sommaire.\n|" + std::string(95, '-') + " girafe\n");
  Ask(run, kCtrlF, "girafe");
  EXPECT_NE(run.Row(kWindowTop).find("girafe"), std::string::npos) << run.Screen();
  for (int c = 44; c < 44 + 6; ++c) EXPECT_EQ(run.AttributeAt(kWindowTop, c), kMatch) << c;
  EXPECT_EQ(run.CharacterAt(kWindowTop, 44), 'g');
}

struct QueryCase {
  std::string name;
  std::string typed;  // code page 437
};

class FindQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(FindQueryTest, LettersCompareWithoutCaseOrAccents) {
  ViewerRun run(FindBook());
  run.Press(keys::kEnter);
  Ask(run, kCtrlF, GetParam().typed);
  EXPECT_NE(run.Row(kWindowTop).find("Ligne 30 :"), std::string::npos) << run.Screen();
  // "un Éléphant": the match starts on É, in window column 15.
  for (int c = 16; c < 16 + 8; ++c) EXPECT_EQ(run.AttributeAt(kWindowTop, c), kMatch) << c;
  EXPECT_NE(run.AttributeAt(kWindowTop, 15), kMatch);
  EXPECT_NE(run.AttributeAt(kWindowTop, 24), kMatch);
}

INSTANTIATE_TEST_SUITE_P(Queries, FindQueryTest,
                         ::testing::Values(QueryCase{"accented_as_written", "\x82l\x82phant"},
                                           QueryCase{"without_accents", "elephant"},
                                           QueryCase{"capitals_without_accents", "ELEPHANT"},
                                           QueryCase{"capital_accent", "\x90L\x90PHANT"},
                                           QueryCase{"other_accents_on_e", "\x8Al\x88ph\x85nt"}),
                         marqelot_test::RowNamedBy<&QueryCase::name>{});

TEST_F(FindTest, CtrlGGoesToTheNextMatchThenRoundToTheStart) {
  OpenLong();
  Ask(run_, kCtrlF, "elephant");
  ASSERT_NE(TopRow().find("Ligne 30 :"), std::string::npos);
  run_.Press(kCtrlG);
  EXPECT_NE(TopRow().find("Ligne 50 :"), std::string::npos) << run_.Screen();
  EXPECT_FALSE(Shows(run_, "Retour au d\u00e9but du chapitre"));
  run_.Press(kCtrlG);
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(1, 25), "find_wrapped"));
  // The notice goes with the next key.
  run_.Press(keys::kLeft);
  EXPECT_FALSE(Shows(run_, "Retour au d\u00e9but du chapitre")) << run_.Screen();
  EXPECT_NE(TopRow().find("Ligne 30 :"), std::string::npos);
}

TEST_F(FindTest, CtrlRGoesToThePreviousMatchThenRoundToTheEnd) {
  OpenLong();
  Ask(run_, kCtrlF, "elephant");
  ASSERT_NE(TopRow().find("Ligne 30 :"), std::string::npos);
  run_.Press(kCtrlR);
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(1, 25), "find_wrapped_back"));
  run_.Press(kCtrlR);
  EXPECT_NE(TopRow().find("Ligne 30 :"), std::string::npos) << run_.Screen();
  EXPECT_FALSE(Shows(run_, "Retour \u00e0 la fin du chapitre")) << run_.Screen();
  // Scrolled away, Ctrl+R looks above the window's top line: 60 at the top gives 50.
  run_.Press(keys::kEnd);
  run_.Press(kCtrlR);
  EXPECT_NE(TopRow().find("Ligne 50 :"), std::string::npos) << run_.Screen();
  EXPECT_FALSE(Shows(run_, "Retour \u00e0 la fin du chapitre"));
}

TEST(FindBackward, AChaptersOnlyMatchStaysWithoutAWrapNotice) {
  ViewerRun run("@chapter Sommaire\n|Ceci est Sommaire.\n|une girafe\n|rien\n");
  Ask(run, kCtrlF, "girafe");
  run.Press(kCtrlR);
  EXPECT_NE(run.Row(kWindowTop).find("une girafe"), std::string::npos) << run.Screen();
  EXPECT_FALSE(Shows(run, "Retour")) << run.Screen();
  EXPECT_EQ(run.AttributeAt(kWindowTop, 6), kMatch);
}

// A page with the word three times on its first row (once in capitals, which compares the
// same), on its third, and in an overlapping run "chachat" that holds it once.
std::string EveryMatchBook() {
  return "@chapter Sommaire\n|Ceci est Sommaire.\n|chat et CHAT et chat\n|rien\n"
         "|un chachat\n";
}

// The columns of the window's first rows that show a match, as "row:first-last=attribute".
std::string MarkedRuns(ViewerRun& run, std::uint8_t plain, int rows = 3) {
  std::ostringstream out;
  for (int row = kWindowTop; row < kWindowTop + rows; ++row) {
    int c = 2;
    while (c <= 79) {
      const std::uint8_t a = run.AttributeAt(row, c);
      if (a == plain) {
        ++c;
        continue;
      }
      int end = c;
      while (end + 1 <= 79 && run.AttributeAt(row, end + 1) == a) ++end;
      out << row - kWindowTop + 1 << ':' << c << '-' << end << '=' << std::hex << int{a} << std::dec
          << ' ';
      c = end + 1;
    }
  }
  return out.str();
}

TEST(FindEveryMatch, EveryMatchInTheWindowIsShownTheCurrentOneInItsOwnColour) {
  ViewerRun run(EveryMatchBook());
  Ask(run, kCtrlF, "chat");
  EXPECT_TRUE(
      MatchesGolden(run.RowsWithAttributes(kWindowTop, kWindowTop + 2), "find_every_match"));
  EXPECT_EQ(MarkedRuns(run, 0x1E), "1:2-5=4e 1:10-13=30 1:18-21=30 3:8-11=30 ");
  // Ctrl+G stays on the row: the current match moves to the capitals.
  run.Press(kCtrlG);
  EXPECT_EQ(MarkedRuns(run, 0x1E), "1:2-5=30 1:10-13=4e 1:18-21=30 3:8-11=30 ");
  // A key that leaves the find gives every cell its own colour back.
  run.Press(keys::kTab);
  EXPECT_EQ(MarkedRuns(run, 0x1E), "");
}

TEST(FindEveryMatch, CtrlGStepsFromMarkToMarkWhereMatchesOverlap) {
  // "aaaaa" shows "aa" twice, at columns 1 and 3, as the marks and the list's count take it;
  // Ctrl+G goes from one to the other, then round to the first.
  ViewerRun run("@chapter Sommaire\n|aaaaa\n");
  Ask(run, kCtrlF, "aa");
  EXPECT_EQ(MarkedRuns(run, 0x1E), "1:2-3=4e 1:4-5=30 ");
  run.Press(kCtrlG);
  EXPECT_EQ(MarkedRuns(run, 0x1E), "1:2-3=30 1:4-5=4e ");
  run.Press(kCtrlG);
  EXPECT_EQ(MarkedRuns(run, 0x1E), "1:2-3=4e 1:4-5=30 ");
  EXPECT_TRUE(Shows(run, "Retour au d\u00e9but du chapitre")) << run.Screen();
}

TEST(FindEveryMatch, InBlackAndWhiteTheCurrentMatchIsReversedAndTheOthersBright) {
  ViewerRun run(EveryMatchBook());
  run.Press(kAltF1);
  Ask(run, kCtrlF, "chat");
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(kWindowTop, kWindowTop + 2),
                            "find_every_match_monochrome"));
  EXPECT_EQ(MarkedRuns(run, 0x07), "1:2-5=70 1:10-13=f 1:18-21=f 3:8-11=f ");
}

// Sommaire's lines 1-60, the word on lines 5, 20, 22 (twice) and 40; the window shows 21.
std::string ScrollBook() {
  std::string source = "@chapter Sommaire\n";
  for (int i = 1; i <= 60; ++i) {
    const std::string n = std::to_string(i);
    if (i == 5 || i == 20 || i == 40) {
      source += "|" + n + " un chat\n";
    } else if (i == 22) {
      source += "|" + n + " chat et chat\n";
    } else {
      source += "|" + n + " rien\n";
    }
  }
  return source;
}

constexpr int kWindowRows = 21;

TEST(FindWhileScrolling, TheMatchesOfTheRowsThatComeInAreShownTheCurrentOneWhileInView) {
  ViewerRun run(ScrollBook());
  Ask(run, kCtrlF, "chat");
  const std::string atLine5 = "1:7-10=4e 16:8-11=30 18:5-8=30 18:13-16=30 ";
  EXPECT_EQ(MarkedRuns(run, 0x1E, kWindowRows), atLine5);
  // A page down: line 26 at the top, line 40's match on row 15.
  run.Press(keys::kPgDn);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(kWindowTop + 13, kWindowTop + 15),
                            "find_scroll_page_down"));
  EXPECT_EQ(MarkedRuns(run, 0x1E, kWindowRows), "15:8-11=30 ");
  // The mouse's page up (a right click on the window's first row) brings the current one
  // back; the pointer is then moved off the window.
  run.Click(kWindowTop, 40, platform::button::kRight);
  run.MoveMouse(25, 1);
  EXPECT_EQ(MarkedRuns(run, 0x1E, kWindowRows), atLine5);
  // A line up: the current match on the second row.
  run.Press(keys::kUp);
  EXPECT_EQ(MarkedRuns(run, 0x1E, kWindowRows), "2:7-10=4e 17:8-11=30 19:5-8=30 19:13-16=30 ");
  // Ctrl+G goes on from the current match while it is in the window (the top line's first
  // match would be that same one).
  run.Press(kCtrlG);
  EXPECT_NE(run.Row(kWindowTop).find("20 un chat"), std::string::npos) << run.Screen();
  EXPECT_EQ(MarkedRuns(run, 0x1E, kWindowRows), "1:8-11=4e 3:5-8=30 3:13-16=30 21:8-11=30 ");
  // End, Home and the sideways keys keep the find; another key ends it.
  run.Press(keys::kEnd);
  run.Press(keys::kHome);
  run.Press(keys::kRight);
  run.Press(keys::kLeft);
  EXPECT_EQ(MarkedRuns(run, 0x1E, kWindowRows), "5:7-10=30 20:8-11=4e ");
  run.Press(keys::kTab);
  EXPECT_EQ(MarkedRuns(run, 0x1E, kWindowRows), "");
  run.Press(keys::kPgDn);
  EXPECT_EQ(MarkedRuns(run, 0x1E, kWindowRows), "") << "a find that was left stays left";
}

TEST(FindWhileScrolling, InBlackAndWhiteTheRowsThatComeInShowTheirMatchesBright) {
  ViewerRun run(ScrollBook());
  run.Press(kAltF1);
  Ask(run, kCtrlF, "chat");
  run.Press(keys::kPgDn);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(kWindowTop + 13, kWindowTop + 15),
                            "find_scroll_page_down_monochrome"));
  EXPECT_EQ(MarkedRuns(run, 0x07, kWindowRows), "15:8-11=f ");
  run.Press(keys::kPgUp);
  EXPECT_EQ(MarkedRuns(run, 0x07, kWindowRows), "1:7-10=70 16:8-11=f 18:5-8=f 18:13-16=f ");
}

TEST_F(FindTest, TheBoxRecallsTheLastTextAndItsHistory) {
  OpenLong();
  Ask(run_, kCtrlF, "rose");
  ASSERT_NE(TopRow().find("Ligne 30 :"), std::string::npos);
  // The last text comes back selected; what is typed replaces it.
  run_.Press(kCtrlF);
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(9, 15), "find_input_box_recalled"));
  TypeText(run_, "gris");
  run_.Press(keys::kEnter);
  EXPECT_NE(TopRow().find("Ligne 50 :"), std::string::npos) << run_.Screen();
  // Up brings back the text before; Enter looks for it again, round to line 30.
  run_.Press(kCtrlF);
  run_.Press(keys::kUp);
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(9, 15), "find_input_box_history"));
  run_.Press(keys::kEnter);
  EXPECT_NE(TopRow().find("Ligne 30 :"), std::string::npos) << run_.Screen();
  // Enter alone takes the recalled text: "rose" again, the only line that holds it.
  run_.Press(keys::kLeft);
  run_.Press(kCtrlF);
  run_.Press(keys::kEnter);
  EXPECT_NE(TopRow().find("Ligne 30 :"), std::string::npos) << run_.Screen();
  EXPECT_EQ(run_.AttributeAt(kWindowTop, 26), kMatch);
}

// The texts looked for are kept for the user between runs, in one private file beside the
// reading places.
class FindHistoryBetweenRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("marqelot-find-history-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path File() const { return dir_ / "marqelot" / "user.state"; }
  platform::MachineSettings Settings() const {
    platform::MachineSettings settings;
    settings.userStateFile = File().string();
    return settings;
  }
  std::string FileText() const {
    std::ifstream in(File(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string ModeOf(const std::filesystem::path& path) {
    return std::to_string(static_cast<unsigned>(std::filesystem::status(path).permissions() &
                                                std::filesystem::perms::mask));
  }
  // A run that opens Long and looks for "rose", then for "gris".
  void LookForRoseThenGris() {
    ViewerRun run(std::string_view(source_), Settings());
    run.Press(keys::kEnter);
    Ask(run, kCtrlF, "rose");
    Ask(run, kCtrlF, "gris");
    ASSERT_NE(run.Row(kWindowTop).find("Ligne 50 :"), std::string::npos) << run.Screen();
  }

  const std::string source_ = FindBook();
  std::filesystem::path dir_;
};

TEST_F(FindHistoryBetweenRuns, ANewRunRecallsTheTextsOfTheLast) {
  LookForRoseThenGris();
  EXPECT_EQ(FileText(), "marqelot find history 1\nrose\ngris\n");
  EXPECT_EQ(ModeOf(File()), std::to_string(0600));
  EXPECT_EQ(ModeOf(File().parent_path()), std::to_string(0700));

  ViewerRun run(std::string_view(source_), Settings());
  run.Press(keys::kEnter);
  for (int row = kWindowTop; row <= 22; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_NE(run.AttributeAt(row, column), kMatch) << "nothing marked before the reader asks";
  // The box starts on the last run's text; Up brings back the one before, found on Enter.
  run.Press(kCtrlF);
  EXPECT_TRUE(Shows(run, "gris")) << run.Screen();
  run.Press(keys::kUp);
  EXPECT_TRUE(Shows(run, "rose")) << run.Screen();
  EXPECT_FALSE(Shows(run, "gris")) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_NE(run.Row(kWindowTop).find("Ligne 30 :"), std::string::npos) << run.Screen();
  EXPECT_EQ(FileText(), "marqelot find history 1\ngris\nrose\n");
}

TEST_F(FindHistoryBetweenRuns, ADamagedFileIsAnEmptyHistoryAndIsReplaced) {
  std::filesystem::create_directories(File().parent_path());
  std::ofstream(File(), std::ios::binary) << std::string(
      "\x7f"
      "ELF\0\0rose\n",
      10);
  ViewerRun run(std::string_view(source_), Settings());
  run.Press(keys::kEnter);
  run.Press(kCtrlF);
  EXPECT_FALSE(Shows(run, "rose")) << run.Screen();
  run.Press(keys::kUp);
  EXPECT_FALSE(Shows(run, "rose")) << run.Screen();
  TypeText(run, "gris");
  run.Press(keys::kEnter);
  EXPECT_NE(run.Row(kWindowTop).find("Ligne 50 :"), std::string::npos) << run.Screen();
  EXPECT_EQ(FileText(), "marqelot find history 1\ngris\n");
}

TEST_F(FindTest, CtrlGAfterScrollingLooksFromTheTopOfTheWindow) {
  OpenLong();
  Ask(run_, kCtrlF, "elephant");
  run_.Press(keys::kEnd);  // line 80 at the bottom, 60 at the top
  run_.Press(kCtrlG);
  EXPECT_NE(TopRow().find("Ligne 30 :"), std::string::npos) << run_.Screen();
  EXPECT_TRUE(Shows(run_, "Retour au d\u00e9but du chapitre"));
}

TEST_F(FindTest, CtrlGWithoutATextAsksForOne) {
  OpenLong();
  run_.Press(kCtrlG);
  EXPECT_TRUE(Shows(run_, "Rechercher ?")) << run_.Screen();
  TypeText(run_, "gris");
  run_.Press(keys::kEnter);
  EXPECT_NE(TopRow().find("Ligne 50 :"), std::string::npos) << run_.Screen();
}

TEST_F(FindTest, EscAtEachStepLeavesThePageAsItWas) {
  OpenLong();
  run_.Press(keys::kPgDn);
  const std::string page = run_.RowsWithAttributes(1, 25);
  // In the input box.
  run_.Press(kCtrlF);
  TypeText(run_, "elephant");
  run_.Press(keys::kEsc);
  EXPECT_EQ(run_.RowsWithAttributes(1, 25), page);
  run_.Press(kCtrlB);
  run_.Press(keys::kEsc);
  EXPECT_EQ(run_.RowsWithAttributes(1, 25), page);
  // At the question after a text the chapter does not hold.
  Ask(run_, kCtrlF, "ici");
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(10, 16), "find_not_in_chapter"));
  run_.Press(keys::kEsc);
  EXPECT_EQ(run_.RowsWithAttributes(1, 25), page);
  Ask(run_, kCtrlF, "ici");
  run_.Press(keys::Char('n'));
  EXPECT_EQ(run_.RowsWithAttributes(1, 25), page);
  // In the book-wide list.
  Ask(run_, kCtrlF, "ici");
  run_.Press(keys::Char('o'));
  ASSERT_TRUE(Shows(run_, "Recherche")) << run_.Screen();
  run_.Press(keys::kEsc);
  EXPECT_EQ(run_.RowsWithAttributes(1, 25), page);
}

TEST_F(FindTest, TheBookWideListOpensTheChosenChapterOnItsFirstMatch) {
  Ask(run_, kCtrlF, "ELEPHANT");  // not in Sommaire
  run_.Press(keys::Char('O'));
  // Text and note chapters, in index order; the scripted chapter is not looked through.
  EXPECT_TRUE(MatchesGolden(run_.RowsWithAttributes(1, 25), "find_book_list"));
  run_.Press(keys::kDown);
  run_.Press(keys::kEnter);
  EXPECT_NE(run_.Row(kWindowTop).find("Ligne 30 :"), std::string::npos) << run_.Screen();
  EXPECT_EQ(run_.AttributeAt(kWindowTop, 16), kMatch);
  run_.Press(kCtrlG);
  EXPECT_NE(run_.Row(kWindowTop).find("Ligne 50 :"), std::string::npos) << run_.Screen();
  // Opened like a link: Esc goes back to Sommaire.
  run_.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run_, "Ceci est Sommaire.")) << run_.Screen();
}

// Chapters for the results list: three matches, two of them on the first line, one in a link
// whose marks show; a single match far down its chapter; a line wider than the list's, its
// match past the list's width, with a colour change inside the word.
std::string ResultsBook() {
  std::string source =
      "@book\nlink-chars: 0x11 0x10\n@chapter Sommaire\n|Ceci est Sommaire.\n"
      "@chapter Court\n|Un \\(chat\\), deux chats.\n|Un autre chat.\n"
      "@chapter Large\n|\\a{1E}Une\\a{1F} ligne tr\xC3\xA8s longue qui \\(passe\\|Court\\) bien "
      "au-del\xC3\xA0 de la fen\xC3\xAAtre de la liste, avant son ch\\a{1E}at.\n"
      "@chapter Loin\n";
  for (int i = 1; i <= 40; ++i) {
    source +=
        i == 35 ? "|Ligne 35 : enfin le chat.\n" : "|Ligne " + std::to_string(i) + " sans rien.\n";
  }
  return source + "@chapter Zebre\n|Rien.\n";
}

TEST(FindResults, TheListSaysHowManyMatchesAndShowsTheFirstMatchingLine) {
  ViewerRun run(ResultsBook());
  Ask(run, kCtrlB, "chat");
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(4, 23), "find_results_list"));
  // The link's marks, control characters, show as blanks.
  EXPECT_NE(run.Row(6).find("Court                     3 Un  chat , deux chats."),
            std::string::npos)
      << run.Screen();
  // Wider than the row, the line is shown up to its end, where the match stands, its colour
  // change applied.
  EXPECT_NE(
      run.Row(7).find(
          "Large                     1 l\u00e0 de la fen\u00eatre de la liste, avant son chat."),
      std::string::npos)
      << run.Screen();
  EXPECT_NE(run.Row(8).find("Loin                      1 Ligne 35 : enfin le chat."),
            std::string::npos)
      << run.Screen();
}

TEST(FindResults, EnterOpensTheChapterOnTheListedLineWithItsMatchMarked) {
  ViewerRun run(ResultsBook());
  Ask(run, kCtrlB, "chat");
  run.Press(keys::kDown);
  run.Press(keys::kDown);
  run.Press(keys::kEnter);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "find_results_opened"));
  EXPECT_NE(run.Row(kWindowTop).find("Ligne 35 : enfin le chat."), std::string::npos)
      << run.Screen();
  for (int c = 22; c < 22 + 4; ++c) EXPECT_EQ(run.AttributeAt(kWindowTop, c), kMatch) << c;
  // The find goes on from there: Ctrl+R wraps to the chapter's end, which holds no other one.
  run.Press(kCtrlR);
  EXPECT_NE(run.Row(kWindowTop).find("Ligne 35 :"), std::string::npos) << run.Screen();
  EXPECT_FALSE(Shows(run, "Retour")) << run.Screen();
}

TEST(FindResults, TheMouseWorksTheListAtTheUsualColumnsOfItsBar) {
  ViewerRun run(ResultsBook());
  Ask(run, kCtrlB, "chat");
  run.Click(21, 44);  // ↓
  run.Click(21, 44);
  run.Click(21, 50);  // [<─┘]
  EXPECT_NE(run.Row(kWindowTop).find("Ligne 35 : enfin le chat."), std::string::npos)
      << run.Screen();
  run.Press(keys::kEsc);
  Ask(run, kCtrlB, "chat");
  run.Click(12, 40, platform::button::kRight);  // a right click anywhere: Esc
  EXPECT_FALSE(Shows(run, "Recherche")) << run.Screen();
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

TEST(FindResults, ABodyLongerThanTheReadsItTakesIsCountedToItsEnd) {
  // About 100 KB of body: the word on its first line, past its first 4 KB, and past 64 KB.
  std::string source = "@chapter Sommaire\n|Ceci est Sommaire.\n@chapter Long\n";
  for (int i = 1; i <= 3000; ++i) {
    const bool word = i == 1 || i == 200 || i == 2900;
    source +=
        "|Ligne " + std::to_string(i) + (word ? " : un chat." : " : rien du tout ici.") + "\n";
  }
  ViewerRun run(source);
  Ask(run, kCtrlB, "chat");
  EXPECT_NE(run.Row(6).find("Long                      3 Ligne 1 : un chat."), std::string::npos)
      << run.Screen();
}

TEST(FindResults, RowsScrolledIntoTheListShowTheirOwnChapter) {
  // Chapter Cnn holds the word on nn lines, the last of them first in its text.
  std::string source = "@chapter Sommaire\n|Ceci est Sommaire.\n";
  for (int i = 1; i <= 20; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    source += "@chapter C" + n + "\n|rien\n";
    for (int k = 0; k < i; ++k) source += "|chat " + n + "\n";
  }
  ViewerRun run(source);
  Ask(run, kCtrlB, "chat");
  EXPECT_NE(run.Row(20).find("C15                      15 chat 15"), std::string::npos)
      << run.Screen();
  run.Press(keys::kEnd);
  EXPECT_NE(run.Row(6).find("C20                      20 chat 20"), std::string::npos)
      << run.Screen();
  run.Press(keys::kUp);  // the window scrolls down: C19 comes in on the first row
  EXPECT_NE(run.Row(6).find("C19                      19 chat 19"), std::string::npos)
      << run.Screen();
  run.Press(keys::kHome);
  for (int i = 0; i < 15; ++i) run.Press(keys::kDown);  // up: C16 comes in on the last row
  EXPECT_NE(run.Row(20).find("C16                      16 chat 16"), std::string::npos)
      << run.Screen();
}

TEST_F(FindTest, CtrlBListsDirectlyAndANoteOpensOverThePage) {
  Ask(run_, kCtrlB, "elephant");
  ASSERT_TRUE(Shows(run_, "Recherche")) << run_.Screen();
  run_.Press(keys::kDown);
  run_.Press(keys::kDown);
  run_.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run_, "Une remarque sur l'\u00e9l\u00e9phant.")) << run_.Screen();
  run_.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run_, "Ceci est Sommaire.")) << run_.Screen();
  EXPECT_FALSE(Shows(run_, "Une remarque"));
}

TEST_F(FindTest, ATextNoChapterHoldsIsToldAndThePageStays) {
  const std::string page = run_.RowsWithAttributes(1, 25);
  Ask(run_, kCtrlB, "girafe");
  EXPECT_TRUE(Shows(run_, "girafe introuvable dans le livre")) << run_.Screen();
  run_.Press(keys::kEnter);
  EXPECT_EQ(run_.RowsWithAttributes(1, 25), page);
}

TEST_F(FindTest, LinesAreLookedThroughAsTheyAreShown) {
  // A link's hidden target is not seen, so it is not found; a colour change inside a word
  // does not split it.
  ViewerRun run(
      "@book\nlink-chars: 0x11 0x10\n@chapter Sommaire\n|Voir \\(ici\\|Cachette\\).\n"
      "|Une cou\\a{1E}leur.\n@chapter Cachette\n|Rien.\n");
  Ask(run, kCtrlF, "cachette");
  EXPECT_TRUE(Shows(run, "cachette introuvable dans ce chapitre")) << run.Screen();
  run.Press(keys::kEsc);
  Ask(run, kCtrlF, "voir");
  EXPECT_EQ(run.AttributeAt(kWindowTop, 2), kMatch) << run.RowsWithAttributes(3, 3);
  run.Press(keys::kLeft);
  Ask(run, kCtrlF, "couleur");
  EXPECT_NE(run.Row(kWindowTop).find("Une couleur."), std::string::npos) << run.Screen();
  for (int c = 6; c < 6 + 7; ++c) EXPECT_EQ(run.AttributeAt(kWindowTop, c), kMatch) << c;
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// 3,000 chapters of 30 lines; only the last one in the index holds the word.
std::string LargeBook() {
  std::string source = "@chapter Sommaire\n|Ceci est Sommaire.\n";
  for (int i = 1; i <= 3000; ++i) {
    source += "@chapter Chapitre " + std::to_string(10000 + i) + "\n";
    for (int l = 1; l <= 30; ++l) source += "|Ligne " + std::to_string(l) + " d'un chapitre.\n";
  }
  source += "@chapter Zz\n|Une girafe.\n";
  return source;
}

TEST(FindInALargeBook, EscStopsTheFindAndThePageStays) {
  const std::string source = LargeBook();
  platform::Time whole = 0;
  {
    // Left alone, the find lists the last chapter. Four whole-screen copies of about 71 ms
    // each come with it (the input box's screen back, the find's own save and restore, the
    // list's save); the rest is the find itself, which runs past the 200 ms at which the Esc
    // below comes: that Esc arrives while it runs, not at the list.
    ViewerRun run(source);
    run.Press(kCtrlB);
    TypeText(run, "girafe");
    const platform::Time start = run.Machine().Now();
    run.Press(keys::kEnter);
    whole = run.Machine().Now() - start;
    ASSERT_GT(whole, platform::Milliseconds(380));
    EXPECT_TRUE(Shows(run, "Recherche")) << run.Screen();
    EXPECT_TRUE(Shows(run, "Zz")) << run.Screen();
  }
  ViewerRun run(source);
  const std::string page = run.RowsWithAttributes(1, 25);
  run.Press(kCtrlB);
  TypeText(run, "girafe");
  // Esc arrives while the find goes through the chapters.
  run.PressLater(keys::kEsc, 200);
  const platform::Time start = run.Machine().Now();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.RowsWithAttributes(1, 25), page);
  // Stopped, not listed and then closed by the Esc: the list's screen copies never came.
  EXPECT_LT(run.Machine().Now() - start, whole - platform::Milliseconds(100));
  EXPECT_FALSE(run.Finished());
}

// Rows from..to of `screen` with, after each, its attribute bytes in hex.
std::string RowsOf(const platform::ScreenSnapshot& screen, int from, int to) {
  std::istringstream lines(platform::ScreenToText(screen, true));
  std::string line, out;
  for (int i = 1; std::getline(lines, line); ++i) {
    const int row = (i + 1) / 2;
    if (row >= from && row <= to) out += line + "\n";
  }
  return out;
}

// A book that takes the find about 800 ms of emulated time: Sommaire, 3,000 chapters of 30
// lines of 200 bytes, and Zz, which alone holds the word. Built as a book, not from a source,
// which would take long to read.
std::filesystem::path LongFindBook() {
  const book::ParseResult parsed =
      book::ParseSource({{"test.book",
                          "@chapter Sommaire\n|Ceci est Sommaire.\n@chapter Modele\n|.\n"
                          "@chapter Zz\n|Une girafe.\n"}});
  EXPECT_TRUE(parsed.Ok());
  book::Book b;
  b.chapters.push_back(parsed.book.chapters.at(0));
  const std::vector<std::string> lines(30, std::string(200, '.'));
  for (int i = 1; i <= 3000; ++i) {
    book::Chapter c = parsed.book.chapters.at(1);
    c.entry.name = container::PadName("Chapitre " + std::to_string(10000 + i));
    c.lines = lines;
    b.chapters.push_back(std::move(c));
  }
  b.chapters.push_back(parsed.book.chapters.at(2));
  const auto path = std::filesystem::temp_directory_path() /
                    ("marqelot-e2e-long-find-" + std::to_string(::getpid()) + ".exe");
  marqelot_test::WriteBookFile(path, b);
  return path;
}

TEST(FindInALargeBook, TheProgressWindowComesUpOnceTheFindTakesAMoment) {
  // The screen as the find has it 300 ms after Enter (no window yet) and 800 ms after it: the
  // window came up once the find had run half a second, and its bar has moved on since.
  const std::filesystem::path path = LongFindBook();
  ViewerRun run(path, platform::MachineSettings{});
  run.Press(kCtrlB);
  TypeText(run, "girafe");
  std::optional<platform::ScreenSnapshot> early, later;
  const platform::Time start = run.Machine().Now();
  run.Machine().Clock().Schedule(start + platform::Milliseconds(300), [&](platform::Time) {
    early = platform::TakeScreenSnapshot(run.Machine());
  });
  run.Machine().Clock().Schedule(start + platform::Milliseconds(800), [&](platform::Time) {
    later = platform::TakeScreenSnapshot(run.Machine());
  });
  run.Press(keys::kEnter);
  ASSERT_TRUE(early.has_value());
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(platform::ScreenToText(*early).find("Recherche dans le livre"), std::string::npos)
      << platform::ScreenToText(*early);
  EXPECT_TRUE(MatchesGolden(RowsOf(*later, 14, 18), "find_book_progress"));
  // Left alone, the find ends with its list of the one chapter.
  EXPECT_TRUE(Shows(run, "Zz")) << run.Screen();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// A book whose document is in the document section of a native image counts its positions
// from the section's start: the book-wide find reads each body there, and the chapters of its
// list open.
TEST(FindInADocumentSection, CtrlBReadsTheBodiesWhereTheSectionHasThem) {
  const book::ParseResult parsed = book::ParseSource({{"find.book", FindBook()}});
  ASSERT_TRUE(parsed.Ok());
  std::ifstream in(MARQELOT_ELF_IMAGE, std::ios::binary);
  book::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(book::PutDocumentSection(parsed.book, file), "");
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("marqelot-section-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  {
    ViewerRun run(path, {});
    ASSERT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
    Ask(run, kCtrlB, "elephant");
    ASSERT_TRUE(Shows(run, "Recherche")) << run.Screen();
    run.Press(keys::kDown);
    run.Press(keys::kDown);
    run.Press(keys::kEnter);
    EXPECT_TRUE(Shows(run, "Une remarque sur l'\u00e9l\u00e9phant.")) << run.Screen();
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace viewer::testing
