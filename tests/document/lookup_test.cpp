// Opening a book and looking chapters up on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/core/host_program.h"
#include "tests/document/document_fixture.h"
#include "tests/support/param_names.h"
#include "tools/book/document_section.h"

namespace viewer::testing {
namespace {

// Gives a book of `count` chapters named C1000, C1002 and so on. The odd numbers stay free for
// names that must not be found, and each chapter's one line holds its number, so that a wrong body
// is noticed.
book::Book BookOf(std::uint32_t count) {
  book::Book b;
  for (std::uint32_t i = 0; i < count; ++i)
    b.chapters.push_back(
        MakeChapter("C" + std::to_string(1000 + 2 * i), {"line " + std::to_string(i)}));
  return b;
}

TEST(OpenDocument, FindsTheDocumentBehindTheImage) {
  TempFile file(BookBytes(BookOf(3)));
  DocumentModules m;
  EXPECT_EQ(m.Open(file.Path()), -1);
  EXPECT_EQ(m.document.Book().indexStart, 1000u + 59u);
  EXPECT_EQ(m.document.Book().indexEnd, 1000u + 59u + 3 * 66u);
  EXPECT_EQ(m.document.WorkText().View(), container::ExpectedSignature());
  ASSERT_TRUE(m.document.Book().file.has_value());
}

// Signature faults and what each ends with: the screen of code 102, exit code 102.
struct DamageCase {
  // Also names the test row in the output.
  const char* what;
  std::size_t offset;  // from the document's start
  std::uint8_t value;
};
class DamagedSignature : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedSignature, EndsWithTheAlteredFileScreen) {
  std::vector<std::uint8_t> bytes = BookBytes(BookOf(2));
  bytes[1000 + GetParam().offset] = GetParam().value;
  TempFile file(bytes);
  DocumentModules m;
  m.TypeAt(m.machine.Now() + platform::Milliseconds(200), 0x0D,
           0x1C);  // the key that ends the fatal screen
  std::string row8;
  m.display.calls.clear();
  try {
    m.document.OpenDocument(file.Path());
    FAIL() << "the book was accepted";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 102);
  }
  // After the key the screen is cleared in 00h with the cursor at column 1, row 25.
  EXPECT_EQ(m.Attr(8, 9), 0x00);
  EXPECT_FALSE(m.document.Book().file.has_value());
}

// The comparison covers the length as well as the letters. The second row overwrites the
// terminator, which makes the text longer, and the third puts a zero at offset 5, which leaves
// five characters.
INSTANTIATE_TEST_SUITE_P(Faults, DamagedSignature,
                         ::testing::Values(DamageCase{"one character changed", 3, 'x'},
                                           DamageCase{"an extra character before the NUL",
                                                      container::ExpectedSignature().size(), 'x'},
                                           DamageCase{"the text cut short", 5, 0}),
                         marqelot_test::RowNamedBy<&DamageCase::what>());

TEST(OpenDocument, TheFatalScreenShowsTheAlteredFileText) {
  std::vector<std::uint8_t> bytes = BookBytes(BookOf(1));
  bytes[1000] = 'X';
  TempFile file(bytes);
  DocumentModules m;
  std::string shown;
  // A click stands for the key: look at the screen when the fatal screen waits for it.
  platform::HeadlessSession session(
      m.machine, m.frontend, [&](platform::Machine&) { m.document.OpenDocument(file.Path()); });
  session.RunUntilWaiting();
  ASSERT_FALSE(session.Finished());
  shown = m.RowText(8).substr(8, 61);
  EXPECT_EQ(shown,
            "Attention !!!  Ce fichier a \x82t\x82 alt\x82r\x82, il ne peut s'ex\x82"
            "cuter");
  EXPECT_EQ(m.RowText(12).substr(8, 16), "de distribution.");
  m.TypeAt(m.machine.Now() + platform::Milliseconds(200), 0x0D, 0x1C);
  session.RunUntilWaiting();
  ASSERT_TRUE(session.Finished());
  EXPECT_EQ(session.ExitCode(), 102);
}

TEST(OpenDocument, BytesAfterTheSignatureNulAreAccepted) {
  std::vector<std::uint8_t> bytes = BookBytes(BookOf(1));
  for (std::size_t i = container::ExpectedSignature().size() + 1; i < 39; ++i)
    bytes[1000 + i] = 0xAA;
  TempFile file(bytes);
  DocumentModules m;
  EXPECT_EQ(m.Open(file.Path()), -1);
}

TEST(OpenDocument, TheMzRuleFindsADocumentAtAFullLastPage) {
  // Pages 100, last page 0: the document starts at 51,200.
  std::vector<std::uint8_t> file(51200, 0);
  file[0] = 'M';
  file[1] = 'Z';
  file[4] = 100;
  const book::Bytes document = book::EncodeDocument(BookOf(1), 51200);
  file.insert(file.end(), document.begin(), document.end());
  TempFile temp(file);
  DocumentModules m;
  EXPECT_EQ(m.Open(temp.Path()), -1);
  EXPECT_EQ(m.document.Book().indexStart, 51259u);
}

class IndexSizes : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(IndexSizes, EveryNameIsFoundAndNoAbsentOne) {
  const std::uint32_t count = GetParam();
  TempFile file(BookBytes(BookOf(count)));
  DocumentModules m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string name = "C" + std::to_string(1000 + 2 * i);
    const std::uint64_t before = m.document.EntriesRead();
    const std::optional<LookedUpChapter> found =
        m.document.FindChapter(name, false, m.page.Current().chapter);
    ASSERT_TRUE(found) << name;
    EXPECT_LE(m.document.EntriesRead() - before, 9u);
    EXPECT_EQ(found->entry.name.View(),
              std::string(container::TrimmedName(container::PadName(name))) +
                  std::string(20 - name.size(), ' '));
    ASSERT_TRUE(m.Load(name));
    EXPECT_EQ(m.Lines(), std::vector<std::string>{"line " + std::to_string(i)});
  }
  for (std::uint32_t i = 0; i <= count; ++i) {
    EXPECT_FALSE(
        m.document.FindChapter("C" + std::to_string(999 + 2 * i), false, m.page.Current().chapter));
    EXPECT_TRUE(m.document.WorkText().Empty());
  }
  if (count == 0) {
    EXPECT_EQ(m.document.EntriesRead(), 0u);
  }
}

// The sizes 0 to 3 are where a search by halves tends to go wrong at its ends; 300 gives it real
// depth.
INSTANTIATE_TEST_SUITE_P(Sizes, IndexSizes, ::testing::Values(0u, 1u, 2u, 3u, 300u),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return marqelot_test::RowName(info.index,
                                                         std::to_string(c) + " entries");
                         });

TEST(FindChapter, NamesAreCutToTwentyAndBlankPadded) {
  book::Book b;
  b.chapters.push_back(MakeChapter("abcdefghijklmnopqrst", {"long"}));
  b.chapters.push_back(MakeChapter("abc", {"short"}));
  TempFile file(BookBytes(b));
  DocumentModules m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  EXPECT_TRUE(
      m.document.FindChapter("abcdefghijklmnopqrstuvwxyz", false, m.page.Current().chapter));
  EXPECT_TRUE(m.document.FindChapter("abc   ", false, m.page.Current().chapter));
  EXPECT_FALSE(m.document.FindChapter(" abc", false, m.page.Current().chapter));
  EXPECT_FALSE(m.document.FindChapter("ABC", false, m.page.Current().chapter));
}

TEST(FindChapter, AppliesTheAliasesOfTheChapterOnScreenOnly) {
  book::Book b;
  b.chapters.push_back(MakeChapter("Start", {"\xF0"
                                             "AL1 Foo==Bar",
                                             "start"}));
  b.chapters.push_back(MakeChapter("Bar", {"bar"}));
  b.chapters.push_back(MakeChapter("Foo", {"foo"}));
  b.chapters.push_back(MakeChapter("Other", {"other"}));
  TempFile file(BookBytes(b));
  DocumentModules m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  ASSERT_TRUE(m.Load("Start"));
  ASSERT_TRUE(m.Load("Foo"));
  EXPECT_EQ(m.Lines(), std::vector<std::string>{"bar"});
  ASSERT_TRUE(m.Load("Other"));
  ASSERT_TRUE(m.Load("Foo"));
  EXPECT_EQ(m.Lines(), std::vector<std::string>{"foo"});
}

TEST(FindChapter, TwoEntriesOfOneBodyShowTheSameText) {
  book::Book b;
  b.chapters.push_back(MakeChapter("Un", {"commun"}));
  b.chapters.push_back(MakeChapter("Deux", {}));
  b.chapters.back().sharesBodyOf = "Un";
  TempFile file(BookBytes(b));
  DocumentModules m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  ASSERT_TRUE(m.Load("Deux"));
  EXPECT_EQ(m.Lines(), std::vector<std::string>{"commun"});
}

TEST(FindChapter, AnUnknownNameIsReportedAndTheScreenComesBack) {
  TempFile file(BookBytes(BookOf(2)));
  DocumentModules m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  m.screen.grafik.WriteAt("page", 5, 5, 0x1E);
  const platform::ScreenSnapshot before = m.Snapshot();
  bool found = true;
  std::string message;
  platform::HeadlessSession session(m.machine, m.frontend, [&](platform::Machine&) {
    found = m.document.FindChapter("X", true, m.page.Current().chapter).has_value();
  });
  session.RunUntilWaiting();
  ASSERT_FALSE(session.Finished());
  message = std::string(m.document.WorkText().View());
  m.TypeAt(m.machine.Now() + platform::Milliseconds(200), 0x0D, 0x1C);
  session.RunUntilWaiting();
  ASSERT_TRUE(session.Finished());
  EXPECT_FALSE(found);
  EXPECT_EQ(message, "X" + std::string(19, ' ') +
                         " n'est pas un chapitre d\x82"
                         "fini");
  EXPECT_EQ(m.Snapshot().cells, before.cells);
}

TEST(FileExists, OpensWithoutCreating) {
  TempFile file({1, 2, 3});
  DocumentModules m;
  EXPECT_TRUE(m.fndisque.FileExists(file.Path()));
  EXPECT_FALSE(m.fndisque.FileExists(file.Path() + ".missing"));
  EXPECT_FALSE(std::filesystem::exists(file.Path() + ".missing"));
}

TEST(GetProgramPath, ReadsThePathBehindTheEnvironment) {
  platform::MachineSettings settings;
  settings.programPath = "C:\\LIVRES\\MARQELOT.EXE";
  DocumentModules m(settings);
  FixedString<65> path("old");
  m.document.GetProgramPath(path);
  EXPECT_EQ(path.View(), "C:\\LIVRES\\MARQELOT.EXE");
  FixedString<8> cut;
  m.document.GetProgramPath(cut);
  EXPECT_EQ(std::string(cut.data(), 8), "C:\\LIVRE");
}

TEST(GetProgramPath, DosBeforeThreeGivesNoPath) {
  platform::MachineSettings settings;
  settings.dosVersion = 210;
  settings.programPath = "C:\\MARQELOT.EXE";
  DocumentModules m(settings);
  FixedString<65> path("old");
  m.document.GetProgramPath(path);
  EXPECT_TRUE(path.Empty());
}

TEST(FatalError, CodeOneHundredOneShowsTheNameTried) {
  DocumentModules m;
  m.document.SetProgramFile("C:\\X.EXE");
  std::string row;
  platform::HeadlessSession session(m.machine, m.frontend,
                                    [&](platform::Machine&) { m.document.FatalError(101); });
  session.RunUntilWaiting();
  bool seen = false;
  for (int r = 1; r <= 25; ++r)
    seen = seen || m.RowText(r).find(" Fichier :C:\\X.EXE Non-Trouv\x82!!!") != std::string::npos;
  EXPECT_TRUE(seen);
  m.TypeAt(m.machine.Now() + platform::Milliseconds(200), 0x0D, 0x1C);
  session.RunUntilWaiting();
  ASSERT_TRUE(session.Finished());
  EXPECT_EQ(session.ExitCode(), 101);
}

// Code 100 is for a DOS older than 3.00, which cannot tell a program its own path; the screen asks
// for the file to bear a fixed name instead. Bytes 82h and 85h are e acute and a grave in the DOS
// code page. The code is also the exit code.
TEST(FatalError, CodeOneHundredNamesTheDosVersion) {
  DocumentModules m;
  platform::HeadlessSession session(m.machine, m.frontend,
                                    [&](platform::Machine&) { m.document.FatalError(100); });
  session.RunUntilWaiting();
  EXPECT_EQ(m.RowText(12).substr(23, 36), "Version de DOS inf\x82rieure \x85 la 3.00.");
  EXPECT_EQ(m.RowText(15).substr(23, 28), "le renommer en MARQELOT.EXE.");
  m.TypeAt(m.machine.Now() + platform::Milliseconds(200), 0x0D, 0x1C);
  session.RunUntilWaiting();
  ASSERT_TRUE(session.Finished());
  EXPECT_EQ(session.ExitCode(), 100);
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

TEST(GetProgramPath, OnTheHostGivesTheRunningExecutable) {
  platform::MachineSettings settings;
  settings.programPath = platform::HostExecutablePath();
  ASSERT_FALSE(settings.programPath.empty());
  EXPECT_TRUE(std::filesystem::equivalent(settings.programPath, "/proc/self/exe"));
  DocumentModules m(settings);
  FixedString<129> path;
  m.document.GetProgramPath(path);
  EXPECT_EQ(path.View(), settings.programPath.substr(0, 128));
  EXPECT_TRUE(m.fndisque.FileExists(path.View()));
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// Reads in binary, so that no byte is changed on the way. A file that cannot be opened gives an
// empty vector.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

// A book on a native executable: the document follows the ELF image's own end.
TEST(OpenDocument, AnElfBookOpensAndAStrippedOneEndsWith102) {
  std::vector<std::uint8_t> file = ReadAll(MARQELOT_IMAGE);
  book::Book b;
  b.chapters.push_back(MakeChapter("Sommaire", {"bonjour"}));
  const book::Bytes document = book::EncodeDocument(b, static_cast<std::uint32_t>(file.size()));
  file.insert(file.end(), document.begin(), document.end());
  TempFile book(file);
  {
    DocumentModules m;
    ASSERT_EQ(m.Open(book.Path()), -1);
    ASSERT_TRUE(m.Load("Sommaire"));
    EXPECT_EQ(m.Lines(), std::vector<std::string>{"bonjour"});
  }
  if (std::system(("strip " + book.Path() + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no strip on this machine";
  DocumentModules m;
  m.TypeAt(m.machine.Now() + platform::Milliseconds(100), 0x0D, 0x1C);
  EXPECT_EQ(m.Open(book.Path()), 102);
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// A book built by the writer on a native viewer keeps its document in the document section
// through every tool that strips a program the way packagers do, though they move the section:
// the viewer finds it through the section table and reads each chapter where its body moved
// to, and the writer's check finds the book whole.
TEST(OpenDocument, ABookInTheDocumentSectionSurvivesEveryStrip) {
  if (std::system("command -v strip >/dev/null && command -v objcopy >/dev/null") != 0)
    GTEST_SKIP() << "no strip or objcopy on this machine";
  book::Book b;
  b.chapters.push_back(MakeChapter("Sommaire", {"bonjour", "le sommaire"}));
  b.chapters.push_back(MakeChapter("Suite", {"la suite"}));
  book::Chapter alias = MakeChapter("Autre", {});
  alias.sharesBodyOf = "Suite";
  b.chapters.push_back(alias);
  std::vector<std::uint8_t> built = ReadAll(MARQELOT_IMAGE);
  ASSERT_EQ(book::PutDocumentSection(b, built), "");
  const auto sectionOffset = [](const std::vector<std::uint8_t>& bytes) {
    container::MemorySource source(bytes);
    return container::FindElfSection(source, container::kDocumentSectionName).offset;
  };
  const std::uint64_t builtAt = sectionOffset(built);
  const std::vector<std::string> tools = {
      "strip",
      "strip --strip-all",
      "strip --strip-unneeded",
      "objcopy --strip-debug",
      "strip --remove-section=.comment --remove-section=.note --strip-unneeded",
  };
  bool moved = false;
  for (const std::string& tool : tools) {
    TempFile book(built);
    ASSERT_EQ(std::system((tool + " " + book.Path()).c_str()), 0) << tool;
    const std::vector<std::uint8_t> stripped = ReadAll(book.Path());
    moved = moved || sectionOffset(stripped) != builtAt;
    EXPECT_TRUE(book::DecodeBook(stripped).problems.empty()) << tool;
    DocumentModules m;
    ASSERT_EQ(m.Open(book.Path()), -1) << tool;
    ASSERT_TRUE(m.Load("Sommaire")) << tool;
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"bonjour", "le sommaire"})) << tool;
    ASSERT_TRUE(m.Load("Autre")) << tool;
    EXPECT_EQ(m.Lines(), std::vector<std::string>{"la suite"}) << tool;
  }
  // Else the stored positions would not have been put to the test.
  EXPECT_TRUE(moved) << "no tool moved the document section";
}

// A book built again from a book (stripped or not) keeps one document section, the new one.
TEST(OpenDocument, ABookRebuiltFromABookHasOneDocumentSection) {
  book::Book first;
  first.chapters.push_back(MakeChapter("Sommaire", {"premier"}));
  std::vector<std::uint8_t> image = ReadAll(MARQELOT_IMAGE);
  ASSERT_EQ(book::PutDocumentSection(first, image), "");
  const std::size_t once = image.size();
  book::Book second;
  second.chapters.push_back(MakeChapter("Sommaire", {"second"}));
  ASSERT_EQ(book::PutDocumentSection(second, image), "");
  EXPECT_EQ(image.size(), once);  // the same length of document, nothing left behind
  TempFile book(image);
  DocumentModules m;
  ASSERT_EQ(m.Open(book.Path()), -1);
  ASSERT_TRUE(m.Load("Sommaire"));
  EXPECT_EQ(m.Lines(), std::vector<std::string>{"second"});
}

}  // namespace
}  // namespace viewer::testing
