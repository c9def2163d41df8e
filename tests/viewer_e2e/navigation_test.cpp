// Moving through a book: links by key and by click, the history, notes, the contents key
// and the quit question.
#include <gtest/gtest.h>

#include <string>

#include "viewer_run.h"

namespace viewer::testing {
namespace {

// Chapters whose first text line names them, so that row 3 tells which is on screen.
constexpr std::string_view kLinks = R"(@book
link-chars: 0x11 0x10
@chapter Sommaire
|Ceci est Sommaire.
|\(Alpha\) \(Beta\) \(Gamma\)
|\(voir la note\|Note\) \(caché\|Gamma\)
@chapter Alpha
|Ceci est Alpha.
|\(Beta\)
@chapter Beta
|Ceci est Beta.
@chapter Gamma
|Ceci est Gamma.
@chapter Note
type: N
frame: 8 20 12 60
|Ceci est la note.
)";

bool Shows(ViewerRun& run, std::string_view text) {
  return run.Screen().find(text) != std::string::npos;
}

TEST(ViewerLinks, TabAndEnterFollowTheSelectedLink) {
  ViewerRun run(kLinks);
  ASSERT_TRUE(Shows(run, "Ceci est Sommaire."));
  run.Press(keys::kTab);  // Alpha is selected at start; Tab moves to Beta
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est Beta.")) << run.Screen();
}

TEST(ViewerLinks, TabWrapsAndShiftTabGoesBack) {
  ViewerRun run(kLinks);
  // Links in the window: Alpha, Beta, Gamma, voir la note, caché. Shift+Tab from the first
  // wraps to the last, whose hidden target is Gamma.
  run.Press(keys::kShiftTab);
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est Gamma.")) << run.Screen();
}

TEST(ViewerLinks, BackspaceGoesBackAsShiftTabDoes) {
  ViewerRun run(kLinks);
  run.Press(keys::kTab);  // Beta
  run.Press(keys::kTab);  // Gamma
  run.Press(keys::kBackspace);
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est Beta.")) << run.Screen();
}

TEST(ViewerLinks, HiddenTargetIsOpenedNotTheVisibleText) {
  ViewerRun run(kLinks);
  for (int i = 0; i < 4; ++i) run.Press(keys::kTab);
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est Gamma.")) << run.Screen();
}

TEST(ViewerLinks, ClickOnALinkFollowsIt) {
  ViewerRun run(kLinks);
  // Row 4 of the screen: "◄Alpha► ◄Beta► ◄Gamma►" from column 2; Gamma's text at 17-21.
  run.Click(4, 19);
  EXPECT_TRUE(Shows(run, "Ceci est Gamma.")) << run.Screen();
}

TEST(ViewerLinks, ClickOnAHiddenTargetLinkFollowsItsTarget) {
  ViewerRun run(kLinks);
  // Row 5: "◄voir la note► ◄caché►"; caché's text at columns 18-22.
  run.Click(5, 19);
  EXPECT_TRUE(Shows(run, "Ceci est Gamma.")) << run.Screen();
}

TEST(ViewerLinks, ClickOnPlainTextOfAMiddleRowDoesNothing) {
  ViewerRun run(kLinks);
  const std::string before = run.Screen();
  run.Click(10, 40);
  EXPECT_EQ(run.Screen(), before);
}

TEST(ViewerLinks, UnknownChapterShowsTheMessageAndKeepsThePage) {
  ViewerRun run(R"(@chapter Sommaire
|Ceci est Sommaire.
|\(Absent\)
)");
  const std::string before = run.Screen();
  run.Press(keys::kEnter);
  EXPECT_NE(run.Row(12).find("Absent               n'est pas un chapitre d\u00e9fini"),
            std::string::npos)
      << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), before);
}

TEST(ViewerLinks, CharacterAndFunctionKeysOpenChaptersOfThatName) {
  ViewerRun run(R"(@chapter Sommaire
|Ceci est Sommaire.
@chapter A
|Ceci est A.
@chapter F2
|Ceci est F2.
)");
  run.Type("a");  // the name a does not exist: nothing happens
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire."));
  run.Type("A");
  EXPECT_TRUE(Shows(run, "Ceci est A.")) << run.Screen();
  run.Press(keys::kF2);
  EXPECT_TRUE(Shows(run, "Ceci est F2.")) << run.Screen();
}

TEST(ViewerLinks, ShiftArrowsGoToThePreviousAndNextChapters) {
  ViewerRun run(R"(@chapter Sommaire
≡SVT Deux
|Ceci est Sommaire.
@chapter Deux
≡PDT Sommaire
|Ceci est Deux.
)");
  run.Press(keys::kShiftDown);
  EXPECT_TRUE(Shows(run, "Ceci est Deux.")) << run.Screen();
  run.Press(keys::kShiftUp);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

TEST(ViewerLinks, WindowWithoutLinksIgnoresTabAndEnter) {
  ViewerRun run("@chapter Sommaire\n|Aucun lien ici.\n");
  const std::string before = run.RowsWithAttributes(1, 25);
  run.Press(keys::kTab);
  run.Press(keys::kShiftTab);
  run.Press(keys::kEnter);
  EXPECT_EQ(run.RowsWithAttributes(1, 25), before);
  EXPECT_FALSE(run.Finished());
}

TEST(ViewerLinks, F1WithoutHelpChapterShowsTheMessageForThatName) {
  ViewerRun run("@chapter Sommaire\n|Pas d'aide.\n");
  run.Press(keys::kF1);
  EXPECT_NE(run.Row(12).find("Aide/Help            n'est pas un chapitre d\u00e9fini"),
            std::string::npos)
      << run.Screen();
  run.Press(keys::kEsc);
  EXPECT_NE(run.Screen().find("Pas d'aide."), std::string::npos);
}

TEST(ViewerLinks, MonochromeLinksAreBrightAndTheSelectedOneInverse) {
  platform::MachineSettings settings;
  settings.commandTail = " /NB";
  ViewerRun run(kLinks, settings);
  EXPECT_EQ(run.AttributeAt(4, 3), 0x7F) << "Alpha, selected";
  EXPECT_EQ(run.AttributeAt(4, 11), 0x0F) << "Beta";
  EXPECT_EQ(run.AttributeAt(3, 3), 0x07) << "plain text";
}

TEST(ViewerBackground, FondIsDrawnBeneathTheChapter) {
  // The background covers the whole screen; the chapter's frame lies inside it, so the
  // background stays visible around the frame.
  std::string source = "@chapter Sommaire\nbackground: 1\nframe: 5 10 15 70\n|Sur le fond.\n";
  source += "@chapter Fond001\nframe: 0 0 26 81\nframe-style: 0\n";
  for (int r = 0; r < 25; ++r) source += "|" + std::string(80, '%') + "\n";
  ViewerRun run(source);
  EXPECT_NE(run.Screen().find("Sur le fond."), std::string::npos);
  EXPECT_EQ(run.CharacterAt(2, 2), '%') << run.Screen();
  EXPECT_EQ(run.CharacterAt(20, 75), '%');
}

std::string ChainBook(int chapters) {
  std::string source = "@chapter Sommaire\n|Ceci est Sommaire.\n|\\(C1\\)\n";
  for (int i = 1; i <= chapters; ++i) {
    source += "@chapter C" + std::to_string(i) + "\n|Ceci est C" + std::to_string(i) + ".\n";
    if (i < chapters) source += "|\\(C" + std::to_string(i + 1) + "\\)\n";
  }
  return source;
}

TEST(ViewerHistory, SixtyChaptersKeepTheLastFiftyThenSommaire) {
  ViewerRun run(ChainBook(60));
  for (int i = 1; i <= 60; ++i) run.Press(keys::kEnter);
  ASSERT_TRUE(Shows(run, "Ceci est C60.")) << run.Screen();
  // The history holds C10 .. C59 (Sommaire and C1..C9 were dropped).
  for (int i = 59; i >= 10; --i) {
    run.Press(keys::kEsc);
    ASSERT_TRUE(Shows(run, "Ceci est C" + std::to_string(i) + ".")) << i << "\n" << run.Screen();
  }
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << "an empty history shows the contents";
}

TEST(ViewerHistory, CtrlHomeEmptiesTheHistory) {
  ViewerRun run(ChainBook(6));
  for (int i = 1; i <= 5; ++i) run.Press(keys::kEnter);
  ASSERT_TRUE(Shows(run, "Ceci est C5."));
  run.Press(keys::kCtrlHome);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

// A history entry whose chapter cannot be found: Beta's alias sends the name Alpha to a
// chapter the book does not have, so going back from Beta cannot find Alpha.
TEST(ViewerHistory, EntryWhoseChapterIsGoneShowsItsMessageThenSommaire) {
  ViewerRun run(R"(@chapter Sommaire
|Ceci est Sommaire.
|\(Alpha\)
@chapter Alpha
|Ceci est Alpha.
|\(Beta\)
@chapter Beta
≡AL1 Alpha==Absent
|Ceci est Beta.
)");
  run.Press(keys::kEnter);
  run.Press(keys::kEnter);
  ASSERT_TRUE(Shows(run, "Ceci est Beta.")) << run.Screen();
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Absent               n'est pas un chapitre d\u00e9fini")) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
  // The failed entry was used up: the next Esc goes to the entry below it (Sommaire), not
  // to Alpha again.
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

// Going back with no history looks "Sommaire" up again, through the aliases of the chapter
// being left; one that sends it to no chapter still leads to the contents found at the start,
// shown as it is without the alias.
TEST(ViewerHistory, AnAliasOfSommaireToNoChapterStillGoesBackToTheContents) {
  const auto screenAfterEsc = [](const std::string& alias) {
    ViewerRun run("@chapter Introduction\n" + alias +
                  "|Ceci est Introduction.\n"
                  "@chapter Sommaire\n"
                  "|Ceci est Sommaire.\n");
    EXPECT_TRUE(Shows(run, "Ceci est Introduction.")) << run.Screen();
    run.Press(keys::kEsc);
    return run.Screen();
  };
  const std::string plain = screenAfterEsc("");
  EXPECT_NE(plain.find("Ceci est Sommaire."), std::string::npos) << plain;
  EXPECT_EQ(screenAfterEsc("\u2261AL1 Sommaire==Absent\n"), plain);
}

std::string LongPage(int lines) {
  std::string source = "@book\nstatus: 24 60 0x1E\n@chapter Sommaire\n";
  for (int i = 1; i <= lines; ++i) {
    source += "|Ligne " + std::to_string(i);
    if (i % 10 == 0) source += " \\(L" + std::to_string(i) + "\\|Autre\\)";
    source += "\n";
  }
  source +=
      "@chapter Autre\n|Ceci est Autre.\n@chapter Mot\ntype: N\nframe: 10 30 14 50\n|La note.\n";
  return source;
}

TEST(ViewerHistory, GoingBackRestoresScrollSidewaysOffsetAndSelection) {
  ViewerRun run(LongPage(100));
  run.Press(keys::kPgDn);  // lines 22-42; the first link of the window is L30
  run.Press(keys::kTab);   // L40
  run.Press(keys::kRight);
  run.Press(keys::kRight);
  // The window and its frame; the status line then shows the top line's number, since the
  // chapter is read again from that line.
  const std::string before = run.RowsWithAttributes(1, 23);
  run.Press(keys::kEnter);
  ASSERT_TRUE(Shows(run, "Ceci est Autre.")) << run.Screen();
  run.Press(keys::kEsc);
  EXPECT_EQ(run.RowsWithAttributes(1, 23), before);
  EXPECT_NE(run.Row(24).find("    22/   100"), std::string::npos) << run.Row(24);
}

TEST(ViewerNotes, NoteRestoresThePageBelowExactly) {
  std::string source = LongPage(100);
  // A link to the note on line 45.
  source.replace(source.find("|Ligne 45\n"), 10, "|Ligne 45 \\(la note\\|Mot\\)\n");
  ViewerRun run(source);
  run.Press(keys::kPgDn);
  run.Press(keys::kPgDn);  // lines 43-63: links L50, L60 and the note link on line 45 first
  const std::string before = run.RowsWithAttributes(1, 25);
  run.Press(keys::kEnter);
  EXPECT_TRUE(MatchesGolden(run.Screen(), "note_over_page"));
  run.Press(keys::kEsc);
  EXPECT_EQ(run.RowsWithAttributes(1, 25), before) << "scroll and selection come back";
  // The note did not enter the history: Esc now goes to the contents' empty-history case.
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ligne 1")) << run.Screen();
}

TEST(ViewerQuit, AltXThenNKeepsThePageAndOEnds) {
  ViewerRun run(kLinks);
  const std::string before = run.Screen();
  run.Press(keys::kAltX);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(11, 17), "quit_question"));
  run.Type("n");
  EXPECT_FALSE(run.Finished());
  EXPECT_EQ(run.Screen(), before) << "the next copy of the page covers the box";
  run.Press(keys::kAltX);
  run.Type("o");
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 0);
  // A normal end leaves the screen cleared in 0Fh and the cursor on row 25.
  const platform::ScreenSnapshot s = run.Snapshot();
  EXPECT_EQ(s.Attribute(10, 10), 0x0F);
  EXPECT_EQ(s.Character(10, 10), ' ');
  EXPECT_EQ(s.cursorRow, 24);
}

TEST(ViewerQuit, ClickOnTheAnswers) {
  ViewerRun run(kLinks);
  run.Press(keys::kAltX);
  run.Click(14, 44);  // [N]on
  EXPECT_FALSE(run.Finished());
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire."));
  run.Press(keys::kAltX);
  run.Click(14, 32);  // [O]ui
  ASSERT_TRUE(run.Finished()) << run.Screen();
  EXPECT_EQ(run.ExitCode(), 0);
}

}  // namespace
}  // namespace viewer::testing
