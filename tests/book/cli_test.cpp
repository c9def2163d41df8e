// marqelot-book as an author runs it: build, list, dump, verify on real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "format/container.h"
#include "tests/book/tool_run.h"
#include "tools/book/book.h"

namespace {

namespace fs = std::filesystem;
namespace container = viewer::container;

using book_test::Read;
using book_test::ToolRun;
using book_test::Write;
constexpr auto kCapture = book_test::RunShell;

ToolRun Tool(const std::string& arguments) {
  return kCapture(std::string(MARQELOT_BOOK_TOOL) + " " + arguments + " 2>&1");
}

// A command line for bash (for its process substitution), run from a script file.
ToolRun Bash(const fs::path& script, const std::string& command) {
  std::ofstream(script, std::ios::trunc) << command << "\n";
  return kCapture("bash " + script.string() + " 2>&1");
}

// Gives each test a folder of its own that holds a.exe, the book built from the fixture source
// with the small viewer. Tests compare other builds with it byte for byte, or damage copies of it.
class BookTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time, in one process or
    // several, out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("marqelot-book-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // Any ELF program stands for the viewer: a tiny one of our own.
    viewer_ = MARQELOT_IMAGE;
    const ToolRun built =
        Tool("build " + fixture_ + " -o " + Path("a.exe") + " --viewer " + viewer_);
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a.exe;
    // TearDown still removes the folder.
    ASSERT_EQ(built.status, 0) << built.out;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string viewer_;
  std::string fixture_ =
      std::string(MARQELOT_SOURCE_DIR) + "/tests/book/fixtures/every_markup.book";
};

// Output that cannot be written is a failure, whatever the command found: /dev/full takes
// nothing, as a full disk.
TEST_F(BookTool, OutputThatCannotBeWrittenFailsTheCommand) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::string& command : {"dump " + Path("a.exe"), "list " + Path("a.exe"),
                                     std::string("--help"), std::string("--version")}) {
    // Standard error to the pipe, standard output to /dev/full.
    const ToolRun run =
        kCapture(std::string(MARQELOT_BOOK_TOOL) + " " + command + " 2>&1 >/dev/full");
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.out.find("marqelot-book: cannot write the output: "), std::string::npos)
        << command << ": " << run.out;
  }
}

// A message that cannot reach standard error fails a command that would have succeeded: a
// build whose only warning is lost says 1, not 0.
TEST_F(BookTool, AMessageThatCannotBeWrittenFailsTheCommand) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  {
    std::ofstream source(Path("warns.book"));
    source << "@chapter Sommaire\n=XYZ unknown tag\n|Bonjour\n";
  }
  const std::string build = std::string(MARQELOT_BOOK_TOOL) + " build " + Path("warns.book") +
                            " -o " + Path("warns.exe") + " --viewer " + viewer_;
  ASSERT_EQ(kCapture(build + " 2>&1").status, 0);
  EXPECT_EQ(kCapture(build + " 2>/dev/full").status, 1);
}

// On a native viewer the document goes in the document section, behind the image's own bytes,
// which stay as they were but for the header's pointer to the section table.
TEST_F(BookTool, BuildPutsTheDocumentInTheViewersSection) {
  const std::string viewer = Read(viewer_);
  const std::string book = Read(Path("a.exe"));
  container::MemorySource source(
      std::span(reinterpret_cast<const std::uint8_t*>(book.data()), book.size()));
  const container::DocumentPlace place = container::FindDocument(source);
  ASSERT_TRUE(place.inSection);
  ASSERT_GT(place.origin, 64u);
  ASSERT_LE(place.origin, viewer.size());
  EXPECT_EQ(book.substr(64, place.origin - 64), viewer.substr(64, place.origin - 64));
  EXPECT_EQ(book.substr(place.origin, 13), "ORPALEX V2.47");
  EXPECT_TRUE((fs::status(Path("a.exe")).permissions() & fs::perms::owner_exec) != fs::perms::none);
  const ToolRun verified = Tool("verify " + Path("a.exe"));
  EXPECT_EQ(verified.status, 0) << verified.out;
}

// The whole book as the tool writes it: the viewer's image, then the document recorded in
// fixtures/NAME.document for an image of 512 bytes, and nothing else. The viewer here is an MZ
// image of 512 bytes that carries the marker.
TEST_F(BookTool, BuildWritesTheImageAndTheRecordedDocument) {
  std::string image(512, '\0');
  image.replace(0, 6, std::string("MZ\0\0\1\0", 6));  // one page of 512 bytes
  const auto marker = viewer::container::PlainViewerMarker();
  image.replace(64, marker.size(), std::string(marker.begin(), marker.end()));
  Write(Path("mz.exe"), image);
  const std::string fixtures = std::string(MARQELOT_SOURCE_DIR) + "/tests/book/fixtures/";
  for (const std::string name : {"every_markup", "viewer_names"}) {
    const ToolRun built = Tool("build " + fixtures + name + ".book -o " + Path(name + ".exe") +
                               " --viewer " + Path("mz.exe"));
    ASSERT_EQ(built.status, 0) << built.out;
    const std::string recorded = Read(fixtures + name + ".document");
    ASSERT_FALSE(recorded.empty()) << name;
    EXPECT_TRUE(Read(Path(name + ".exe")) == image + recorded) << name;
  }
}

TEST_F(BookTool, ListGivesTheIndexInOrder) {
  const ToolRun listed = Tool("list " + Path("a.exe"));
  ASSERT_EQ(listed.status, 0) << listed.out;
  std::vector<std::string> names;
  std::size_t at = 0;
  // Takes the text before the first blank of each output line as the name. This works because no
  // chapter name in the fixture contains a blank, and it relies on a newline at the end of every
  // line.
  while (at < listed.out.size()) {
    const std::size_t eol = listed.out.find('\n', at);
    names.push_back(listed.out.substr(at, listed.out.find(' ', at) - at));
    at = eol + 1;
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Fond001", "Index", "Introduction", "Remarque", "Sommaire"}));
  EXPECT_NE(listed.out.find("Introduction         T "), std::string::npos);
  EXPECT_NE(listed.out.find(" 8\n"), std::string::npos);  // Introduction's text lines
}

TEST_F(BookTool, ListAlignsNamesByTheirCharacters) {
  Write(Path("e.book"), "@book\ncontents: none\n@chapter \xc3\x89t\xc3\xa9\ntype: N\n|x\n");
  ASSERT_EQ(
      Tool("build " + Path("e.book") + " -o " + Path("e.exe") + " --viewer " + viewer_).status, 0);
  const ToolRun listed = Tool("list " + Path("e.exe"));
  EXPECT_EQ(listed.out.substr(0, 24), "\xc3\x89t\xc3\xa9" + std::string(18, ' ') + "N")
      << listed.out;
}

// A dump has to be a complete source: anything it lost or changed would show as a difference
// between the two books.
TEST_F(BookTool, BuildOfADumpGivesTheSameBytes) {
  const ToolRun dumped = Tool("dump " + Path("a.exe"));
  ASSERT_EQ(dumped.status, 0) << dumped.out;
  Write(Path("dumped.book"), dumped.out);
  const ToolRun rebuilt =
      Tool("build " + Path("dumped.book") + " -o " + Path("b.exe") + " --viewer " + Path("a.exe"));
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.out;
  // The viewer given already carried a book: only its image is kept.
  EXPECT_EQ(Read(Path("b.exe")), Read(Path("a.exe")));
}

// The first file holds only defaults and no chapter, which alone would be refused, so the build
// succeeds only if the folder's files are taken together as one source.
TEST_F(BookTool, AFolderOfSourcesIsReadInNameOrder) {
  fs::create_directories(Path("src"));
  Write(Path("src/1-defaults.book"), "@book\ncolours: 0x11 0x22 0x33\n");
  Write(Path("src/2-pages.book"), "@chapter Sommaire\ntype: T\n|Bonjour\n");
  const ToolRun built =
      Tool("build " + Path("src") + " -o " + Path("c.exe") + " --viewer " + viewer_);
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_NE(Tool("dump " + Path("c.exe")).out.find("colours: 0x11 0x22 0x33"), std::string::npos);
}

TEST_F(BookTool, SourceErrorsStopTheBuild) {
  Write(Path("bad.book"), "@chapter A\ntype: Q\n");
  const ToolRun built =
      Tool("build " + Path("bad.book") + " -o " + Path("d.exe") + " --viewer " + viewer_);
  EXPECT_EQ(built.status, 1);
  EXPECT_NE(built.out.find("bad.book:2:6: error: type must be"), std::string::npos) << built.out;
  EXPECT_FALSE(fs::exists(Path("d.exe")));
}

TEST_F(BookTool, ALineMegabytesLongIsReportedAsOneJustOverTheLimitAndTheBuildReadsOn) {
  const std::string source = Path("long.book");
  Write(source, "@chapter A\ntype: T\n|" + std::string(220, 'y') + "\n|" +
                    std::string(std::size_t{4} << 20, 'z') + "\nbonjour\n|fin\n");
  const ToolRun built =
      Tool("build " + source + " -o " + Path("long.exe") + " --viewer " + viewer_);
  EXPECT_EQ(built.status, 1);
  EXPECT_EQ(built.out, source + ":3:221: error: line of 220 bytes: at most 219 fit\n" + source +
                           ":4:221: error: line of 4194304 bytes: at most 219 fit\n" + source +
                           ":5:1: error: not a line of a book source: expected @book, @chapter "
                           "NAME, a field \"key: value\", a text line \"|...\" or a tag line "
                           "\"\xe2\x89\xa1...\" (or \"=...\")\n");
  EXPECT_FALSE(fs::exists(Path("long.exe")));
}

// One way to spoil a sound book. The function edits the bytes in place and gets the offset where
// the document starts, which equals the size of the viewer; the message is a part of what verify
// must say about it.
struct Damage {
  const char* what;
  std::function<void(std::string& book, std::size_t start)> apply;
  const char* message;
};

// Damage to a book as books were built before the document section, with the document
// behind the image (which the viewer and the writer still read).
TEST_F(BookTool, VerifyNamesWhatIsDamaged) {
  const std::string viewer = Read(viewer_);
  const std::string built = Read(Path("a.exe"));
  const book::Decoded decoded = book::DecodeBook(
      std::span(reinterpret_cast<const std::uint8_t*>(built.data()), built.size()));
  ASSERT_TRUE(decoded.problems.empty());
  const book::Bytes document =
      book::EncodeDocument(decoded.book, static_cast<std::uint32_t>(viewer.size()));
  const std::string good = viewer + std::string(document.begin(), document.end());
  const std::size_t start = viewer.size();
  Write(Path("old.exe"), good);
  ASSERT_EQ(Tool("verify " + Path("old.exe")).status, 0) << Tool("verify " + Path("old.exe")).out;
  const std::vector<Damage> cases = {
      {"a byte inserted into the image (as a packer or strip would move it)",
       [](std::string& b, std::size_t s) { b.insert(s - 100, 1, '\0'); }, "the image was changed"},
      {"signature changed", [](std::string& b, std::size_t s) { b[s + 2] = 'x'; },
       "signature does not match"},
      {"index out of order",
       [](std::string& b, std::size_t s) {
         std::swap_ranges(b.begin() + s + 59, b.begin() + s + 59 + 20, b.begin() + s + 59 + 66);
       },
       "not in ascending order"},
      {"index end past the file", [](std::string& b, std::size_t s) { b[s + 42] = 0x7F; },
       "lies outside the document"},
      {"index size not a multiple of 66", [](std::string& b, std::size_t s) { b[s + 39] += 1; },
       "not a multiple of 66"},
      {"last body cut", [](std::string& b, std::size_t) { b.resize(b.size() - 1); },
       "has no terminator"},
  };
  for (const Damage& c : cases) {
    std::string book = good;
    c.apply(book, start);
    Write(Path("damaged.exe"), book);
    const ToolRun verified = Tool("verify " + Path("damaged.exe"));
    EXPECT_NE(verified.status, 0) << c.what;
    EXPECT_NE(verified.out.find(c.message), std::string::npos) << c.what << ": " << verified.out;
    EXPECT_NE(Tool("dump " + Path("damaged.exe")).status, 0) << c.what;
  }
}

TEST_F(BookTool, EveryCommandHasHelp) {
  for (const char* command :
       {"build", "watch", "import", "help-source", "list", "dump", "verify"}) {
    for (const char* flag : {"--help", "-h"}) {
      const ToolRun help = Tool(std::string(command) + " " + flag);
      EXPECT_EQ(help.status, 0) << command << " " << flag;
      EXPECT_NE(help.out.find(std::string("usage: marqelot-book ") + command), std::string::npos)
          << command << " " << flag;
    }
  }
  for (const char* flag : {"--help", "-h"}) {
    const ToolRun help = Tool(flag);
    EXPECT_EQ(help.status, 0) << flag;
    EXPECT_NE(help.out.find("usage: marqelot-book COMMAND"), std::string::npos) << flag;
  }
  const ToolRun version = Tool("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("marqelot-book ", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("ORPALEX V2.47"), std::string::npos) << version.out;
  const ToolRun unknown = Tool("frobnicate");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.out.find("unknown command frobnicate"), std::string::npos) << unknown.out;
}

// The other tests use a tiny program as the viewer; this one shows that the real one is accepted
// too.
TEST_F(BookTool, TheViewerProgramIsAcceptedAsAViewer) {
  const ToolRun built =
      Tool("build " + fixture_ + " -o " + Path("v.exe") + " --viewer " + MARQELOT_VIEWER);
  ASSERT_EQ(built.status, 0) << built.out;
  const ToolRun verified = Tool("verify " + Path("v.exe"));
  EXPECT_EQ(verified.status, 0) << verified.out;
}

TEST_F(BookTool, OptionsTakeTheirValueAfterAnEqualsSign) {
  const ToolRun built =
      Tool("build " + fixture_ + " --output=" + Path("e.exe") + " --viewer=" + viewer_);
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_EQ(Read(Path("e.exe")), Read(Path("a.exe")));
}

// A failure of the tool: what it is given, what it says, how it ends, and the file it must
// not leave behind.
struct Failure {
  const char* what;
  std::string command;  // for bash
  std::string message;
  int status;
  // An empty string skips the check, for cases that name no new file or whose target was there
  // before.
  std::string absent;  // no file here afterwards
};

TEST_F(BookTool, FailuresSayWhyExitNonZeroAndLeaveNoFile) {
  const std::string tool = MARQELOT_BOOK_TOOL;
  const std::string viewer = " --viewer " + viewer_;
  const std::string out = Path("out.exe");
  Write(Path("s.book"), "@chapter Sommaire\n|Bonjour\n");
  // Kept to show after each case that the source is still intact, above all where the output path
  // leads back to it.
  const std::string source = Read(Path("s.book"));
  Write(Path("empty.book"), "");
  Write(Path("comments.book"), "# nothing yet\n\n");
  fs::create_directories(Path("folder"));
  fs::create_directories(Path("no-sources"));
  // Two more names for the same file. Comparing path strings would miss both, and the build would
  // then overwrite its own source.
  fs::create_symlink(Path("s.book"), Path("link.book"));
  fs::create_hard_link(Path("s.book"), Path("hard.book"));
  // A book whose index holds no chapter, as older writers made from an empty source.
  const std::string program = Read(viewer_);
  // The build command refuses a source without chapters, so this book is put together by hand: the
  // document is encoded for the image's size and then appended to it.
  book::Bytes image(program.begin(), program.end());
  const book::Bytes document =
      book::EncodeDocument(book::Book{}, static_cast<std::uint32_t>(image.size()));
  image.insert(image.end(), document.begin(), document.end());
  Write(Path("nothing.exe"), std::string(image.begin(), image.end()));

  const std::string build = tool + " build ";
  // The size limit has to work while reading, since /dev/zero has no end and a pipe does not tell
  // its length. The 70000000 bytes sent through the pipe are just above 64 MiB, which is 67108864.
  // In a pipeline bash reports the status of the last command, here the tool.
  const std::vector<Failure> cases = {
      {"verify a directory", tool + " verify " + Path("folder"),
       Path("folder") + ": cannot read: is a directory", 1, ""},
      {"list a directory", tool + " list " + Path("folder"), "cannot read: is a directory", 1, ""},
      {"dump a directory", tool + " dump " + Path("folder"), "cannot read: is a directory", 1, ""},
      {"a directory as the viewer",
       build + Path("s.book") + " -o " + out + " --viewer " + Path("folder"),
       "cannot read the viewer program: is a directory", 1, out},
      {"a directory as the book", build + Path("s.book") + " -o " + Path("folder") + viewer,
       Path("folder") + ": is a directory", 1, ""},
      {"a folder without sources", build + Path("no-sources") + " -o " + out + viewer,
       "no *.book files in this folder", 1, out},
      {"an empty source", build + Path("empty.book") + " -o " + out + viewer,
       "error: no chapter in the source", 1, out},
      {"a source without a chapter", build + Path("comments.book") + " -o " + out + viewer,
       "error: no chapter in the source", 1, out},
      {"an endless character device", build + "/dev/zero -o " + out + viewer,
       "/dev/zero: cannot read: larger than the limit of 64 MiB", 1, out},
      {"a pipe past the limit",
       "head -c 70000000 /dev/zero | " + build + "/dev/stdin -o " + out + viewer,
       "/dev/stdin: cannot read: larger than the limit of 64 MiB", 1, out},
      {"a source that does not exist", build + Path("missing.book") + " -o " + out + viewer,
       Path("missing.book") + ": cannot read: No such file or directory", 1, out},
      {"the book is the source", build + Path("s.book") + " -o " + Path("s.book") + viewer,
       "is the source " + Path("s.book") + " (the same file)", 1, ""},
      {"the book is a link to the source",
       build + Path("s.book") + " -o " + Path("link.book") + viewer,
       "is the source " + Path("s.book") + " (the same file)", 1, ""},
      {"the book is a hard link to the source",
       build + Path("s.book") + " -o " + Path("hard.book") + viewer,
       "is the source " + Path("s.book") + " (the same file)", 1, ""},
      {"a viewer that is no viewer",
       build + Path("s.book") + " -o " + out + " --viewer " + MARQELOT_NOT_VIEWER,
       "not a marqelot viewer (it carries no viewer marker)", 1, out},
      {"a viewer that does not exist",
       build + Path("s.book") + " -o " + out + " --viewer " + Path("none"),
       "cannot read the viewer program: No such file or directory", 1, out},
      {"a book in a folder that does not exist",
       build + Path("s.book") + " -o " + Path("none/out.exe") + viewer,
       "cannot write: cannot make a file in " + Path("none") + ": No such file or directory", 1,
       Path("none")},
      {"an unknown option", build + Path("s.book") + " -o " + out + " --viewr " + viewer_,
       "unknown option --viewr", 2, out},
      {"an option without its value", build + Path("s.book") + " -o " + out + " --viewer",
       "--viewer needs a file name after it", 2, out},
      {"a book of no chapter", tool + " verify " + Path("nothing.exe"),
       "the index holds no chapter", 1, ""},
  };
  for (const Failure& c : cases) {
    const ToolRun run = Bash(Path("run.sh"), c.command);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.what << ": " << run.out;
    if (!c.absent.empty()) {
      EXPECT_FALSE(fs::exists(c.absent)) << c.what;
    }
    // Neither the sources nor a half-written book are left changed or behind.
    EXPECT_EQ(Read(Path("s.book")), source) << c.what;
    // A name with a leading dot counts as a leftover of an unfinished write. The iterator leaves
    // out the entries . and .. by itself.
    for (const auto& item : fs::directory_iterator(dir_))
      EXPECT_NE(item.path().filename().string()[0], '.') << c.what << ": " << item.path();
  }
}

TEST_F(BookTool, SourcesAndBooksAreReadAsStreams) {
  const std::string tool = MARQELOT_BOOK_TOOL;
  const std::string viewer = " --viewer " + viewer_;
  // A pipe cannot be rewound and has no size to ask for, so the tool must read it to its end in
  // one pass. The result must equal the book built from the plain file.
  const ToolRun piped = Bash(Path("run.sh"), "cat " + fixture_ + " | " + tool +
                                                 " build /dev/stdin -o " + Path("p.exe") + viewer);
  ASSERT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(Read(Path("p.exe")), Read(Path("a.exe")));
  // Bash replaces <(...) with the path of a pipe, so here the source arrives under a name other
  // than /dev/stdin.
  const ToolRun substituted =
      Bash(Path("run.sh"), tool + " build <(cat " + fixture_ + ") -o " + Path("q.exe") + viewer);
  ASSERT_EQ(substituted.status, 0) << substituted.out;
  EXPECT_EQ(Read(Path("q.exe")), Read(Path("a.exe")));
  // The viewer and a book to verify come through pipes as well.
  const ToolRun viewerPiped =
      Bash(Path("run.sh"), "cat " + viewer_ + " | " + tool + " build " + fixture_ + " -o " +
                               Path("r.exe") + " --viewer /dev/stdin");
  ASSERT_EQ(viewerPiped.status, 0) << viewerPiped.out;
  EXPECT_EQ(Read(Path("r.exe")), Read(Path("a.exe")));
  const ToolRun verified =
      Bash(Path("run.sh"), "cat " + Path("a.exe") + " | " + tool + " verify /dev/stdin");
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_NE(verified.out.find("sound book, 5 chapters"), std::string::npos) << verified.out;
}

TEST_F(BookTool, ABookThatIsRunningCanBeRebuilt) {
  // The book's program waits while it runs; writing into a running program's file in place
  // fails (ETXTBSY), so the new book must replace the file instead.
  pid_t running = 0;
  const std::string book = Path("a.exe");
  // posix_spawn wants a list of non-const pointers that ends with a null pointer, hence the casts.
  char* argv[] = {const_cast<char*>(book.c_str()), const_cast<char*>("20"), nullptr};
  ASSERT_EQ(posix_spawn(&running, book.c_str(), nullptr, nullptr, argv, environ), 0);
  Write(Path("new.book"), "@chapter Sommaire\n|Nouveau\n");
  const ToolRun rebuilt =
      Tool("build " + Path("new.book") + " -o " + book + " --viewer " + viewer_);
  ::kill(running, SIGKILL);
  int status = 0;
  ::waitpid(running, &status, 0);
  // Checked after the child has been killed and waited for: a failed ASSERT leaves the test at
  // once and would otherwise leave the program running.
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.out;
  EXPECT_NE(Tool("dump " + book).out.find("|Nouveau"), std::string::npos);
  EXPECT_TRUE((fs::status(book).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(BookTool, AFailedBuildKeepsTheBookThatWasThere) {
  const std::string before = Read(Path("a.exe"));
  // The source holds the escape \q, which the tool does not accept. The output path names a book
  // that exists, and the failed build must not have emptied or replaced it.
  Write(Path("bad.book"), "@chapter Sommaire\n|\\q\n");
  const ToolRun built =
      Tool("build " + Path("bad.book") + " -o " + Path("a.exe") + " --viewer " + viewer_);
  EXPECT_EQ(built.status, 1) << built.out;
  EXPECT_EQ(Read(Path("a.exe")), before);
}

// Where the tool finds a viewer by itself: next to itself, in its build tree's viewer/
// folder, then on PATH. A PATH that holds a program which is no viewer shows the order: were
// it tried first, the build would be refused.
TEST_F(BookTool, TheViewerIsFoundWithoutBeingNamed) {
  const fs::path tool = MARQELOT_BOOK_TOOL;
  fs::create_directories(Path("wrong"));
  fs::copy_file(MARQELOT_NOT_VIEWER, Path("wrong/marqelot"));
  fs::create_directories(Path("right"));
  fs::copy_file(viewer_, Path("right/marqelot"));
  // Copies the tool to a new place, because the search starts from where the tool itself lies. It
  // creates the parent folder as well, which the copy of the viewer into beside/ further down
  // depends on.
  const auto place = [&](const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::copy_file(tool, at);
    return at.string();
  };
  fs::create_directories(Path("tree/viewer"));
  // An empty CMakeCache.txt is enough to make the folder look like a build tree to the tool.
  Write(Path("tree/CMakeCache.txt"), "");
  fs::copy_file(viewer_, Path("tree/viewer/marqelot"));
  struct Layout {
    const char* what;
    std::string tool, path;
  };
  // The first two layouts put the wrong program on PATH, so they pass only if the nearer place is
  // tried first. The third has no viewer nearby and begins its PATH with a folder that does not
  // exist, which must be skipped.
  const std::vector<Layout> layouts = {
      {"next to the tool", place(Path("beside/marqelot-book")), Path("wrong")},
      {"in the build tree", place(Path("tree/tools/book/marqelot-book")), Path("wrong")},
      {"on PATH", place(Path("alone/marqelot-book")), "/nonexistent:" + Path("right")},
  };
  fs::copy_file(viewer_, Path("beside/marqelot"));
  for (const Layout& l : layouts) {
    // Without this, the book of the previous layout could pass for the result of this one.
    fs::remove(Path("found.exe"));
    const ToolRun built = Bash(Path("run.sh"), "PATH=" + l.path + " " + l.tool + " build " +
                                                   fixture_ + " -o " + Path("found.exe"));
    EXPECT_EQ(built.status, 0) << l.what << ": " << built.out;
    EXPECT_EQ(Read(Path("found.exe")), Read(Path("a.exe"))) << l.what;
  }
  // The same lone copy of the tool, now with nothing useful on PATH, has to ask for the option and
  // write no file.
  const ToolRun none = Bash(Path("run.sh"), "PATH=/nonexistent " + Path("alone/marqelot-book") +
                                                " build " + fixture_ + " -o " + Path("none.exe"));
  EXPECT_EQ(none.status, 1) << none.out;
  EXPECT_NE(none.out.find("no viewer program found; give it with --viewer PATH"), std::string::npos)
      << none.out;
  EXPECT_FALSE(fs::exists(Path("none.exe")));
}

}  // namespace
