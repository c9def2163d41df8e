#include "viewer/app/book_launch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tools/book/book.h"
#include "viewer/document/container/container.h"

namespace viewer {
namespace {

namespace fs = std::filesystem;

// A 1,000-byte MZ image (two pages, 488 bytes in the last), as a bare viewer stands in the
// tests, and the same image with a one-chapter document behind it, as a book.
std::vector<std::uint8_t> MzImage() {
  std::vector<std::uint8_t> image(1000, 0x90);
  image[0] = 'M';
  image[1] = 'Z';
  image[2] = 488 & 0xFF;
  image[3] = 488 >> 8;
  image[4] = 2;
  image[5] = 0;
  return image;
}

std::vector<std::uint8_t> BookImage() {
  book::Book b;
  book::Chapter c;
  c.entry.name = container::PadName("Introduction");
  c.entry.type = 'T';
  c.lines = {"Bonjour"};
  b.chapters.push_back(c);
  std::vector<std::uint8_t> file = MzImage();
  const book::Bytes document = book::EncodeDocument(b, static_cast<std::uint32_t>(file.size()));
  file.insert(file.end(), document.begin(), document.end());
  return file;
}

class BookLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("marqelot-launch-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    Write("viewer", MzImage());
    Write("livre", BookImage());
    Write("empty", {});
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  fs::path Path(const std::string& name) const { return dir_ / name; }

  fs::path dir_;
};

TEST_F(BookLaunchTest, TellsABookFromAFileWithoutDocument) {
  EXPECT_TRUE(CarriesDocument(Path("livre")));
  EXPECT_FALSE(CarriesDocument(Path("viewer")));
  EXPECT_FALSE(CarriesDocument(Path("empty")));
  EXPECT_FALSE(CarriesDocument(Path("missing")));
  EXPECT_FALSE(CarriesDocument(dir_));
}

TEST_F(BookLaunchTest, ChoosesTheFileWhoseDocumentIsRead) {
  struct Case {
    const char* what;
    std::string self;
    std::vector<std::string> arguments;
    std::string book;
    std::string tail;
  };
  const std::string bookPath = Path("livre").string();
  const std::string viewerPath = Path("viewer").string();
  const std::vector<Case> cases = {
      {"a book reads itself and passes every argument on",
       bookPath,
       {viewerPath, "/NB"},
       bookPath,
       " " + viewerPath + " /NB"},
      {"the bare viewer reads the book it is given",
       viewerPath,
       {bookPath, "/NB"},
       bookPath,
       " /NB"},
      {"a file without a document is still the one read",
       viewerPath,
       {Path("empty").string()},
       Path("empty").string(),
       ""},
      {"an option is not a file", viewerPath, {"/NB"}, viewerPath, " /NB"},
      {"a missing file is an argument",
       viewerPath,
       {Path("missing").string()},
       viewerPath,
       " " + Path("missing").string()},
      {"a directory is an argument", viewerPath, {dir_.string()}, viewerPath, " " + dir_.string()},
      {"no arguments", viewerPath, {}, viewerPath, ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
    const BookLaunch launch = ChooseBook(c.self, arguments);
    EXPECT_EQ(launch.book.string(), c.book) << c.what;
    EXPECT_EQ(launch.commandTail, c.tail) << c.what;
  }
}

TEST_F(BookLaunchTest, ARelativeBookPathBecomesAbsolute) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  const std::vector<std::string_view> arguments = {"livre"};
  const BookLaunch launch = ChooseBook(Path("viewer"), arguments);
  fs::current_path(before);
  EXPECT_EQ(launch.book, Path("livre"));
}

}  // namespace
}  // namespace viewer
