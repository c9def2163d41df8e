// Starting the viewer: the first chapter, the book without contents, the fatal screens.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/dos/dos_names.h"
#include "tests/support/param_names.h"
#include "viewer_run.h"

namespace viewer::testing {
namespace {

TEST(ViewerStart, OpensOnIntroduction) {
  ViewerRun run(kTwoChapters);
  ASSERT_FALSE(run.Finished());
  // Screen() yields text without attributes, so the golden dump can't show which link is
  // highlighted. That is why the attribute of row 4, column 11 gets a check of its own.
  EXPECT_TRUE(MatchesGolden(run.Screen(), "start_introduction"));
  // The first link of the window is selected.
  EXPECT_EQ(run.AttributeAt(4, 11), 0x70);
}

// Sommaire is the fallback: a book that lacks Introduction still opens and shows its text on row
// 3.
TEST(ViewerStart, OpensOnSommaireWithoutIntroduction) {
  ViewerRun run(R"(@chapter Sommaire
|Le sommaire seul.
)");
  ASSERT_FALSE(run.Finished());
  EXPECT_NE(run.Row(3).find("Le sommaire seul."), std::string::npos);
}

TEST(ViewerStart, BookWithoutSommaireEndsWithExitCodeZeroAfterTheMessage) {
  // The writer builds a book without Sommaire only when its source says it has none.
  ViewerRun run(R"(@book
contents: none
@chapter Introduction
|Sans sommaire.
)");
  ASSERT_FALSE(run.Finished()) << "the look-up's message waits for a key";
  EXPECT_NE(run.Row(12).find("Sommaire             n'est pas un chapitre d\u00e9fini"),
            std::string::npos)
      << run.Screen();
  run.Press(keys::kEnter);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 0);
}

TEST(ViewerStart, MissingProgramFileEndsWith101AfterItsMessage) {
  platform::MachineSettings settings;
  // This constructor writes no book, so the path reaches the viewer with no file behind it.
  ViewerRun run(std::filesystem::temp_directory_path() / "no-such-marqelot-book.exe", settings);
  ASSERT_FALSE(run.Finished());
  EXPECT_NE(run.Row(12).find(" Fichier :"), std::string::npos) << run.Screen();
  EXPECT_NE(run.Row(12).find("Non-Trouv"), std::string::npos) << run.Screen();
  run.Press(keys::kEnter);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 101);
}

TEST(ViewerStart, DamagedSignatureEndsWith102) {
  ViewerRun good(kTwoChapters);
  const auto book = good.Directory() / "BOOK.EXE";
  // One character of the signature changed.
  {
    std::fstream f(book, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(512 + 2);
    f.put('X');
  }
  ViewerRun run(book, {});
  ASSERT_FALSE(run.Finished());
  EXPECT_NE(run.Row(8).find("Attention !!!"), std::string::npos) << run.Screen();
  run.Press(keys::kEnter);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 102);
}

TEST(ViewerStart, OldDosWithoutFixedNameEndsWith100) {
  platform::MachineSettings settings;
  settings.dosVersion = 210;
  ViewerRun run(kTwoChapters, settings);
  ASSERT_FALSE(run.Finished());
  EXPECT_NE(run.Row(12).find("Version de DOS"), std::string::npos) << run.Screen();
  run.Press(keys::kEnter);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 100);
  // After a fatal screen the screen is blank in attribute 00h, the cursor on row 25.
  const platform::ScreenSnapshot s = run.Snapshot();
  EXPECT_EQ(s.Attribute(0, 0), 0x00);
  EXPECT_EQ(s.cursorRow, 24);
  EXPECT_EQ(s.cursorColumn, 0);
}

TEST(ViewerStart, OldDosFindsTheBookUnderItsFixedName) {
  ViewerRun first(kTwoChapters);
  std::filesystem::copy_file(first.Directory() / "BOOK.EXE", first.Directory() / "MARQELOT.EXE");
  platform::MachineSettings settings;
  settings.dosVersion = 210;
  settings.currentDirectory = first.Directory().string();
  ViewerRun run(first.Directory() / "unused", settings);
  ASSERT_FALSE(run.Finished()) << run.Screen();
  EXPECT_NE(run.Row(1).find("Bienvenue"), std::string::npos) << run.Screen();
}

TEST(ViewerStart, BookAtAPathLongerThanDosAllowsStillOpens) {
  ViewerRun first(kTwoChapters);
  auto deep = first.Directory();
  for (int i = 0; i < 4; ++i) deep /= std::string(40, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const auto book = deep / "BOOK.EXE";
  std::filesystem::copy_file(first.Directory() / "BOOK.EXE", book);
  ASSERT_GT(platform::DosPathFor(book).size(), 128u);
  ViewerRun run(book, {});
  ASSERT_FALSE(run.Finished()) << run.Screen();
  EXPECT_NE(run.Row(1).find("Bienvenue"), std::string::npos) << run.Screen();
}

TEST(ViewerStart, MissingBookAtALongPathShowsTheNameCutTo64) {
  const auto book = std::filesystem::temp_directory_path() / std::string(100, 'x') / "B.EXE";
  ViewerRun run(book, {});
  ASSERT_FALSE(run.Finished());
  const std::string row = run.Row(12);
  EXPECT_NE(row.find(" Fichier :C:"), std::string::npos) << run.Screen();
  // A directory name of 100 characters alone overruns the 64, so the start of the message survives
  // while the words after the file name are lost. With a short path, the earlier test finds both
  // on this row.
  EXPECT_EQ(row.find("Non-Trouv"), std::string::npos) << "the message is cut to 64 characters";
  run.Press(keys::kEnter);
  EXPECT_EQ(run.ExitCode(), 101);
}

// One command line and the attribute that the text at row 3, column 2 must then have. The tail
// keeps its leading blank, as DOS passes it.
struct OptionCase {
  const char* tail;
  std::uint8_t textAttribute;
};

class ViewerOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ViewerOptions, MonochromeOnlyWithNB) {
  platform::MachineSettings settings;
  settings.commandTail = GetParam().tail;
  ViewerRun run(kTwoChapters, settings);
  EXPECT_EQ(run.AttributeAt(3, 2), GetParam().textAttribute) << GetParam().tail;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ViewerOptions,
                         ::testing::Values(OptionCase{"", 0x1E}, OptionCase{" /nb", 0x07},
                                           OptionCase{" /NB /CGA", 0x07}, OptionCase{" /CGA", 0x1E},
                                           OptionCase{" /NBXYZW", 0x1E}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores, while the tails hold blanks and slashes, so the name is
                           // built by a helper that also gets the row index.
                           return marqelot_test::RowName(info.index, std::string("tail ") + c.tail);
                         });

TEST(ViewerStart, VideoModeIsRestoredAtTheEnd) {
  platform::MachineSettings settings;
  settings.videoMode = 1;
  ViewerRun run(kTwoChapters, settings);
  EXPECT_EQ(run.Snapshot().videoMode, 3);
  run.Press(keys::kAltX);
  run.Press(keys::Char('O'));
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 0);
  const platform::ScreenSnapshot s = run.Snapshot();
  EXPECT_EQ(s.videoMode, 1);
}

}  // namespace
}  // namespace viewer::testing
