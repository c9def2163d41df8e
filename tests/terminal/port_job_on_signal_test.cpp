// A print job's lines gathered and not yet sent when the process ends with the job still open:
// a signal that ends it, the terminal's hang-up, or exit(). Each case runs in a child process
// with a terminal restore armed on a pseudo-terminal, as the real viewer has, and a job of a
// few lines (less than a page) on LPT1; once the child is gone, the lines must be at the
// destination: a device (a plain file here), or a print command, which gets them before its
// group is ended (this one ignores SIGTERM, and copies its input to a file as it reads it). A
// command that has gone takes nothing, and its pipe's broken end must not change how the
// process ends.
#include <sys/wait.h>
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
#include "tests/terminal/ways_out.h"

namespace platform::terminal {
namespace {

namespace fs = std::filesystem;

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
  ArmTerminalRestoreOnAPty();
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
  EndTheWay(c);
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
    EXPECT_TRUE(EndedAsAsked(c, status)) << d.name;
    EXPECT_EQ(ReadFile(out), d.received) << d.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, PortJobOnSignal, kEveryWayOut, WayOutName);

}  // namespace
}  // namespace platform::terminal
