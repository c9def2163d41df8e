// The example book of docs/book-source.md on the real viewer: each name and tag does what the
// guide says it does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "viewer_run.h"

namespace viewer::testing {
namespace {

std::string DocumentedBook() {
  std::ifstream in(std::string(MARQELOT_SOURCE_DIR) + "/tests/book/fixtures/viewer_names.book",
                   std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Shows(ViewerRun& run, std::string_view text) {
  return run.Screen().find(text) != std::string::npos;
}

TEST(DocumentedBook, ItsNamesAndTagsDoWhatTheGuideSays) {
  ViewerRun run(DocumentedBook());
  ASSERT_FALSE(run.Finished());
  // It starts on Introduction, with its title and the button bar.
  EXPECT_TRUE(Shows(run, "Bienvenue. F1 ouvre")) << run.Screen();
  EXPECT_NE(run.Row(1).find("Bienvenue"), std::string::npos) << run.Screen();
  EXPECT_NE(run.Row(25).find("Boutons"), std::string::npos) << run.Screen();
  // F1 opens Aide/Help, Esc comes back.
  run.Press(keys::kF1);
  EXPECT_TRUE(Shows(run, "Tab et Maj+Tab")) << run.Screen();
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Bienvenue. F1 ouvre")) << run.Screen();
  // F2 and the key G open their chapters, which show the glossary's body.
  run.Press(keys::kF2);
  EXPECT_TRUE(Shows(run, "Lien : un passage")) << run.Screen();
  run.Press(keys::kEsc);
  run.Type("G");
  EXPECT_TRUE(Shows(run, "Lien : un passage")) << run.Screen();
  run.Press(keys::kEsc);
  // Shift+Down opens the next chapter that the tag names; the alias leads Index to Glossaire.
  run.Press(keys::kShiftDown);
  EXPECT_TRUE(Shows(run, "Aide/Help")) << run.Screen();
  run.Press(keys::kTab);
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Lien : un passage")) << run.Screen();
}

}  // namespace
}  // namespace viewer::testing
