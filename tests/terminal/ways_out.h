// The ways a viewer's process ends before its next quiet moment, for the tests that check
// what it leaves behind (the pending reading state, a print job's gathered lines): a signal
// that ends it, the terminal's hang-up, or exit(). Each test runs the case in a child process
// whose terminal restore is armed on a pseudo-terminal, as the real viewer's is.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_restore.h"

namespace platform::terminal {

enum class End { kSignal, kHangUp, kExit };

struct EndCase {
  const char* name;
  End end;
  int signal;  // kSignal: the one raised; the child's expected end otherwise
};

// exit()'s status in the kExit case.
constexpr int kExitStatus = 7;

inline const auto kEveryWayOut =
    testing::Values(EndCase{"Term", End::kSignal, SIGTERM}, EndCase{"Int", End::kSignal, SIGINT},
                    EndCase{"Hup", End::kSignal, SIGHUP},
                    EndCase{"TerminalGone", End::kHangUp, SIGHUP}, EndCase{"Exit", End::kExit, 0});

inline std::string WayOutName(const testing::TestParamInfo<EndCase>& info) {
  return info.param.name;
}

// In the child: a pseudo-terminal opened and the terminal restore armed on it (the child
// exits 90-92 when it cannot be).
inline void ArmTerminalRestoreOnAPty() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(90);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  RestorePlan plan;
  plan.fd = slave;
  if (slave < 0 || tcgetattr(slave, &plan.modes) != 0) _exit(91);
  plan.runningModes = plan.modes;
  plan.bytes = "\x1b[?1049l";
  if (!ArmTerminalRestore(plan)) _exit(92);
}

// In the child: the way out. A signal that does not end it exits 95.
[[noreturn]] inline void EndTheWay(const EndCase& c) {
  switch (c.end) {
    case End::kSignal:
      raise(c.signal);
      break;
    case End::kHangUp:
      EndAsHangUp();
    case End::kExit:
      std::exit(kExitStatus);
  }
  _exit(95);
}

// In the parent: whether the child's wait status is the end its case asks for.
inline testing::AssertionResult EndedAsAsked(const EndCase& c, int status) {
  const bool asked = c.end == End::kExit ? WIFEXITED(status) && WEXITSTATUS(status) == kExitStatus
                                         : WIFSIGNALED(status) && WTERMSIG(status) == c.signal;
  if (asked) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "wait status " << status;
}

}  // namespace platform::terminal
