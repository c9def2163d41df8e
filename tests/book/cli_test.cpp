// marqelot-book as an author runs it: build, list, dump, verify on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tools/book/book.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun Tool(const std::string& arguments) {
  ToolRun run;
  const std::string command = std::string(MARQELOT_BOOK_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> chunk{};
  while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
    run.out.append(chunk.data(), n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class BookTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("marqelot-book-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // Any ELF program stands for the viewer: a tiny one of our own.
    viewer_ = MARQELOT_IMAGE;
    const ToolRun built =
        Tool("build " + fixture_ + " -o " + Path("a.exe") + " --viewer " + viewer_);
    ASSERT_EQ(built.status, 0) << built.out;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string viewer_;
  std::string fixture_ =
      std::string(MARQELOT_SOURCE_DIR) + "/tests/book/fixtures/every_markup.book";
};

TEST_F(BookTool, BuildAppendsTheDocumentToTheViewer) {
  const std::string viewer = Read(viewer_);
  const std::string book = Read(Path("a.exe"));
  ASSERT_GT(book.size(), viewer.size());
  EXPECT_EQ(book.substr(0, viewer.size()), viewer);
  EXPECT_EQ(book.substr(viewer.size(), 13), "ORPALEX V2.47");
  EXPECT_TRUE((fs::status(Path("a.exe")).permissions() & fs::perms::owner_exec) != fs::perms::none);
  const ToolRun verified = Tool("verify " + Path("a.exe"));
  EXPECT_EQ(verified.status, 0) << verified.out;
}

TEST_F(BookTool, ListGivesTheIndexInOrder) {
  const ToolRun listed = Tool("list " + Path("a.exe"));
  ASSERT_EQ(listed.status, 0) << listed.out;
  std::vector<std::string> names;
  std::size_t at = 0;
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
  Write(Path("e.book"), "@chapter \xc3\x89t\xc3\xa9\ntype: N\n|x\n");
  ASSERT_EQ(
      Tool("build " + Path("e.book") + " -o " + Path("e.exe") + " --viewer " + viewer_).status, 0);
  const ToolRun listed = Tool("list " + Path("e.exe"));
  EXPECT_EQ(listed.out.substr(0, 24), "\xc3\x89t\xc3\xa9" + std::string(18, ' ') + "N")
      << listed.out;
}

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

struct Damage {
  const char* what;
  std::function<void(std::string& book, std::size_t start)> apply;
  const char* message;
};

TEST_F(BookTool, VerifyNamesWhatIsDamaged) {
  const std::string good = Read(Path("a.exe"));
  const std::size_t start = Read(viewer_).size();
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
  for (const char* command : {"build", "list", "dump", "verify"}) {
    const ToolRun help = Tool(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(std::string("usage: marqelot-book ") + command), std::string::npos);
  }
  EXPECT_EQ(Tool("--help").status, 0);
  EXPECT_EQ(Tool("frobnicate").status, 2);
}

}  // namespace
