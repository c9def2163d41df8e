// What marqelot-book export writes: the sample's text against its golden file, book bytes
// never taken for markup, links that lead nowhere, the same output whatever the book's
// program part holds, and the site folder written whole or not at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "sample_book.h"
#include "tests/support/build_book.h"
#include "tools/book/export_command.h"
#include "tools/book/export_site.h"

namespace {

namespace fs = std::filesystem;

// The running test's name, fit for a folder name.
std::string TestName() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteBytes(const fs::path& path, const book::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Every file under `dir`, by its relative name, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(dir))
    if (item.is_regular_file()) files[fs::relative(item.path(), dir).string()] = ReadText(item);
  return files;
}

class ExportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("marqelot-export-files-" + std::to_string(::getpid()) + "-" + TestName());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // A book of `source` behind a small DOS image, written at dir/name.
  fs::path Book(std::string_view source, const std::string& name = "BOOK.EXE") {
    const book::ParseResult parsed = book::ParseSource({{"test.book", std::string(source)}});
    EXPECT_TRUE(parsed.Ok());
    const fs::path path = dir_ / name;
    WriteBytes(path, marqelot_test::BookFile(parsed.book));
    return path;
  }
  fs::path dir_;
};

constexpr std::string_view kSmallBook =
    "@book\n"
    "link-chars: 0x11 0x10\n"
    "@chapter Introduction\n"
    "\xE2\x89\xA1TIT <Titre> & \"fin\"\n"
    "|Voir \\(Nulle part\\) et \\(le script\\|S\\).\n"
    "|<script>alert(1)</script> & \"x\"\n"
    "@chapter S\n"
    "type: E\n"
    "|ECRIT 1 1 <b>gras</b>\n"
    "@chapter Sommaire\n"
    "|s\n";

TEST_F(ExportFiles, TheSampleAsTextEqualsItsGoldenFile) {
  const book::Bytes file = marqelot_test::BookFile(marqelot_test::SampleBook());
  const book::ExportBook sample(book::DecodeBook(file));
  const std::string text = book::ExportText(sample);
  const fs::path golden = fs::path(MARQELOT_GOLDEN_DIR) / "livre.txt";
  if (std::getenv("MARQELOT_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << text;
  }
  EXPECT_EQ(text, ReadText(golden));
}

// The book's bytes are text on the page, never markup: its title, its lines and a scripted
// chapter's lines come out escaped; a link to no chapter is plain text with a warning.
TEST_F(ExportFiles, BookTextIsNeverMarkupAndALinkToNoChapterIsText) {
  const fs::path path = Book(kSmallBook);
  const fs::path site = dir_ / "site";
  testing::internal::CaptureStderr();
  const int status = book::RunExport(
      {path.string(), "--html", site.string(), "--text", (dir_ / "book.txt").string()});
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << errors;
  EXPECT_NE(errors.find("warning: chapter Introduction: the link to \"Nulle part\" leads to no "
                        "chapter"),
            std::string::npos)
      << errors;
  const std::string page = ReadText(site / "c-Introduction.html");
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("<title>&lt;Titre&gt; &amp; &quot;fin&quot;</title>"), std::string::npos);
  EXPECT_EQ(page.find("href=\"c-Nulle"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"c-S.html\""), std::string::npos);
  const std::string script = ReadText(site / "c-S.html");
  EXPECT_NE(script.find("page script"), std::string::npos);
  EXPECT_NE(script.find("ECRIT 1 1 &lt;b&gt;gras&lt;/b&gt;"), std::string::npos);
  // Text for reading: a plain file, not a program.
  EXPECT_EQ(fs::status(dir_ / "book.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
  const std::string text = ReadText(dir_ / "book.txt");
  EXPECT_NE(text.find("Voir Nulle part [\xE2\x86\x92 Nulle part ?] et le script [\xE2\x86\x92 S]."),
            std::string::npos)
      << text;
}

// The command line: misuse is exit status 2 with what was wrong; a book that cannot be read or
// a folder that is not the export's is 1; and nothing is written in either case.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;  // BOOK stands for a sound book, DIR for the test's folder
  int status;
  const char* message;
};
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}
class ExportCommand : public ExportFiles, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ExportCommand, SaysWhatIsWrong) {
  const fs::path book = Book(kSmallBook);
  fs::create_directory(dir_ / "mine");
  std::ofstream(dir_ / "mine" / "notes.txt") << "keep";
  std::vector<std::string> args;
  for (std::string a : GetParam().args) {
    if (const std::size_t at = a.find("BOOK"); at != std::string::npos)
      a.replace(at, 4, book.string());
    if (const std::size_t at = a.find("DIR"); at != std::string::npos)
      a.replace(at, 3, dir_.string());
    args.push_back(a);
  }
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int status = book::RunExport(args);
  testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, GetParam().status);
  EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
  std::set<std::string> left;
  for (const auto& item : fs::directory_iterator(dir_)) left.insert(item.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"BOOK.EXE", "mine"}));
  EXPECT_EQ(ReadText(dir_ / "mine" / "notes.txt"), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ExportCommand,
    ::testing::Values(
        CommandCase{"NoBook", {"--text", "DIR/t.txt"}, 2, "no book given"},
        CommandCase{"NothingToWrite", {"BOOK"}, 2, "nothing to write"},
        CommandCase{"NoValue", {"BOOK", "--html"}, 2, "--html needs a value"},
        CommandCase{"EmptyValue", {"BOOK", "--epub="}, 2, "--epub needs a value"},
        CommandCase{"UnknownOption", {"BOOK", "--pdf", "DIR/b.pdf"}, 2, "unknown option --pdf"},
        CommandCase{"TwoBooks", {"BOOK", "BOOK", "--text", "DIR/t.txt"}, 2, "one book only"},
        CommandCase{"BadLanguage",
                    {"BOOK", "--lang=fr;x", "--text", "DIR/t.txt"},
                    2,
                    "--lang takes a language tag"},
        CommandCase{"NoSuchBook", {"DIR/none", "--text", "DIR/t.txt"}, 1, "cannot read"},
        CommandCase{"NotTheExportsFolder",
                    {"BOOK", "--html", "DIR/mine"},
                    1,
                    "is a folder that no export made"}),
    [](const auto& info) { return std::string(info.param.name); });

// Chapter names as page names: every byte but letters, digits and '-' spelt out, and names
// that differ only in case kept apart for file systems that ignore it.
TEST_F(ExportFiles, EveryChapterHasItsOwnPageName) {
  const fs::path path = Book(
      "@chapter Sommaire\n|\\(a\\) \\(A\\) \\(Aide/Help\\) \\(?\\) \\(.x\\) \\(a-2\\)\n"
      "@chapter a\n|1\n@chapter A\n|2\n@chapter Aide/Help\n|3\n@chapter ?\n|4\n"
      "@chapter .x\n|5\n@chapter a-2\n|6\n");
  ASSERT_EQ(book::RunExport({path.string(), "--html", (dir_ / "site").string()}), 0);
  std::set<std::string> folded;
  for (const auto& [name, bytes] : Tree(dir_ / "site")) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(folded.insert(lower).second) << name;
  }
  const std::string index = ReadText(dir_ / "site/index.html");
  // "A" sorts before "a" in the index, so "a" is the later one; "a-2" comes after both.
  for (const char* page : {"c-A.html", "c-a-2.html", "c-Aide_2FHelp.html", "c-_3F.html",
                           "c-_2Ex.html", "c-a-2-2.html"}) {
    EXPECT_NE(index.find(std::string("href=\"") + page + "\""), std::string::npos) << page;
    EXPECT_TRUE(fs::exists(dir_ / "site" / page)) << page;
  }
}

// The pages' language: told from the texts' commonest words, or as --lang gives it; the
// EPUB's package carries the same.
struct LanguageCase {
  const char* name;
  const char* text;
  const char* option;  // --lang's value, or empty
  const char* lang;
};
void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << c.name;
}
class PageLanguage : public ExportFiles, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(PageLanguage, IsTheTextsOrTheOneGiven) {
  const fs::path path =
      Book(std::string("@chapter Sommaire\n|") + GetParam().text + "\n@chapter Note\n|x\n");
  std::vector<std::string> args = {path.string(), "--html", (dir_ / "site").string()};
  if (*GetParam().option != '\0') args.insert(args.end(), {"--lang", GetParam().option});
  ASSERT_EQ(book::RunExport(args), 0);
  const std::string want = std::string("<html lang=\"") + GetParam().lang + "\">";
  EXPECT_NE(ReadText(dir_ / "site/index.html").find(want), std::string::npos);
  EXPECT_NE(ReadText(dir_ / "site/c-Note.html").find(want), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PageLanguage,
    ::testing::Values(
        LanguageCase{"French", "Le livre est dans la maison et les pages sont pour vous.", "",
                     "fr"},
        LanguageCase{"English", "The book is on the shelf and this is for the reader.", "", "en"},
        LanguageCase{"NeitherIsFrench", "12345", "", "fr"},
        LanguageCase{"Given", "The book is on the shelf.", "de", "de"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the document is read: a book whose program part is random bytes behind an MZ header,
// and the sample built on the real viewer, give the same site and the same text.
TEST_F(ExportFiles, AnyProgramPartExportsLikeTheViewersBook) {
  const fs::path real = dir_ / "livre";
  ASSERT_TRUE(marqelot_test::BuildBook(marqelot_test::BuildBookCommand(
      MARQELOT_BOOK_TOOL, MARQELOT_SAMPLE_DIR, real.string(), MARQELOT_VIEWER)));
  std::mt19937 random(25);
  book::Bytes image = marqelot_test::MzImage(4096 + 77);
  for (std::size_t i = 28; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(random());
  const book::Bytes document =
      book::EncodeDocument(marqelot_test::SampleBook(), static_cast<std::uint32_t>(image.size()));
  image.insert(image.end(), document.begin(), document.end());
  const fs::path dos = dir_ / "LIVRE.EXE";
  WriteBytes(dos, image);
  for (const fs::path& b : {real, dos})
    ASSERT_EQ(
        book::RunExport({b.string(), "--html", (dir_ / ("site-" + b.filename().string())).string(),
                         "--text", (dir_ / (b.filename().string() + ".txt")).string()}),
        0);
  EXPECT_EQ(Tree(dir_ / "site-livre"), Tree(dir_ / "site-LIVRE.EXE"));
  EXPECT_EQ(ReadText(dir_ / "livre.txt"), ReadText(dir_ / "LIVRE.EXE.txt"));
}

// A damaged document is refused with the writer's message, and nothing is written: no site,
// no EPUB, no text, and an earlier export stays as it was.
struct Damage {
  const char* name;
  std::size_t cut;      // bytes cut off the end
  std::ptrdiff_t flip;  // a byte changed, counted from the document's start; -1: none
  const char* message;
};
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}
class DamagedBook : public ExportFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedBook, IsRefusedAndNothingIsWritten) {
  const book::ParseResult parsed = book::ParseSource({{"test.book", std::string(kSmallBook)}});
  book::Bytes file = marqelot_test::BookFile(parsed.book);
  file.resize(file.size() - GetParam().cut);
  if (GetParam().flip >= 0) file[512 + static_cast<std::size_t>(GetParam().flip)] ^= 0x20;
  const fs::path path = dir_ / "BAD.EXE";
  WriteBytes(path, file);
  const fs::path site = dir_ / "site";
  ASSERT_EQ(book::RunExport({Book(kSmallBook).string(), "--html", site.string()}), 0);
  const auto before = Tree(site);
  testing::internal::CaptureStderr();
  const int status =
      book::RunExport({path.string(), "--html", site.string(), "--epub", (dir_ / "b.epub").string(),
                       "--text", (dir_ / "b.txt").string()});
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
  EXPECT_NE(errors.find("a damaged book is not exported; nothing was written"), std::string::npos);
  EXPECT_EQ(Tree(site), before);
  EXPECT_FALSE(fs::exists(dir_ / "b.epub"));
  EXPECT_FALSE(fs::exists(dir_ / "b.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Books, DamagedBook,
    ::testing::Values(Damage{"CutInTheLastBody", 3, -1, "the body's last line has no terminator"},
                      Damage{"SignatureChanged", 0, 2, "the signature does not match"},
                      Damage{"IndexOutOfOrder", 0, 59, "not in ascending order"}),
    [](const auto& info) { return std::string(info.param.name); });

// The site folder: made new, or put in place of an earlier export or an empty folder in one
// exchange; any other folder or file is left alone, and no temporary folder stays behind.
TEST_F(ExportFiles, TheSiteFolderReplacesOnlyAnEarlierExport) {
  const std::vector<book::ExportFile> first = {{"index.html", "one"}, {"sub/a.css", "a"}};
  const std::vector<book::ExportFile> second = {{"index.html", "two"}};
  const fs::path site = dir_ / "site";
  ASSERT_EQ(book::WriteFolderAtomically(site.string(), first), "");
  EXPECT_EQ(ReadText(site / "sub/a.css"), "a");
  EXPECT_TRUE(fs::exists(site / book::kExportMarker));
  ASSERT_EQ(book::WriteFolderAtomically(site.string(), second), "");
  EXPECT_EQ(ReadText(site / "index.html"), "two");
  EXPECT_FALSE(fs::exists(site / "sub"));

  const fs::path empty = dir_ / "empty";
  fs::create_directory(empty);
  EXPECT_EQ(book::WriteFolderAtomically(empty.string(), second), "");
  EXPECT_EQ(ReadText(empty / "index.html"), "two");

  const fs::path mine = dir_ / "mine";
  fs::create_directory(mine);
  std::ofstream(mine / "notes.txt") << "keep";
  EXPECT_NE(book::WriteFolderAtomically(mine.string(), second).find("no export made"),
            std::string::npos);
  EXPECT_EQ(ReadText(mine / "notes.txt"), "keep");
  EXPECT_FALSE(fs::exists(mine / "index.html"));

  const fs::path file = dir_ / "file";
  std::ofstream(file) << "keep";
  EXPECT_NE(book::WriteFolderAtomically(file.string(), second).find("is not a folder"),
            std::string::npos);
  EXPECT_EQ(ReadText(file), "keep");

  std::set<std::string> left;
  for (const auto& item : fs::directory_iterator(dir_)) left.insert(item.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"site", "empty", "mine", "file"}));
}

}  // namespace
