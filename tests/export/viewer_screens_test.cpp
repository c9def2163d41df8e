// The export draws a chapter as the viewer shows it: the sample book's pages composed by the
// export are compared cell by cell (character and attribute) with the real viewer's screen on
// the headless machine, opened as a reader opens them, and its links lead where the viewer's
// do.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "sample_book.h"
#include "tests/viewer_e2e/viewer_run.h"
#include "tools/book/export_screen.h"

namespace {

// The running test's name, fit for a folder name.
std::string TestName() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

using book::ChapterScreen;
using book::ExportBook;
using book::ExportChapter;
using viewer::testing::ViewerRun;
namespace keys = viewer::testing::keys;

class SampleScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("marqelot-export-" + std::to_string(::getpid()) + "-" + TestName());
    std::filesystem::create_directories(directory_);
    path_ = directory_ / "LIVRE.EXE";
    const book::Book sample = marqelot_test::SampleBook();
    marqelot_test::WriteBookFile(path_, sample);
    const book::Bytes file = marqelot_test::BookFile(sample);
    decoded_ = book::DecodeBook(file);
    ASSERT_TRUE(decoded_.problems.empty());
    book_.emplace(decoded_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::unique_ptr<ViewerRun> Viewer() {
    return std::make_unique<ViewerRun>(path_, platform::MachineSettings{});
  }
  const ExportChapter& Chapter(const std::string& name) {
    const ExportChapter* c = book_->Find(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
  // The chapter opened at the start: over the blank screen, its first link selected.
  ChapterScreen Opened(const ExportChapter& chapter, const book::Screen& below,
                       const ExportChapter* previous) {
    ChapterScreen page = book::ComposeChapter(*book_, chapter, below, previous);
    book::SelectFirstLink(page, chapter);
    return page;
  }

  std::filesystem::path directory_, path_;
  book::Decoded decoded_;
  std::optional<ExportBook> book_;
};

// The viewer's cell, without the mouse pointer: it marks its cell by flipping the attribute
// (the viewer's text pointer: screen mask FFFFh, cursor mask 7000h).
std::uint16_t CellUnderPointer(const platform::ScreenSnapshot& shot, int r, int c) {
  std::uint16_t v = shot.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
  if (shot.pointerVisible && shot.pointerRow == r - 1 && shot.pointerColumn == c - 1) v ^= 0x7000;
  return v;
}

// Every differing cell, "row,column: viewer CCAA, export CCAA", or empty. With `before` (the
// viewer's screen before the chapter opened) only the cells the composed chapter drew are
// compared, and a cell the viewer changed must be one of them.
std::string Differences(ViewerRun& run, const book::Screen& screen,
                        const platform::ScreenSnapshot* before = nullptr) {
  const platform::ScreenSnapshot shot = run.Snapshot();
  std::string out;
  int shown = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const book::ScreenCell& cell = screen.At(r, c);
      const std::uint16_t v = CellUnderPointer(shot, r, c);
      if (before != nullptr && !cell.drawn) {
        if (CellUnderPointer(*before, r, c) != v && ++shown <= 12)
          out += std::to_string(r) + "," + std::to_string(c) +
                 ": the viewer changed it, the export drew nothing there\n";
        continue;
      }
      const std::uint16_t e = static_cast<std::uint16_t>(cell.character | cell.attribute << 8);
      if (v == e) continue;
      if (++shown > 12) continue;
      char text[64];
      std::snprintf(text, sizeof text, "%d,%d: viewer %02X%02X, export %02X%02X\n", r, c, v & 0xFF,
                    v >> 8, e & 0xFF, e >> 8);
      out += text;
    }
  }
  if (shown > 12) out += "... " + std::to_string(shown) + " cells differ\n";
  return out;
}

TEST_F(SampleScreens, TheFirstPageIsTheViewersCellForCell) {
  auto run = Viewer();
  const ChapterScreen page = Opened(Chapter("Introduction"), book::StartScreen(), nullptr);
  EXPECT_EQ(Differences(*run, page.screen), "") << run->Screen();
}

// Chapters opened by their keys from the first page: each drawn over what the first page
// left (its title erased, its frame where the new window does not cover it).
struct KeyCase {
  const char* name;
  platform::KeyStroke key;
  const char* chapter;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}
class ChapterByKey : public SampleScreens, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ChapterByKey, LooksAsInTheViewer) {
  auto run = Viewer();
  const ExportChapter& intro = Chapter("Introduction");
  const ChapterScreen first = Opened(intro, book::StartScreen(), nullptr);
  run->Press(GetParam().key);
  const ExportChapter& chapter = Chapter(GetParam().chapter);
  const ChapterScreen page = Opened(chapter, first.screen, &intro);
  EXPECT_EQ(Differences(*run, page.screen), "") << run->Screen();
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ChapterByKey,
    ::testing::Values(KeyCase{"Help", keys::F(1), "Aide/Help"}, KeyCase{"Frames", keys::F(2), "F2"},
                      KeyCase{"Links", keys::F(3), "F3"}, KeyCase{"Long", keys::F(4), "F4"},
                      KeyCase{"Wide", keys::F(5), "F5"}, KeyCase{"Notes", keys::F(6), "F6"},
                      KeyCase{"Background", keys::F(7), "F7"}, KeyCase{"Aliases", keys::F(8), "F8"},
                      KeyCase{"Keys", keys::F(9), "F9"}, KeyCase{"About", keys::F(10), "F10"},
                      KeyCase{"Contents", keys::kCtrlHome, "Sommaire"},
                      KeyCase{"LetterA", keys::Char('A'), "A"},
                      KeyCase{"LetterZ", keys::Char('Z'), "Z"},
                      KeyCase{"Question", keys::Char('?'), "?"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each link on the first screen of a page, selected with Tab and followed with Enter, opens
// in the viewer the chapter that the export's link resolves to, drawn as the export draws it:
// hidden targets, an alias of the chapter, notes over the page, the frame styles with and
// without their shadow, links between other characters.
struct LinksCase {
  const char* name;
  std::optional<platform::KeyStroke> key;  // from the first page to the page; none: itself
  const char* chapter;
};
void PrintTo(const LinksCase& c, std::ostream* os) {
  *os << c.name;
}
class LinksOfPage : public SampleScreens, public ::testing::WithParamInterface<LinksCase> {};

TEST_P(LinksOfPage, LeadWhereTheViewerGoes) {
  const ExportChapter& intro = Chapter("Introduction");
  const ChapterScreen first = Opened(intro, book::StartScreen(), nullptr);
  const ExportChapter& from = Chapter(GetParam().chapter);
  const ChapterScreen page = GetParam().key ? Opened(from, first.screen, &intro) : first;
  int k = 0;
  for (int line = 0; line < page.height && line < static_cast<int>(page.lines.size()); ++line) {
    for (const book::RenderedLink& link : page.lines[static_cast<std::size_t>(line)].links) {
      SCOPED_TRACE("link " + std::to_string(k) + " to " + link.name);
      const ExportChapter* target = book_->Resolve(from, link.name);
      ASSERT_NE(target, nullptr);
      auto run = Viewer();
      if (GetParam().key) run->Press(*GetParam().key);
      for (int tab = 0; tab < k; ++tab) run->Press(keys::kTab);
      const platform::ScreenSnapshot before = run->Snapshot();
      run->Press(keys::kEnter);
      // What the target draws (over whatever the viewer had) is what the export composes.
      const ChapterScreen opened = Opened(*target, page.screen, &from);
      EXPECT_EQ(Differences(*run, opened.screen, &before), "") << run->Screen();
      ++k;
    }
  }
  EXPECT_GE(k, 1);
}

INSTANTIATE_TEST_SUITE_P(Sample, LinksOfPage,
                         ::testing::Values(LinksCase{"FirstPage", std::nullopt, "Introduction"},
                                           LinksCase{"Frames", keys::F(2), "F2"},
                                           LinksCase{"Links", keys::F(3), "F3"},
                                           LinksCase{"Notes", keys::F(6), "F6"},
                                           LinksCase{"Aliases", keys::F(8), "F8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Small books whose first page puts the drawing rules to their edges, each compared whole
// with the viewer's first screen.
struct EdgeCase {
  const char* name;
  const char* source;
};
void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}
class EdgeScreens : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeScreens, AreTheViewersCellForCell) {
  const book::ParseResult parsed = book::ParseSource({{"edge.book", GetParam().source}});
  ASSERT_TRUE(parsed.Ok());
  const book::Decoded decoded = book::DecodeBook(marqelot_test::BookFile(parsed.book));
  ASSERT_TRUE(decoded.problems.empty());
  const ExportBook exported(decoded);
  ViewerRun run(GetParam().source);
  const ExportChapter* first = exported.Find("Introduction");
  if (first == nullptr) first = exported.Find("Sommaire");
  ASSERT_NE(first, nullptr);
  ChapterScreen page = book::ComposeChapter(exported, *first, book::StartScreen(), nullptr);
  book::SelectFirstLink(page, *first);
  EXPECT_EQ(Differences(run, page.screen), "") << run.Screen();
}

INSTANTIATE_TEST_SUITE_P(
    Books, EdgeScreens,
    ::testing::Values(
        // The whole screen as the text area, no frame: 25 rows of 80 columns.
        EdgeCase{"WholeScreenNoFrame",
                 "@chapter Sommaire\nframe: 0 0 26 81\nframe-style: 0\ncolours: 0x1F 0x1F 0x4E\n"
                 "|Ligne un, \\(Note\\)\n|\\r{80}=\n|fin\n@chapter Note\ntype: N\n|n\n"},
        // Hidden link characters, braces for links, a selected link spanning colour changes.
        EdgeCase{"HiddenMarkers",
                 "@chapter Sommaire\nmarkers: 0\nlink-chars: 0x7B 0x7D\ncolours: 0x1F 0x1F 0x1E\n"
                 "|Voir \\(le \\a{4F}but\\a{1E} ici\\|Cible\\) et \\(Cible\\).\n"
                 "@chapter Cible\n|c\n"},
        // A line past the 132 columns (runs and tabs included) in a narrow window with a
        // shadow against the right edge, the title and the position line elsewhere.
        EdgeCase{"LongLinesNarrowWindow",
                 "@chapter Sommaire\nframe: 4 50 20 80\nframe-style: 5\nshadow: 1\n"
                 "title: 25 70 0x4F\nstatus: 1 1 0x2E\n\xE2\x89\xA1TIT Un titre assez long pour "
                 "passer le bord\n|\\t\\r{140}x\\(Sommaire\\)\n|a\\tb\\a{9E}clignote\\a{0D}z\n"},
        // A background chapter with its button bar behind a small window.
        EdgeCase{"BackgroundAndButtons",
                 "@chapter Fond002\nframe: 0 0 26 81\nframe-style: 0\ncolours: 0x00 0x00 0x19\n"
                 "\xE2\x89\xA1"
                 "BRO\n|\\r{200}\xE2\x96\x91\n|\xE2\x96\x92\n"
                 "@chapter Sommaire\nbackground: 2\nframe: 8 20 14 60\nframe-style: 7\n"
                 "shadow: 1\n|au-dessus du fond\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
