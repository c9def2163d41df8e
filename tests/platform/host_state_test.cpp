/*
 * Checks that bytes saved for a subject file come back only while that file holds the same bytes,
 * and that a save or load that cannot work gives an empty result instead of an error. The fixture
 * gives each test a directory with one subject in it. Most saves and loads build their own
 * HostState, so a result cannot come from a member kept since the save.
 */
#include "platform/core/host_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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

TEST_F(HostStateTest, FailuresAreSilent) {
  HostState off;
  EXPECT_FALSE(off.enabled());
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

}  // namespace
}  // namespace platform
