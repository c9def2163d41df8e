// Books imported from Markdown on the real viewer: what the page shows of each kind of text,
// and that the project's own README opens as a book.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools/book/markdown_import.h"
#include "viewer_run.h"

namespace viewer::testing {
namespace {

std::string Imported(const std::string& markdown) {
  return book::ImportMarkdown(markdown, "test.md").source;
}

bool Shows(ViewerRun& run, std::string_view text) {
  return run.Screen().find(text) != std::string::npos;
}

// One chapter with every kind of text the import lays out, and a footnote: the contents
// first, then the chapter (Enter on its link), then the note (Enter on the footnote's link,
// the chapter's first).
TEST(ImportedBook, EachKindOfTextShowsOnThePage) {
  ViewerRun run(
      Imported("# Texte\n\n"
               "Un *mot* et **fort**, du `code` et ~~barr\xc3\xa9~~[^n].\n\n"
               "- un\n- deux\n  1. trois\n\n"
               "| nom | valeur |\n|---|---|\n| a | 1 |\n\n"
               "> une citation\n\n"
               "```\nif (a) b;\n```\n\n"
               "Voir [la suite](#suite).\n\n"
               "# Suite\n\nFin.\n\n"
               "[^n]: La note.\n"));
  ASSERT_FALSE(run.Finished());
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(2, 6), "import_contents"));
  run.Press(keys::kEnter);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(2, 20), "import_chapter"));
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "La note.")) << run.Screen();
  EXPECT_TRUE(MatchesGolden(run.Screen(), "import_note"));
  // Esc leaves the note; Shift+Down goes on to the next heading's chapter.
  run.Press(keys::kEsc);
  run.Press(keys::kShiftDown);
  EXPECT_TRUE(Shows(run, "Fin.")) << run.Screen();
}

TEST(ImportedBook, TheProjectsReadmeOpensAtItsContents) {
  std::ifstream in(std::string(MARQELOT_SOURCE_DIR) + "/README.md", std::ios::binary);
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ViewerRun run(Imported(readme));
  ASSERT_FALSE(run.Finished()) << run.Screen();
  EXPECT_TRUE(Shows(run, "Sommaire")) << run.Screen();
  EXPECT_TRUE(Shows(run, "Commands")) << run.Screen();
  // The first link is the first heading's chapter, which starts with its heading.
  run.Press(keys::kEnter);
  EXPECT_NE(run.Row(3).find("MARQELOT"), std::string::npos) << run.Screen();
  EXPECT_TRUE(Shows(run, "A hypertext e-book viewer")) << run.Screen();
}

}  // namespace
}  // namespace viewer::testing
