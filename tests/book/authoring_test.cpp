// marqelot-book as an author uses it beyond build: --werror, import of Markdown, watch, and the
// reference of docs/book-source.md, which must be the one the writer's tables give.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/book/tool_run.h"
#include "tools/book/source_reference.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using book_test::Read;
using book_test::ToolRun;
using book_test::Write;

// What a shell command line writes (standard output and error), and its exit status.
ToolRun Capture(const std::string& commandLine) {
  return book_test::RunShell(commandLine + " 2>&1");
}

class Authoring : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("marqelot-authoring-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  ToolRun Tool(const std::string& arguments) const {
    return Capture(std::string(MARQELOT_BOOK_TOOL) + " " + arguments);
  }
  ToolRun Build(const std::string& source, const std::string& book,
                const std::string& more = "") const {
    return Tool("build " + source + " -o " + book + " --viewer " MARQELOT_IMAGE + more);
  }

  fs::path dir_;
};

TEST_F(Authoring, WerrorTurnsWarningsIntoAFailedBuild) {
  Write(Path("w.book"), "@chapter Sommaire\n|\\(Glosaire\\)\n@chapter Glossaire\n|x\n");
  const ToolRun strict = Build(Path("w.book"), Path("w.exe"), " --werror");
  EXPECT_EQ(strict.status, 1) << strict.out;
  EXPECT_NE(strict.out.find("w.book:2:2: warning: link names no chapter: Glosaire; did you mean "
                            "\"Glossaire\"?"),
            std::string::npos)
      << strict.out;
  EXPECT_NE(strict.out.find("1 warning and --werror: no book written"), std::string::npos)
      << strict.out;
  EXPECT_FALSE(fs::exists(Path("w.exe")));
  // Without it the same source builds; with it, a source without warnings builds too.
  EXPECT_EQ(Build(Path("w.book"), Path("w.exe")).status, 0);
  Write(Path("ok.book"), "@chapter Sommaire\n|x\n");
  EXPECT_EQ(Build(Path("ok.book"), Path("ok.exe"), " --werror").status, 0);
}

TEST_F(Authoring, ASuggestedIconvCommandConvertsTheSource) {
  // The command the message gives, run as it stands, makes a source that builds.
  Write(Path("latin.book"), "@chapter Sommaire\n|caf\xe9 cr\xe8me\n");
  const ToolRun refused =
      Capture("cd " + dir_.string() +
              " && " MARQELOT_BOOK_TOOL " build latin.book -o latin.exe --viewer " MARQELOT_IMAGE);
  ASSERT_EQ(refused.status, 1) << refused.out;
  const std::size_t at = refused.out.find("iconv ");
  ASSERT_NE(at, std::string::npos) << refused.out;
  const std::string command = refused.out.substr(at, refused.out.find(" (-f", at) - at);
  EXPECT_EQ(Capture("cd " + dir_.string() + " && " + command).status, 0) << command;
  const ToolRun built = Capture("cd " + dir_.string() +
                                " && " MARQELOT_BOOK_TOOL
                                " build latin.utf8.book -o latin.exe --viewer " MARQELOT_IMAGE);
  EXPECT_EQ(built.status, 0) << built.out;
}

TEST_F(Authoring, TheProjectsReadmeImportsBuildsAndVerifies) {
  const ToolRun imported =
      Tool("import " MARQELOT_SOURCE_DIR "/README.md -o " + Path("readme.book"));
  ASSERT_EQ(imported.status, 0) << imported.out;
  // A source, not a program: not executable.
  struct stat st {};
  ASSERT_EQ(::stat(Path("readme.book").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  const ToolRun built = Build(Path("readme.book"), Path("readme.exe"), " --werror");
  ASSERT_EQ(built.status, 0) << built.out;
  const ToolRun verified = Tool("verify " + Path("readme.exe"));
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_NE(verified.out.find("sound book"), std::string::npos);
  const ToolRun listed = Tool("list " + Path("readme.exe"));
  EXPECT_NE(listed.out.find("Sommaire "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Commands "), std::string::npos) << listed.out;
}

TEST_F(Authoring, ImportSaysWhatIsWrongWithItsCommandLineAndFiles) {
  Write(Path("a.md"), "# A\n\nx\n");
  struct Case {
    std::string arguments;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"import", 2, "no Markdown file given"},
      {"import " + Path("a.md"), 2, "no source given: name it with -o SRC"},
      {"import " + Path("a.md") + " -o", 2, "-o needs a file name after it"},
      {"import " + Path("a.md") + " --frob -o x", 2, "unknown option --frob"},
      {"import " + Path("none.md") + " -o " + Path("x.book"), 1,
       "none.md: cannot read: No such file or directory"},
      {"import " + Path("a.md") + " -o " + Path("a.md"), 1,
       "is the Markdown file itself: the source would replace it"},
      {"import " + Path("a.md") + " -o " + Path("no-such-folder/x.book"), 1, "cannot write"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << c.arguments << "\n" << run.out;
  }
  EXPECT_EQ(Read(Path("a.md")), "# A\n\nx\n");
  // "-o -" writes the source to standard output.
  const ToolRun out = Tool("import " + Path("a.md") + " -o -");
  EXPECT_EQ(out.status, 0);
  EXPECT_NE(out.out.find("@chapter A\n"), std::string::npos) << out.out;
}

// The reference in docs/book-source.md is the one the writer's tables give, and --into puts
// it there in place of a stale one.
TEST_F(Authoring, TheDocumentsReferenceIsTheGeneratedOne) {
  const std::string doc = Read(MARQELOT_SOURCE_DIR "/docs/book-source.md");
  const ToolRun generated = Tool("help-source");
  ASSERT_EQ(generated.status, 0);
  const std::size_t begin = doc.find(book::kReferenceBegin);
  const std::size_t end = doc.find(book::kReferenceEnd);
  ASSERT_NE(begin, std::string::npos) << "docs/book-source.md lacks the reference's markers";
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(doc.substr(begin, end + book::kReferenceEnd.size() + 1 - begin), generated.out)
      << "docs/book-source.md's reference differs from the writer's tables: run "
         "marqelot-book help-source --into docs/book-source.md";
  std::string stale = doc;
  stale.replace(begin, end - begin, std::string(book::kReferenceBegin) + "\nold text\n");
  Write(Path("doc.md"), stale);
  const ToolRun into = Tool("help-source --into " + Path("doc.md"));
  ASSERT_EQ(into.status, 0) << into.out;
  EXPECT_EQ(Read(Path("doc.md")), doc);
  Write(Path("plain.md"), "# No reference here\n");
  const ToolRun refused = Tool("help-source --into " + Path("plain.md"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("holds no reference between the marker lines"), std::string::npos);
}

// ---- watch ----

// marqelot-book watch, started with its standard output on a pipe, read line by line.
class WatchRun {
 public:
  WatchRun(const std::string& source, const std::string& book, const fs::path& errors,
           const std::vector<std::string>& more = {}) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {MARQELOT_BOOK_TOOL, "watch",       source, "-o", book,
                                     "--viewer",         MARQELOT_IMAGE};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~WatchRun() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(out_);
  }
  // The next line it prints, waiting for it at most ten seconds (a bound, not a measure:
  // a build of these books takes milliseconds); empty when none came.
  std::string NextLine() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (const std::size_t eol = buffer_.find('\n'); eol != std::string::npos) {
        std::string line = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            giveUp - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return "";
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[1024];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Ends it as Ctrl+C would; its exit status.
  int Interrupt() {
    ::kill(child_, SIGINT);
    int raw = 0;
    ::waitpid(child_, &raw, 0);
    child_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

 private:
  pid_t child_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// The line without the time of day that starts it.
std::string Result(const std::string& line) {
  return line.size() > 9 ? line.substr(9) : line;
}

TEST_F(Authoring, WatchRebuildsOnEverySaveAndKeepsTheLastGoodBook) {
  const std::string source = Path("livre.book"), book = Path("LIVRE.EXE");
  Write(source, "@chapter Sommaire\n|Un.\n");
  WatchRun watch(source, book, dir_ / "errors.txt");
  EXPECT_EQ(watch.NextLine(), "watching " + source + " (Ctrl+C ends)");
  EXPECT_EQ(Result(watch.NextLine()), "built " + book + ": 1 chapter, 0 warnings");
  const std::string first = Read(book);
  // A reader that has the book open, as a running viewer has.
  const int reader = ::open(book.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);

  // An editor that saves by writing a new file and renaming it over the old one.
  Write(Path("livre.book.new"), "@chapter Sommaire\n|\\(Deux\\)\n@chapter Deux\n|Deux.\n");
  fs::rename(Path("livre.book.new"), source);
  EXPECT_EQ(Result(watch.NextLine()), "built " + book + ": 2 chapters, 0 warnings");
  const std::string second = Read(book);
  EXPECT_NE(second, first);
  EXPECT_NE(Capture(MARQELOT_BOOK_TOOL " list " + book).out.find("Deux"), std::string::npos);
  // The open book still reads as the book it was when opened.
  std::string kept(first.size(), '\0');
  EXPECT_EQ(::pread(reader, kept.data(), kept.size(), 0), static_cast<ssize_t>(first.size()));
  EXPECT_EQ(kept, first);
  ::close(reader);

  // An editor that writes the file in place, with a syntax error: the last good book stays.
  Write(source, "@chapter Sommaire\n  |indented\n");
  EXPECT_EQ(Result(watch.NextLine()),
            "not built: 1 error, 0 warnings; " + book + " is the last good book, unchanged");
  EXPECT_EQ(Read(book), second);
  EXPECT_NE(Read(dir_ / "errors.txt")
                .find("livre.book:2:1: error: a source line starts in its "
                      "first column"),
            std::string::npos);
  // Warnings are counted; files of other names in the folder are not the source.
  Write(Path("notes.txt"), "x");
  Write(source, "@chapter Sommaire\n|\\(Perdu\\)\n");
  EXPECT_EQ(Result(watch.NextLine()), "built " + book + ": 1 chapter, 1 warning");
  EXPECT_EQ(watch.Interrupt(), 0);
}

TEST_F(Authoring, WatchOfAFolderSeesItsBookFilesComeAndGo) {
  fs::create_directories(dir_ / "src");
  Write(Path("src/10.book"), "@chapter Sommaire\n|\\(Annexe\\)\n");
  WatchRun watch(Path("src"), Path("src/OUT.EXE"), dir_ / "errors.txt");
  EXPECT_EQ(watch.NextLine(), "watching " + Path("src") + " (Ctrl+C ends)");
  EXPECT_EQ(Result(watch.NextLine()), "built " + Path("src/OUT.EXE") + ": 1 chapter, 1 warning");
  Write(Path("src/20.book"), "@chapter Annexe\n|x\n");
  EXPECT_EQ(Result(watch.NextLine()), "built " + Path("src/OUT.EXE") + ": 2 chapters, 0 warnings");
  fs::remove(Path("src/10.book"));
  EXPECT_EQ(Result(watch.NextLine()), "not built: 1 error, 0 warnings; " + Path("src/OUT.EXE") +
                                          " is the last good book, unchanged");
  EXPECT_EQ(watch.Interrupt(), 0);
}

TEST_F(Authoring, WatchWithWerrorWritesOnlyABookWithoutWarnings) {
  const std::string source = Path("w.book"), book = Path("W");
  Write(source, "@chapter Sommaire\n|\\(Perdu\\)\n");
  WatchRun watch(source, book, dir_ / "errors.txt", {"--werror"});
  EXPECT_EQ(watch.NextLine(), "watching " + source + " (Ctrl+C ends)");
  EXPECT_EQ(Result(watch.NextLine()), "not built: 1 warning (--werror); no book written");
  EXPECT_FALSE(fs::exists(book));
  Write(source, "@chapter Sommaire\n|Trouv\xc3\xa9.\n");
  EXPECT_EQ(Result(watch.NextLine()), "built " + book + ": 1 chapter, 0 warnings");
  EXPECT_EQ(watch.Interrupt(), 0);
}

TEST_F(Authoring, WatchNeedsAFileOrAFolder) {
  const ToolRun run = Tool("watch /dev/stdin -o " + Path("x.exe"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("watch needs a source file or folder"), std::string::npos) << run.out;
  EXPECT_EQ(Tool("watch -o " + Path("x.exe")).status, 2);
}

}  // namespace
