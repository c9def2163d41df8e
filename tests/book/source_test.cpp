#include "tools/book/source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/param_names.h"
#include "tools/book/book.h"

namespace book {
namespace {
namespace container = viewer::container;

// Binary mode keeps the line ends and high bytes as they are on disk. A file that cannot be opened
// gives an empty string, so a wrong path shows up as a failed expectation in the caller.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Serves both as the path to read and as the file name given to the parser, so a diagnostic points
// at the real fixture.
const std::string kFixture =
    std::string(MARQELOT_SOURCE_DIR) + "/tests/book/fixtures/every_markup.book";

// The fixed name t.book is what the expected messages start with; changing it breaks them.
ParseResult Parse(const std::string& text) {
  return ParseSource({{"t.book", text}});
}

// For the books of these tests, which are about something else than the chapter the viewer
// starts on: a book without Sommaire builds only when its source says it has none.
const std::string kNoContents = "@book\ncontents: none\n";

std::vector<std::string> Messages(const ParseResult& r) {
  std::vector<std::string> out;
  for (const Diagnostic& d : r.diagnostics) out.push_back(d.ToString());
  return out;
}

TEST(Source, EveryMarkupGivesItsBytes) {
  const ParseResult r = ParseSource({{kFixture, ReadText(kFixture)}});
  ASSERT_TRUE(r.Ok()) << ::testing::PrintToString(Messages(r));
  const Chapter& intro = r.book.chapters.at(0);
  EXPECT_EQ(container::TrimmedName(intro.entry.name), "Introduction");
  const std::vector<std::string>& l = intro.lines;
  EXPECT_EQ(l.at(0), "\xF0TIT Bienvenue dans le livre");
  EXPECT_EQ(l.at(1),
            "\xF0"
            "AUT \x90quipe du livre");
  EXPECT_EQ(l.at(9), std::string("\x0D\x4FRouge\x0D\x1E puis normal, \x0D\x00"
                                 "attribut nul\x0D\x1E.",
                                 40));
  EXPECT_EQ(l.at(10), "\tTabulation, puis une suite : \xFF\x0A- et \xFF\x03\xDB.");
  EXPECT_EQ(l.at(11),
            "Un lien simple \x11Sommaire\x10, un lien cach\x82 \x11voir la note\xF0Remarque\x10, "
            "un alias \x11Index\x10.");
  EXPECT_EQ(l.at(12), "Octets bruts : \x01\x02\x7F et une barre oblique inverse \\.");
  EXPECT_EQ(l.at(13), "");
  EXPECT_EQ(l.at(14),
            "\xF0"
            "a");  // too short for a tag: a text line
  const Chapter& note = r.book.chapters.at(2);
  EXPECT_EQ(note.entry.type, 'N');
  EXPECT_EQ(note.entry.frameTop, 8);
  EXPECT_EQ(note.entry.frameRight, 60);
  EXPECT_EQ(note.entry.shadow, 1);
  EXPECT_EQ(note.entry.textAttribute, 0x1E);  // from @book
  EXPECT_EQ(r.book.chapters.at(4).sharesBodyOf, "Sommaire");
}

// Stricter than ok(), which warnings leave true: here even a warning fails the test.
TEST(Source, TheDocumentedBookOfTheViewersNamesBuildsWithoutAMessage) {
  const std::string path =
      std::string(MARQELOT_SOURCE_DIR) + "/tests/book/fixtures/viewer_names.book";
  const std::string text = ReadText(path);
  const ParseResult r = ParseSource({{path, text}});
  EXPECT_TRUE(r.diagnostics.empty()) << ::testing::PrintToString(Messages(r));
  std::vector<std::string> names;
  for (const Chapter& c : r.book.chapters) names.push_back(container::TrimmedName(c.entry.name));
  EXPECT_EQ(names, (std::vector<std::string>{"Introduction", "Sommaire", "Aide/Help", "Glossaire",
                                             "F2", "G", "Remarque", "Fond001"}));
  // The guide shows this file as it stands.
  const std::string guide = ReadText(std::string(MARQELOT_SOURCE_DIR) + "/docs/book-source.md");
  // The fixture must end with a line feed, since the closing fence has to start a line. A change
  // to the fixture needs the same change in the guide.
  EXPECT_NE(guide.find("```\n" + text + "```\n"), std::string::npos);
}

TEST(Source, DumpThenBuildGivesTheSameBytes) {
  const ParseResult first = ParseSource({{kFixture, ReadText(kFixture)}});
  ASSERT_TRUE(first.Ok());
  const Bytes image(300, 0);
  Bytes book = image;
  const Bytes doc = EncodeDocument(first.book, 300);
  book.insert(book.end(), doc.begin(), doc.end());
  // An image that is neither MZ nor ELF puts the document at 0 (P = L = 0): use an MZ one.
  book[0] = 'M';
  book[1] = 'Z';
  book[2] = 300 & 0xFF;
  book[3] = 300 >> 8;
  book[4] = 1;
  const Decoded decoded = DecodeBook(book);
  ASSERT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);
  const std::string dumped = FormatSource(decoded.book);
  const ParseResult again = Parse(dumped);
  ASSERT_TRUE(again.Ok()) << ::testing::PrintToString(Messages(again)) << dumped;
  Bytes rebuilt(book.begin(), book.begin() + 300);
  const Bytes doc2 = EncodeDocument(again.book, 300);
  rebuilt.insert(rebuilt.end(), doc2.begin(), doc2.end());
  EXPECT_EQ(rebuilt, book);
  EXPECT_EQ(FormatSource(DecodeBook(rebuilt).book), dumped);
}

TEST(Source, TheIndexIsSortedByBlankPaddedBytes) {
  const ParseResult r =
      Parse(kNoContents +
            "@chapter b\ntype: T\n|x\n@chapter B\ntype: T\n|x\n"
            "@chapter Ba\ntype: T\n|x\n@chapter \xc3\xa9t\xc3\xa9\ntype: T\n|x\n");
  ASSERT_TRUE(r.Ok()) << ::testing::PrintToString(Messages(r));
  Bytes file = {'M', 'Z', 16, 0, 1, 0};
  file.resize(16);
  const Bytes doc = EncodeDocument(r.book, 16);
  file.insert(file.end(), doc.begin(), doc.end());
  const Decoded d = DecodeBook(file);
  std::vector<std::string> names;
  for (const auto& e : d.index) names.push_back(container::TrimmedName(e.name));
  EXPECT_EQ(names, (std::vector<std::string>{"B", "Ba", "b", "\x82t\x82"}));
}

// The message is a prefix of the expected diagnostic, so a row may stop before wording it does not
// care about.
struct ErrorCase {
  std::string source;
  std::string message;  // file:line:column: error: ...
};
class SourceErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SourceErrors, StopWithThePlace) {
  const ParseResult r = Parse(GetParam().source);
  EXPECT_FALSE(r.Ok());
  const std::vector<std::string> messages = Messages(r);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().substr(0, GetParam().message.size()), GetParam().message)
      << ::testing::PrintToString(messages);
}

const std::string kStart = "@chapter A\ntype: T\n";
// Columns count from 1 and include the leading bar. The length limit is 219 stored bytes, and the
// error points at what makes byte 220: with 220 plain characters that is column 221. In the row
// with a run, 200 bytes, 3 for the run with its z, and 17 more z make 220, and the last z stands
// at column 225 because the escape is six characters long in the source.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceErrors,
    ::testing::Values(
        ErrorCase{kStart + "|ab\xe2\x80\x94"
                           "c\n",
                  "t.book:3:4: error: character not in code page 437"},
        ErrorCase{"@chapter 123456789012345678901\ntype: T\n|x\n",
                  "t.book:1:10: error: name longer than 20 bytes"},
        ErrorCase{kStart + "|x\n@chapter A  \ntype: T\n|y\n",
                  "t.book:4:10: error: chapter name repeated"},
        ErrorCase{kStart + "|" + std::string(219, 'x') + "\n|" + std::string(220, 'y') + "\n",
                  "t.book:4:221: error: line of 220 bytes"},
        ErrorCase{kStart + "|" + std::string(200, 'x') + "\\r{30}" + std::string(18, 'z') + "\n",
                  "t.book:3:225: error: line of 220 bytes"},
        ErrorCase{kStart + "frame: 2 1 24 82\n|x\n", "t.book:3:15: error: frame: \"82\""},
        ErrorCase{kStart + "frame-style: 9\n", "t.book:3:14: error: frame-style"},
        ErrorCase{kStart + "colours: 0x1F 0x100 0x1E\n", "t.book:3:15: error: colours"},
        ErrorCase{kStart + "link-chars: 0x11\n", "t.book:3:12: error: link-chars takes 2"},
        ErrorCase{"@chapter A\ntype: X\n", "t.book:2:6: error: type must be"},
        ErrorCase{kStart + "colour: 1\n", "t.book:3:1: error: unknown field"},
        ErrorCase{kStart + "|a\\x{00}b\n", "t.book:3:3: error: a 00h byte would end the line"},
        ErrorCase{kStart + "|ab\\x{0D}\n", "t.book:3:4: error: a line cannot end with"},
        ErrorCase{kStart + "|a\\q\n", "t.book:3:3: error: unknown escape"},
        ErrorCase{kStart + "|a\\a{1G}\n", "t.book:3:3: error: \\a{..}"},
        ErrorCase{kStart + "|a\\r{0}b\n", "t.book:3:3: error: \\r{..}"},
        ErrorCase{kStart + "|a\\r{3}\n", "t.book:3:3: error: \\r{..} needs the character"},
        ErrorCase{kStart + "|\xe2\x89\xa1TIT x\n", "t.book:3:2: error: a text line that starts"},
        ErrorCase{kStart + "|\\x{FE}x\n", "t.book:3:2: error: a text line that starts with FEh"},
        ErrorCase{kStart + "\xe2\x89\xa1TI\n", "t.book:3:1: error: a header tag is"},
        ErrorCase{"|x\n", "t.book:1:1: error: a stored line outside a chapter"},
        ErrorCase{kStart + "shares: Nobody\n", "t.book:3:9: error: shares names no earlier"},
        ErrorCase{kStart + "|x\n@chapter B\nshares: A\xe2\x80\x94\n",
                  "t.book:5:10: error: character not in code page 437"},
        ErrorCase{kStart + "bonjour\n", "t.book:3:1: error: not a line of a book source"},
        ErrorCase{kStart + "|\xff\n", "t.book:3:2: error: not UTF-8"}),
    [](const auto& info) {
      // Takes the text after "error: " for the test name, so the first row gives "character not in
      // code page 437". The index goes along because some rows share their text, such as the two
      // about 220 bytes, and test names must be unique.
      const auto& c = info.param;
      return marqelot_test::RowName(
          info.index, c.message.substr(c.message.find(": ", c.message.find("error")) + 2));
    });

TEST(Source, AnOverLongLineIsCountedWholeAndTheLinesAfterItAreStillRead) {
  // Past the limit the markup goes on only to count the bytes and to check the characters:
  // the count, the column of the first byte too many (in characters from 1), a character
  // that cannot be stored after it, and the next line's error all come out as for a short
  // line.
  constexpr std::size_t kLong = std::size_t{1} << 20;
  const std::string eAcute = "\xc3\xa9";  // one byte in code page 437, two in UTF-8
  std::string manyEAcutes;
  for (std::size_t i = 0; i < kLong; ++i) manyEAcutes += eAcute;
  struct Case {
    const char* what;
    std::string line;
    std::string message;  // about line 3
  };
  const Case cases[] = {
      {"just over", "|" + std::string(220, 'y'),
       "3:221: error: line of 220 bytes: at most 219 fit"},
      {"a mebibyte of text", "|" + std::string(kLong, 'y'),
       "3:221: error: line of 1048576 bytes: at most 219 fit"},
      {"a mebibyte of a tag", "=TIT " + std::string(kLong, 'y'),
       "3:220: error: line of 1048581 bytes: at most 219 fit"},
      {"characters of two UTF-8 bytes", "|" + manyEAcutes,
       "3:221: error: line of 1048576 bytes: at most 219 fit"},
      {"an escape in braces first", "|\\x{41 42}" + std::string(kLong, 'c'),
       "3:228: error: line of 1048578 bytes: at most 219 fit"},
      {"a character past the limit that has no byte",
       "|" + std::string(kLong, 'y') + "\xe2\x80\x94",
       "3:1048578: error: character not in code page 437"},
      {"a lone backslash past the limit", "|" + std::string(kLong, 'y') + "\\",
       "3:1048578: error: a lone \\ at the end of the line"},
  };
  for (const Case& c : cases) {
    const ParseResult r = Parse(kStart + c.line + "\nbonjour\n|fin\n");
    const std::vector<std::string> messages = Messages(r);
    ASSERT_EQ(messages.size(), 2u) << c.what << ": " << ::testing::PrintToString(messages);
    EXPECT_EQ(messages[0].substr(0, 7 + c.message.size()), "t.book:" + c.message) << c.what;
    EXPECT_EQ(messages[1].substr(0, 47), "t.book:4:1: error: not a line of a book source:")
        << c.what;
    EXPECT_EQ(r.book.chapters.at(0).lines, std::vector<std::string>{"fin"}) << c.what;
  }
}

TEST(Source, WarnsAboutNamesThatNameNoChapter) {
  const ParseResult r = Parse(
      "@chapter A\ntype: T\nbackground: 3\n\xe2\x89\xa1SVT Nulle\n\xe2\x89\xa1"
      "AL1 X==Ailleurs\n"
      "\xe2\x89\xa1"
      "AL2 Y==A\n|\\(A\\) \\(Perdu\\) \\(voir\\|Cache\\) \\(Y\\)\n"
      "@chapter Tags\ntype: T\n\xe2\x89\xa1TIT seul\n@chapter Sommaire\n|x\n");
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(Messages(r), (std::vector<std::string>{
                             "t.book:4:1: warning: \xe2\x89\xa1SVT names no chapter: Nulle",
                             "t.book:5:1: warning: alias target names no chapter: Ailleurs",
                             "t.book:1:1: warning: background chapter Fond003 does not exist",
                             "t.book:7:8: warning: link names no chapter: Perdu",
                             "t.book:7:18: warning: link names no chapter: Cache",
                             "t.book:8:1: warning: chapter without text lines: the viewer reads "
                             "on past its end line into what follows"}));
}

TEST(Source, LinkWarningsReadTheLinkAsTheViewerShowsIt) {
  // Runs and colour escapes act inside a link, an empty link leads nowhere, and a tag line
  // is never shown, so none of these name a missing chapter; only Perdu does.
  const ParseResult r = Parse(
      "@chapter A\ntype: T\n|x\n@chapter AA\ntype: T\n|x\n@chapter AAA\ntype: T\n|x\n"
      "@chapter " +
      std::string(20, 'A') +
      "\ntype: T\n|x\n"
      "@chapter L\ntype: T\n"
      "\xe2\x89\xa1TIT voir \\(Titre\\)\n"
      "|\\(\\r{3}A\\) \\(\\x{0D 0D}xA\\) \\(\\) \\(vu\\|\\r{2}A\\) "
      "\\(\\r{25}A\\) \\(Perdu\\)\n@chapter Sommaire\n|x\n");
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(Messages(r),
            (std::vector<std::string>{"t.book:16:61: warning: link names no chapter: Perdu"}));
}

TEST(Source, TagReferencesAreReadWithRunsAndTheChaptersAliases) {
  // The viewer expands runs in tag lines and looks the previous, next and note names up
  // through the chapter's aliases, whichever line defines them; only Perdu is missing.
  const ParseResult r = Parse(
      "@chapter A\ntype: T\n"
      "\xe2\x89\xa1SVT X\n"
      "\xe2\x89\xa1PDT \\r{2}B\n"
      "\xe2\x89\xa1NOT Perdu\n"
      "\xe2\x89\xa1"
      "AL1 X==B\n|\\(X\\)\n"
      "@chapter B\ntype: T\n|x\n@chapter BB\ntype: T\n|x\n@chapter Sommaire\n|x\n");
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(
      Messages(r),
      (std::vector<std::string>{"t.book:5:1: warning: \xe2\x89\xa1NOT names no chapter: Perdu"}));
}

TEST(Source, SharesTakesTheNameAsAChapterLineDoes) {
  // One blank separates the field from the name, as after @chapter: a name that starts with
  // a blank can be shared, and its dump builds again.
  const ParseResult r = Parse(kNoContents + "@chapter  X\ntype: T\n|x\n@chapter Y\nshares:  X\n");
  ASSERT_TRUE(r.Ok()) << ::testing::PrintToString(Messages(r));
  EXPECT_EQ(r.book.chapters.at(1).sharesBodyOf, " X");
  const std::string dumped = FormatSource(r.book);
  EXPECT_TRUE(Parse(dumped).Ok()) << dumped;
}

TEST(Source, AByteOrderMarkAtTheStartIsNoPartOfTheText) {
  const ParseResult r = Parse("\xEF\xBB\xBF" + kNoContents + "@chapter A\ntype: T\n|x\n");
  ASSERT_TRUE(r.Ok()) << ::testing::PrintToString(Messages(r));
  EXPECT_EQ(r.book.chapters.at(0).lines.at(0), "x");
  // Elsewhere it is an ordinary character, which code page 437 cannot hold.
  EXPECT_FALSE(Parse("@chapter A\ntype: T\n|\xEF\xBB\xBFx\n").Ok());
}

TEST(Source, AttributeZeroDIsStoredAsTheViewerReadsIt) {
  // The viewer reads 0Dh 0Dh 0Dh as attribute 0Dh, and 0Dh 0Dh y as attribute 00h that
  // swallows y: \a{0D} must give the first, and a dump must keep the second as it is.
  const ParseResult r = Parse(kNoContents + "@chapter A\ntype: T\n|\\a{0D}x\n");
  ASSERT_TRUE(r.Ok()) << ::testing::PrintToString(Messages(r));
  EXPECT_EQ(r.book.chapters.at(0).lines.at(0), "\x0D\x0D\x0Dx");
  Book b = r.book;
  // A run cut short at the line's end, as older books may hold, dumps as raw bytes.
  b.chapters[0].lines = {"\x0D\x0D\x0Dx", "\x0D\x0Dyz",
                         "a\x0D\x0D\x0D\x0D\x0D"
                         "b",
                         "z\xFF\x03"};
  const ParseResult again = Parse(FormatSource(b));
  ASSERT_TRUE(again.Ok()) << FormatSource(b);
  EXPECT_EQ(again.book.chapters.at(0).lines, b.chapters[0].lines) << FormatSource(b);
}

// The fixtures' documents for an image of 512 bytes, byte for byte as recorded in
// fixtures/NAME.document: the index order, the body positions (shared bodies included), the
// scrambled lines and their end lines.
TEST(Source, TheFixturesEncodeToTheirRecordedDocuments) {
  const std::string fixtures = std::string(MARQELOT_SOURCE_DIR) + "/tests/book/fixtures/";
  for (const std::string name : {"every_markup", "viewer_names"}) {
    const std::string path = fixtures + name + ".book";
    const ParseResult r = ParseSource({{path, ReadText(path)}});
    ASSERT_TRUE(r.Ok()) << ::testing::PrintToString(Messages(r));
    const Bytes document = EncodeDocument(r.book, 512);
    const std::string recorded = ReadText(fixtures + name + ".document");
    ASSERT_FALSE(recorded.empty()) << name;
    EXPECT_TRUE(std::string(document.begin(), document.end()) == recorded) << name;
  }
}

TEST(Source, AFolderOfFilesIsOneBookWithSharedDefaults) {
  const ParseResult r = ParseSource({{"a.book", "@book\ncolours: 0x11 0x22 0x33\ncontents: none\n"},
                                     {"b.book", "@chapter B\ntype: N\n|b\n"}});
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.book.chapters.at(0).entry.textAttribute, 0x33);
  EXPECT_EQ(r.book.chapters.at(0).entry.type, 'N');
}

}  // namespace
}  // namespace book
