#include "viewer/app/book_launch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "format/container.h"
#include "platform/core/machine.h"
#include "tools/book/book.h"

namespace viewer {
namespace {

namespace fs = std::filesystem;

// A 1,000-byte MZ image (two pages, 488 bytes in the last), as a bare viewer stands in the
// tests, and the same image with a one-chapter document behind it, as a book.
std::vector<std::uint8_t> MzImage() {
  std::vector<std::uint8_t> image(1000, 0x90);
  image[0] = 'M';
  image[1] = 'Z';
  // The length fields are little-endian: 488 is 1E8h, so E8h goes first and 01h second. With a
  // page count of 2 the header describes 512 + 488 = 1000 bytes, exactly the size of the vector.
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
  // The encoder is told the size of the image, 1000, which is also the offset where the insert
  // below puts the document. The two must stay equal if anything is ever placed between them.
  const book::Bytes document = book::EncodeDocument(b, static_cast<std::uint32_t>(file.size()));
  file.insert(file.end(), document.begin(), document.end());
  return file;
}

class BookLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("marqelot-launch-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The launch names books by their canonical paths: so do the expectations.
    dir_ = fs::canonical(dir_);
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
  static std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }

  fs::path dir_;
};

// An empty file, a missing one and a directory must all answer false without throwing, since a
// caller may ask about any argument.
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
      {"a book passes on what the bare viewer would refuse",
       bookPath,
       {"-h", "--helpx", Path("missing").string()},
       bookPath,
       " -h --helpx " + Path("missing").string()},
      {"a book without arguments", bookPath, {}, bookPath, ""},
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
      {"-- ends the options", viewerPath, {"--", bookPath, "--help"}, bookPath, " --help"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
    const LaunchRequest request = ReadCommandLine(c.self, arguments);
    ASSERT_EQ(request.action, LaunchRequest::Action::kRead) << c.what << ": " << request.message;
    EXPECT_EQ(request.launch.book.string(), c.book) << c.what;
    EXPECT_EQ(request.launch.commandTail, c.tail) << c.what;
  }
}

// The bare viewer answers or refuses a command line that names no book it can read, before
// any emulated PC exists; the first line says what was wrong.
TEST_F(BookLaunchTest, RefusesACommandLineThatNamesNoBook) {
  fs::create_directories(Path("sources"));
  fs::create_directories(Path("vide"));
  Write("sources/10-livre.book", Bytes("# Un livre\n@chapter Introduction\n|Bonjour\n"));
  Write("chapitres.book", Bytes("\xEF\xBB\xBF\n# commentaire\r\n@book\r\nframe: 1\n"));
  Write("texte", Bytes("@chapterless\n"));
  Write("dernier.book", Bytes("# sans fin de ligne\n@chapter Seul"));
  Write("binaire", std::vector<std::uint8_t>(100 * 1024, 'x'));
  Write("secret", BookImage());
  fs::permissions(Path("secret"), fs::perms::none);
  const bool rootReadsAnything = std::ifstream(Path("secret")).is_open();
  using Action = LaunchRequest::Action;
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    Action action;
    int exitCode;
    std::string firstLine;
  };
  const std::string missing = Path("missing").string();
  const std::string kUsage(kUsageLine.substr(0, kUsageLine.find('\n')));
  const std::vector<Case> cases = {
      {"no argument", {}, Action::kRefuse, 2, kUsage},
      {"-- alone", {"--"}, Action::kRefuse, 2, kUsage},
      {"-h", {"-h"}, Action::kHelp, 0, ""},
      {"--help", {"--help", "x"}, Action::kHelp, 0, ""},
      {"--version", {"--version"}, Action::kVersion, 0, ""},
      {"an unknown long option",
       {"--helpx"},
       Action::kRefuse,
       2,
       "marqelot : option inconnue « --helpx »"},
      {"an unknown short option",
       {"-x", Path("livre").string()},
       Action::kRefuse,
       2,
       "marqelot : option inconnue « -x »"},
      {"a missing file",
       {missing, "/NB"},
       Action::kRefuse,
       101,
       "marqelot : « " + missing + " » : introuvable"},
      {"an empty name", {""}, Action::kRefuse, 101, "marqelot : «  » : introuvable"},
      {"an option where the book goes",
       {"/NB"},
       Action::kRefuse,
       101,
       "marqelot : « /NB » : introuvable"},
      {"a control character in the name is not sent",
       {missing + "\x1b[2J"},
       Action::kRefuse,
       101,
       "marqelot : « " + missing + "?[2J » : introuvable"},
      {"a directory",
       {Path("vide").string()},
       Action::kRefuse,
       101,
       "marqelot : « " + Path("vide").string() + " » : illisible, c'est un dossier"},
      {"a device",
       {"/dev/null"},
       Action::kRefuse,
       101,
       "marqelot : « /dev/null » : illisible, ce n'est pas un fichier ordinaire"},
      {"a source file",
       {Path("chapitres.book").string()},
       Action::kRefuse,
       2,
       "marqelot : « " + Path("chapitres.book").string() +
           " » est la source d'un livre, que « marqelot-book build " +
           Path("chapitres.book").string() + " -o LIVRE » fabrique"},
      {"a folder of sources",
       {Path("sources").string()},
       Action::kRefuse,
       2,
       "marqelot : « " + Path("sources").string() +
           " » est la source d'un livre, que « marqelot-book build " + Path("sources").string() +
           " -o LIVRE » fabrique"},
      {"a source whose last line has no line end",
       {Path("dernier.book").string()},
       Action::kRefuse,
       2,
       "marqelot : « " + Path("dernier.book").string() +
           " » est la source d'un livre, que « marqelot-book build " +
           Path("dernier.book").string() + " -o LIVRE » fabrique"},
      {"a text that only looks like a source", {Path("texte").string()}, Action::kRead, 0, ""},
      {"a file of one long line", {Path("binaire").string()}, Action::kRead, 0, ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
    const LaunchRequest request = ReadCommandLine(Path("viewer"), arguments);
    EXPECT_EQ(request.action, c.action) << c.what;
    EXPECT_EQ(request.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(request.message.substr(0, request.message.find('\n')), c.firstLine) << c.what;
    if (c.action == Action::kRefuse) {
      EXPECT_TRUE(request.message.ends_with('\n')) << c.what;
    }
  }
  if (!rootReadsAnything) {
    const std::vector<std::string_view> arguments = {Path("secret").string()};
    const LaunchRequest request = ReadCommandLine(Path("viewer"), arguments);
    EXPECT_EQ(request.exitCode, 101);
    EXPECT_EQ(request.message, "marqelot : « " + Path("secret").string() + " » : illisible\n");
  }
  fs::permissions(Path("secret"), fs::perms::owner_all);
}

TEST_F(BookLaunchTest, ARelativeBookPathBecomesAbsolute) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  const std::vector<std::string_view> arguments = {"livre"};
  const BookLaunch launch = ReadCommandLine(Path("viewer"), arguments).launch;
  fs::current_path(before);
  EXPECT_EQ(launch.book, Path("livre"));
}

// Makes `folder` the current directory for one scope.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path before_;
};

// However the command line reaches a book (from a sibling folder, from its own, through a
// symbolic link to its folder or to itself, or by its absolute path), the launch names it
// alike, so that its reading state is kept under one file and found again.
TEST_F(BookLaunchTest, EverySpellingOfABookKeepsItsStateInOneFile) {
  fs::create_directories(Path("etagere"));
  fs::create_directories(Path("voisin"));
  fs::rename(Path("livre"), Path("etagere/livre"));
  fs::create_directory_symlink(Path("etagere"), Path("lien"));
  fs::create_symlink(Path("etagere/livre"), Path("raccourci"));
  const fs::path book = Path("etagere/livre");
  const std::string state = (dir_ / "etat").string();
  const auto environment = [&state](const char* name) -> const char* {
    return std::string_view(name) == "XDG_STATE_HOME" ? state.c_str() : nullptr;
  };
  struct Case {
    const char* what;
    fs::path from;
    std::string argument;
  };
  const std::vector<Case> cases = {
      {"from a sibling folder", Path("voisin"), "../etagere/livre"},
      {"from its own folder", Path("etagere"), "./livre"},
      {"by its absolute path", Path("voisin"), book.string()},
      {"through a link to its folder", dir_, Path("lien/livre").string()},
      {"through that link from a sibling folder", Path("voisin"), "../lien/livre"},
      {"through a link to the book", Path("voisin"), "../raccourci"},
      {"by an absolute path with ..", dir_, Path("voisin/../etagere/livre").string()},
  };
  const fs::path expected = StateFileFor(book, environment);
  ASSERT_FALSE(expected.empty());
  for (const Case& c : cases) {
    const std::vector<std::string_view> arguments = {c.argument};
    const InFolder in(c.from);
    const BookLaunch launch = ReadCommandLine(Path("viewer"), arguments).launch;
    EXPECT_EQ(launch.book, book) << c.what << ": the state's subject";
    EXPECT_EQ(StateFileFor(launch.book, environment), expected) << c.what;
  }
}

TEST(UserStateFile, LiesBesideTheReadingPlacesOrNowhere) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> variables;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the state home",
       {{"XDG_STATE_HOME", "/x/etat"}, {"HOME", "/h"}},
       "/x/etat/marqelot/user.state"},
      {"the home by default", {{"HOME", "/h"}}, "/h/.local/state/marqelot/user.state"},
      {"a relative state home",
       {{"XDG_STATE_HOME", "etat"}, {"HOME", "/h"}},
       "/h/.local/state/marqelot/user.state"},
      {"kept off", {{"MARQELOT_STATE", "off"}, {"XDG_STATE_HOME", "/x/etat"}}, ""},
      {"no home known", {}, ""},
  };
  for (const Case& c : cases) {
    const auto environment = [&c](const char* name) -> const char* {
      for (const auto& [key, value] : c.variables)
        if (key == name) return value.c_str();
      return nullptr;
    };
    EXPECT_EQ(UserStateFile(environment).string(), c.expected) << c.what;
    const fs::path bookFile = StateFileFor("/livres/livre", environment);
    EXPECT_EQ(bookFile.parent_path(), fs::path(c.expected).parent_path()) << c.what;
  }
}

}  // namespace
}  // namespace viewer

namespace viewer {
namespace {

// The emulated DOS's environment: its own interpreter, the host's PATH in DOS form (blank
// parts and directories holding ";" left out), the other variables as they are.
TEST(DosEnvironment, NamesTheInterpreterAndTranslatesThePath) {
  // PATH splits at the colons into /usr/bin, a blank part, /opt/a;b and /bin, and only the first
  // and last survive. The host's COMSPEC gives way to the emulated one.
  const std::vector<std::string_view> host = {"HOME=/home/lea", "PATH=/usr/bin::/opt/a;b:/bin",
                                              "COMSPEC=/ailleurs", "LANG=fr_FR.UTF-8"};
  EXPECT_EQ(DosEnvironment(host),
            (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\usr\\bin;C:\\bin",
                                      "HOME=/home/lea", "LANG=fr_FR.UTF-8"}));
}

// Whatever the host holds, the block stays within the 32 KB that DOS allows.
TEST(DosEnvironment, StaysWithinWhatDosAllows) {
  // Each big entry takes 5 + 20480 bytes and a terminator, so two need 40972 bytes, more than the
  // 32768 allowed. PETIT=1 must still come through behind them.
  const std::string big = "GROS=" + std::string(20 * 1024, 'x');
  const std::vector<std::string_view> host = {big, big, "PATH=/bin", "PETIT=1"};
  const std::vector<std::string> entries = DosEnvironment(host);
  // Starts at 1 for the zero byte that closes the block; each entry then adds its own terminator.
  std::size_t size = 1;
  for (const std::string& entry : entries) size += entry.size() + 1;
  EXPECT_LE(size, 32u * 1024);
  EXPECT_EQ(entries.back(), "PETIT=1");
  platform::MachineSettings settings;
  settings.environment = entries;
  EXPECT_NO_THROW(platform::Machine{settings});
}

}  // namespace
}  // namespace viewer
