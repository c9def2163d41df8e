#include "platform/core/host_state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

class HostStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("marqelot-hoststate-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    subject_ = dir_ / "livre";
    WriteSubject("le livre");
  }
  void TearDown() override {
    // Restores owner rights on dir_ alone, not below it, so a test that locks a subdirectory
    // unlocks it itself.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  // The unnamed stream closes at the end of the statement, so the bytes are on file before the
  // next HostState reads them.
  void WriteSubject(const std::string& text) { std::ofstream(subject_, std::ios::binary) << text; }
  std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

  fs::path dir_;
  fs::path subject_;
};

TEST_F(HostStateTest, KeepsTheLastStateSavedInADirectoryItMakes) {
  const fs::path file = dir_ / "a" / "b" / "state";
  HostState(file, subject_).Save(Bytes("premier"));
  HostState(file, subject_).Save(Bytes("second"));
  EXPECT_EQ(HostState(file, subject_).Load(), Bytes("second"));
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file is left beside it";
}

TEST_F(HostStateTest, ChangedSubjectDropsTheState) {
  const fs::path file = dir_ / "state";
  HostState(file, subject_).Save(Bytes("place"));
  WriteSubject("le livre, revu");
  EXPECT_FALSE(HostState(file, subject_).Load());
  // The refused load must have left the state file in place, and the match must rest on content,
  // since the subject has just been rewritten.
  WriteSubject("le livre");
  EXPECT_EQ(HostState(file, subject_).Load(), Bytes("place")) << "the same bytes again";
}

// A Save touches no file: the write comes at WritePending (the frontend's quiet moment),
// once for any number of Saves, with the last; and not at all when nothing was saved since.
// Load gives the state the run found, also after the run's own write has replaced it.
TEST_F(HostStateTest, SavesWaitForTheQuietMomentAndTheLastOneIsWritten) {
  const fs::path file = dir_ / "etat" / "state";
  HostState first(file, subject_);
  first.Save(Bytes("un"));
  first.Save(Bytes("deux"));
  EXPECT_TRUE(first.Pending());
  EXPECT_FALSE(fs::exists(file)) << "written before the quiet moment";
  first.WritePending();
  EXPECT_FALSE(first.Pending());
  EXPECT_EQ(HostState(file, subject_).Load(), Bytes("deux"));
  fs::remove(file);
  first.WritePending();
  EXPECT_FALSE(fs::exists(file)) << "written again with nothing saved since";
  EXPECT_FALSE(first.Load()) << "this run found no state";

  first.Save(Bytes("trois"));
  first.WritePending();
  EXPECT_FALSE(first.WorkDue());
  HostState second(file, subject_);
  EXPECT_TRUE(second.WorkDue()) << "the first quiet moment reads what the last run left";
  second.WritePending();
  EXPECT_FALSE(second.WorkDue());
  EXPECT_TRUE(fs::exists(file));
  second.Save(Bytes("quatre"));
  EXPECT_TRUE(second.WorkDue());
  second.WritePending();
  EXPECT_EQ(second.Load(), Bytes("trois")) << "the place the last run left";
  {
    HostState third(file, subject_);
    third.Save(Bytes("cinq"));
  }  // its end writes what is pending
  EXPECT_EQ(HostState(file, subject_).Load(), Bytes("cinq"));
}

// The subject is its size and its first and last 64 KB: a change there is another book, a
// change of the same length between them is not (the price of reading 128 KB of a book of
// any size, rather than all of it).
TEST_F(HostStateTest, TheSubjectIsItsSizeAndBothEnds) {
  constexpr std::size_t kSize = 1 << 20, kEnd = 64 * 1024;
  struct Case {
    const char* name;
    std::size_t offset;  // the byte changed; kSize: one byte added
    bool kept;
  };
  const Case cases[] = {
      {"first byte", 0, false},
      {"last byte of the head", kEnd - 1, false},
      {"first byte past the head", kEnd, true},
      {"middle", kSize / 2, true},
      {"last byte before the tail", kSize - kEnd - 1, true},
      {"first byte of the tail", kSize - kEnd, false},
      {"last byte", kSize - 1, false},
      {"one byte more", kSize, false},
  };
  std::string text(kSize, '\0');
  for (std::size_t i = 0; i < kSize; ++i) text[i] = static_cast<char>((i * 7919) >> 5);
  const fs::path file = dir_ / "state";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSubject(text);
    HostState(file, subject_).Save(Bytes("place"));
    std::string changed = text;
    if (c.offset == kSize)
      changed.push_back('x');
    else
      changed[c.offset] = static_cast<char>(changed[c.offset] ^ 0x20);
    WriteSubject(changed);
    EXPECT_EQ(HostState(file, subject_).Load().has_value(), c.kept);
  }
}

// A subject of a terabyte, nearly all of it a hole: identified from its ends in a moment
// (read whole, it would take minutes, and the test would time out); its two ends tell it
// from the same size with another tail.
TEST_F(HostStateTest, AHugeSubjectIsIdentifiedFromItsEnds) {
  constexpr off_t kSize = off_t{1} << 40;
  const auto make = [this](char tail) {
    fs::remove(subject_);
    const int fd = ::open(subject_.c_str(), O_CREAT | O_WRONLY, 0600);
    const bool made = fd >= 0 && ::ftruncate(fd, kSize) == 0 && ::pwrite(fd, "debut", 5, 0) == 5 &&
                      ::pwrite(fd, &tail, 1, kSize - 1) == 1;
    if (fd >= 0) ::close(fd);
    return made;
  };
  if (!make('a')) GTEST_SKIP() << "this file system takes no sparse file of 1 TB";
  const fs::path file = dir_ / "state";
  HostState(file, subject_).Save(Bytes("place"));
  EXPECT_EQ(HostState(file, subject_).Load(), Bytes("place"));
  ASSERT_TRUE(make('b'));
  EXPECT_FALSE(HostState(file, subject_).Load());
}

TEST_F(HostStateTest, FailuresAreSilent) {
  HostState off;
  EXPECT_FALSE(off.Enabled());
  off.Save(Bytes("x"));
  EXPECT_FALSE(off.Load());

  // A foreign file, a missing subject, a directory that cannot be written.
  const fs::path foreign = dir_ / "foreign";
  std::ofstream(foreign) << "ceci n'est pas un état";
  EXPECT_FALSE(HostState(foreign, subject_).Load());
  HostState missing(dir_ / "state2", dir_ / "missing");
  missing.Save(Bytes("x"));
  EXPECT_FALSE(fs::exists(dir_ / "state2"));
  if (::geteuid() != 0) {  // root writes anywhere
    const fs::path locked = dir_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    HostState(locked / "state", subject_).Save(Bytes("x"));
    EXPECT_FALSE(HostState(locked / "state", subject_).Load());
    fs::permissions(locked, fs::perms::owner_all);
  }
}

// A file's mode as ls shows it in octal, "0600".
std::string ModeOf(const fs::path& path) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o",
                static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask));
  return text;
}

// Sets the process's umask for one scope.
class Umask {
 public:
  explicit Umask(::mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  ::mode_t before_;
};

// A reading place is its owner's alone, whatever the umask would let others see: the file,
// and every folder the service makes on the way to it (the base folder included). A folder
// that was there keeps the mode its owner gave it, and a state file left readable by an older
// version is private once saved again.
TEST_F(HostStateTest, TheStateAndTheFoldersItMakesAreTheOwnersAlone) {
  struct Case {
    ::mode_t mask;
    const char* name;
  };
  for (const Case& c : {Case{0000, "000"}, Case{0022, "022"}}) {
    SCOPED_TRACE(std::string("umask ") + c.name);
    const Umask umask(c.mask);
    const fs::path home = dir_ / (std::string("home") + c.name);
    fs::create_directories(home);
    fs::permissions(home, static_cast<fs::perms>(0755));
    const fs::path file = home / ".local" / "state" / "marqelot" / "livre.state";
    HostState(file, subject_).Save(Bytes("place"));
    EXPECT_EQ(ModeOf(file), "0600");
    for (const fs::path& made : {home / ".local", home / ".local" / "state", file.parent_path()})
      EXPECT_EQ(ModeOf(made), "0700") << made;
    EXPECT_EQ(ModeOf(home), "0755") << "a folder that was there";

    fs::permissions(file, static_cast<fs::perms>(0644));
    fs::permissions(file.parent_path(), static_cast<fs::perms>(0755));
    HostState(file, subject_).Save(Bytes("ailleurs"));
    EXPECT_EQ(ModeOf(file), "0600") << "saved again";
    EXPECT_EQ(ModeOf(file.parent_path()), "0755") << "the owner's own choice";
    EXPECT_EQ(HostState(file, subject_).Load(), Bytes("ailleurs"));
  }
}

// The user's state belongs to no book: its file holds the program's bytes alone, whatever
// they are, private as the reading places are, and written at the quiet moment too.
TEST_F(HostStateTest, TheUsersStateIsTheProgramsBytesAloneAndPrivate) {
  const Umask umask(0022);
  const fs::path file = dir_ / "etat" / "marqelot" / "user.state";
  {
    HostState user(file);
    ASSERT_TRUE(user.Enabled());
    EXPECT_EQ(user.Load(), std::nullopt);
    user.Save(Bytes("premier"));
    user.Save(Bytes("textes\x82\n"));
    EXPECT_FALSE(fs::exists(file)) << "written at the quiet moment, not at the save";
    user.WritePending();
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "textes\x82\n");
  EXPECT_EQ(ModeOf(file), "0600");
  EXPECT_EQ(ModeOf(file.parent_path()), "0700");
  EXPECT_EQ(HostState(file).Load(), Bytes("textes\x82\n"));
  EXPECT_FALSE(HostState(fs::path()).Enabled()) << "no file: nothing kept";
}

// The temporary file is made new (so that nobody else's file, nor one they can read, is ever
// written); one left under its name by an earlier process of the same id goes first.
TEST_F(HostStateTest, ATemporaryLeftUnderItsNameIsReplaced) {
  const fs::path file = dir_ / "state";
  fs::path temporary = file;
  temporary += ".tmp" + std::to_string(::getpid());
  std::ofstream(temporary) << "reste d'une autre fois";
  fs::permissions(temporary, fs::perms::all);
  HostState(file, subject_).Save(Bytes("place"));
  EXPECT_EQ(HostState(file, subject_).Load(), Bytes("place"));
  EXPECT_EQ(ModeOf(file), "0600");
  EXPECT_FALSE(fs::exists(temporary));
}

}  // namespace
}  // namespace platform
