// A state saved and not yet written when the process ends before its next quiet moment: a
// signal that ends it, the terminal's hang-up, or exit(). Each case runs in a child process
// with a terminal restore armed on a pseudo-terminal, as the real viewer has; the state must
// be in the file once the child is gone, and the child must end as it would have.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/host_state.h"
#include "platform/terminal/terminal_restore.h"

namespace platform::terminal {
namespace {

namespace fs = std::filesystem;

enum class End { kSignal, kHangUp, kExit };

struct EndCase {
  const char* name;
  End end;
  int signal;  // kSignal: the one raised; the child's expected end otherwise
};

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
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(90);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  RestorePlan plan;
  plan.fd = slave;
  if (slave < 0 || tcgetattr(slave, &plan.modes) != 0) _exit(91);
  plan.runningModes = plan.modes;
  plan.bytes = "\x1b[?1049l";
  if (!ArmTerminalRestore(plan)) _exit(92);
  // Never destroyed: the process ends with the write pending.
  auto* state = new HostState(file, subject);
  const std::string place = "la page 2";
  state->Save(std::vector<std::uint8_t>(place.begin(), place.end()));
  auto* user = new HostState(userFile);
  const std::string texts = "les textes";
  user->Save(std::vector<std::uint8_t>(texts.begin(), texts.end()));
  if (!state->Pending() || fs::exists(file) || !user->Pending() || fs::exists(userFile)) _exit(93);
  switch (c.end) {
    case End::kSignal:
      raise(c.signal);
      break;
    case End::kHangUp:
      EndAsHangUp();
    case End::kExit:
      std::exit(7);
  }
  _exit(94);  // the signal did not end it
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
  if (c.end == End::kExit) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "status " << status;
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
  }
  const std::string place = "la page 2";
  EXPECT_EQ(HostState(file, subject).Load(), std::vector<std::uint8_t>(place.begin(), place.end()));
  const std::string texts = "les textes";
  EXPECT_EQ(HostState(userFile).Load(), std::vector<std::uint8_t>(texts.begin(), texts.end()))
      << "the user's state, staged beside the book's";
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 2)
      << "no temporary file is left beside them";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StateOnSignal,
    testing::Values(EndCase{"Term", End::kSignal, SIGTERM}, EndCase{"Int", End::kSignal, SIGINT},
                    EndCase{"Hup", End::kSignal, SIGHUP},
                    EndCase{"TerminalGone", End::kHangUp, SIGHUP}, EndCase{"Exit", End::kExit, 0}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::terminal
