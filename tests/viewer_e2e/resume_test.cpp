// Coming back to where the reader was: the place one run leaves is kept by the host and F12
// returns to it in the next run, with the history as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "viewer_run.h"

namespace viewer::testing {
namespace {

namespace fs = std::filesystem;

// Sommaire links to Alpha, which links to Long; Long's lines name themselves.
std::string ResumeBook() {
  std::string source =
      "@book\nlink-chars: 0x11 0x10\n@chapter Sommaire\n|Ceci est Sommaire.\n|\\(Alpha\\)\n"
      "@chapter Alpha\n|Ceci est Alpha.\n|\\(Long\\)\n@chapter Long\n";
  for (int i = 1; i <= 200; ++i) source += "|Ligne " + std::to_string(i) + " du long.\n";
  return source;
}

bool Shows(ViewerRun& run, std::string_view text) {
  return run.Screen().find(text) != std::string::npos;
}

class ResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("marqelot-resume-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    book_ = dir_ / "LIVRE.EXE";
    WriteBook(ResumeBook(), book_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  platform::MachineSettings Settings() const {
    platform::MachineSettings settings;
    settings.stateFile = (dir_ / "state" / "livre.state").string();
    settings.stateSubject = book_.string();
    return settings;
  }
  // Opens Alpha, then Long, and moves Long two pages down: the place a run leaves.
  void ReadIntoLong() {
    ViewerRun run(book_, Settings());
    run.Press(keys::kEnter);
    ASSERT_TRUE(Shows(run, "Ceci est Alpha.")) << run.Screen();
    run.Press(keys::kEnter);
    ASSERT_TRUE(Shows(run, "Ligne 1 du long.")) << run.Screen();
    run.Press(keys::kPgDn);
    run.Press(keys::kPgDn);
    placeShown_ = run.Screen();
  }

  fs::path dir_;
  fs::path book_;
  std::string placeShown_;
};

// F12's message when no place is kept for the book.
constexpr std::string_view kNothingKept =
    "Aucune lecture pr\u00e9c\u00e9dente de ce livre n'est gard\u00e9e";

TEST_F(ResumeTest, F12ReturnsToTheChapterAtItsLineWithTheHistory) {
  ReadIntoLong();
  ViewerRun run(book_, Settings());
  ASSERT_TRUE(Shows(run, "Ceci est Sommaire.")) << "start-up stays as it was";
  run.Press(platform::keys::F(12));
  EXPECT_EQ(run.Screen(), placeShown_);
  // The history as it was: back to Alpha, then to Sommaire.
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est Alpha.")) << run.Screen();
  run.Press(keys::kEsc);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

TEST_F(ResumeTest, ARunThatOnlyStartsKeepsThePlaceOfTheRunBefore) {
  ReadIntoLong();
  { ViewerRun idle(book_, Settings()); }
  ViewerRun run(book_, Settings());
  run.Press(platform::keys::F(12));
  EXPECT_EQ(run.Screen(), placeShown_);
}

TEST_F(ResumeTest, F12WithoutAKeptPlaceOrWithTheFeatureOffSaysSoAndLeavesThePage) {
  {
    ViewerRun run(book_, Settings());
    const std::string before = run.Screen();
    run.Press(platform::keys::F(12));
    EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "resume_nothing_kept"));
    run.Press(keys::kEnter);
    EXPECT_EQ(run.Screen(), before) << "no state kept yet";
  }
  ReadIntoLong();
  ViewerRun run(book_, platform::MachineSettings{});
  const std::string before = run.Screen();
  run.Press(platform::keys::F(12));
  EXPECT_TRUE(Shows(run, kNothingKept)) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), before) << "no state file: nothing is kept";
}

TEST_F(ResumeTest, AChangedBookDropsItsKeptPlace) {
  ReadIntoLong();
  WriteBook(ResumeBook() + "@chapter Nouveau\n|Ceci est nouveau.\n", book_);
  ViewerRun run(book_, Settings());
  const std::string before = run.Screen();
  run.Press(platform::keys::F(12));
  EXPECT_TRUE(Shows(run, kNothingKept)) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), before);
}

TEST_F(ResumeTest, ADamagedStateFileIsIgnored) {
  ReadIntoLong();
  const fs::path file = Settings().stateFile;
  const auto size = fs::file_size(file);
  fs::resize_file(file, size - 1);
  ViewerRun run(book_, Settings());
  const std::string before = run.Screen();
  run.Press(platform::keys::F(12));
  EXPECT_TRUE(Shows(run, kNothingKept)) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), before);
}

}  // namespace
}  // namespace viewer::testing
