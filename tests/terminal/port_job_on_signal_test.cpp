// A print job's lines gathered and not yet sent when the process ends with the job still open:
// a signal that ends it, the terminal's hang-up, or exit(). Each case runs in a child process
// with a terminal restore armed on a pseudo-terminal, as the real viewer has, and a job of a
// few lines (less than a page) on LPT1; once the child is gone, the lines must be at the
// destination: a device (a plain file here), or a print command, which gets them before its
// group is ended (this one ignores SIGTERM, and copies its input to a file as it reads it). A
// command that has gone takes nothing, and its pipe's broken end must not change how the
// process ends.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/machine.h"
#include "platform/dos/dos.h"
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

constexpr std::string_view kJob = "Ligne 1\r\nLigne 2\r\nLigne 3\r\n";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PortJobOnSignal : public testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("marqelot-port-signal-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// The child: a terminal armed, the job's lines written to LPT1 and left gathered (the job is
// never closed, its machine never destroyed), then the way out.
[[noreturn]] void RunChild(const EndCase& c, const DeviceConnection& connection,
                           const fs::path& directory, const fs::path& out) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(90);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  RestorePlan plan;
  plan.fd = slave;
  if (slave < 0 || tcgetattr(slave, &plan.modes) != 0) _exit(91);
  plan.runningModes = plan.modes;
  plan.bytes = "\x1b[?1049l";
  if (!ArmTerminalRestore(plan)) _exit(92);
  MachineSettings settings;
  settings.currentDirectory = directory.string();
  settings.devices["LPT1"] = connection;
  auto* machine = new Machine(settings);
  const DosResult<std::uint16_t> handle = machine->Dos().Open("LPT1", 1);
  if (!handle.Ok()) _exit(93);
  for (std::size_t at = 0; at < kJob.size(); at += 9) {
    const std::string_view line = kJob.substr(at, 9);
    machine->Dos().Write(handle.value,
                         {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
  }
  // Time enough for a command that had the lines to have copied them.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!ReadFile(out).empty()) _exit(94);  // sent already: nothing here to test
  switch (c.end) {
    case End::kSignal:
      raise(c.signal);
      break;
    case End::kHangUp:
      EndAsHangUp();
    case End::kExit:
      std::exit(7);
  }
  _exit(95);  // the signal did not end it
}

TEST_P(PortJobOnSignal, LeavesTheGatheredLinesAtTheDestination) {
  const EndCase& c = GetParam();
  const fs::path out = dir_ / "lpt1.out";
  struct Destination {
    const char* name;
    DeviceConnection connection;
    std::string_view received;
  };
  const Destination destinations[] = {
      {"a device", DeviceConnection::DeviceFile(out.string()), kJob},
      {"a command", DeviceConnection::Pipe("trap '' TERM; exec cat > '" + out.string() + "'"),
       kJob},
      {"a command that has gone", DeviceConnection::Pipe("exit 0"), ""},
  };
  for (const Destination& d : destinations) {
    std::ofstream(out, std::ios::binary | std::ios::trunc).close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunChild(c, d.connection, dir_, out);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.end == End::kExit) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << d.name << ": status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
          << d.name << ": status " << status;
    }
    EXPECT_EQ(ReadFile(out), d.received) << d.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PortJobOnSignal,
    testing::Values(EndCase{"Term", End::kSignal, SIGTERM}, EndCase{"Int", End::kSignal, SIGINT},
                    EndCase{"Hup", End::kSignal, SIGHUP},
                    EndCase{"TerminalGone", End::kHangUp, SIGHUP}, EndCase{"Exit", End::kExit, 0}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::terminal
