// A state saved and not yet written when the process ends before its next quiet moment: a
// signal that ends it, the terminal's hang-up, or exit(). Each case runs in a child process
// with a terminal restore armed on a pseudo-terminal, as the real viewer has; the state must
// be in the file once the child is gone, and the child must end as it would have.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/host_state.h"
#include "tests/terminal/ways_out.h"

namespace platform::terminal {
namespace {

namespace fs = std::filesystem;

class StateOnSignal : public testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("marqelot-state-signal-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "livre", std::ios::binary) << "le livre";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// The child: a terminal armed, a state saved for the book and one for the user, both left
// pending, then the way out.
[[noreturn]] void RunChild(const EndCase& c, const fs::path& file, const fs::path& subject,
                           const fs::path& userFile) {
  ArmTerminalRestoreOnAPty();
  // Never destroyed: the process ends with the write pending.
  auto* state = new HostState(file, subject);
  const std::string place = "la page 2";
  state->Save(std::vector<std::uint8_t>(place.begin(), place.end()));
  auto* user = new HostState(userFile);
  const std::string texts = "les textes";
  user->Save(std::vector<std::uint8_t>(texts.begin(), texts.end()));
  if (!state->Pending() || fs::exists(file) || !user->Pending() || fs::exists(userFile)) _exit(93);
  EndTheWay(c);
}

TEST_P(StateOnSignal, LeavesThePendingStateWritten) {
  const EndCase& c = GetParam();
  const fs::path file = dir_ / "etat" / "livre.state";
  const fs::path subject = dir_ / "livre";
  const fs::path userFile = dir_ / "etat" / "user.state";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) RunChild(c, file, subject, userFile);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(EndedAsAsked(c, status));
  const std::string place = "la page 2";
  EXPECT_EQ(HostState(file, subject).Load(), std::vector<std::uint8_t>(place.begin(), place.end()));
  const std::string texts = "les textes";
  EXPECT_EQ(HostState(userFile).Load(), std::vector<std::uint8_t>(texts.begin(), texts.end()))
      << "the user's state, staged beside the book's";
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 2)
      << "no temporary file is left beside them";
}

INSTANTIATE_TEST_SUITE_P(Ends, StateOnSignal, kEveryWayOut, WayOutName);

}  // namespace
}  // namespace platform::terminal
