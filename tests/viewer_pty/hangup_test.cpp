// The terminal going away under the real viewer: its emulator closes the pseudo-terminal's
// master side once the first screen is drawn. The viewer ends at once, killed by SIGHUP as a
// hang-up ends it, also when it was started with SIGHUP ignored (`trap "" HUP`, nohup), where
// only the terminal's end tells it; it spends no processor time meanwhile, and a script's
// host program that was running goes with it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A book whose start chapter is a script that runs a host program: it writes its process id
// into programme.pid (in the viewer's directory) and waits, long after any test is over.
constexpr const char* kScriptSource =
    "@chapter Sommaire\n"
    "|Ceci est Sommaire.\n"
    "@chapter Introduction\n"
    "type: E\n"
    "|CLS 7\n"
    "|*echo $$ > programme.pid; echo attend; exec sleep 300\n"
    "|PAUSE\n";

double CpuSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class ViewerHangUp : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marqelot_hangup_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "state");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Builds a book from `source` (a file or folder) with this build's writer and viewer.
  fs::path Build(const fs::path& source) const {
    const fs::path book = dir_ / "livre";
    const std::string command = std::string(MARQELOT_BOOK_TOOL) + " build '" + source.string() +
                                "' -o '" + book.string() +
                                "' --viewer " MARQELOT_VIEWER " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return book;
  }
  fs::path BuildScriptBook() const {
    const fs::path source = dir_ / "script.book";
    std::ofstream(source) << kScriptSource;
    return Build(source);
  }

  // Runs `book` as itself on a new 80 x 25 pseudo-terminal, in a session of its own with the
  // terminal as its controlling one, from the test's folder; SIGHUP ignored when asked.
  // Gives the master side, or -1.
  int Start(const fs::path& book, bool ignore_hang_up) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      if (!text.starts_with("TERM=") && !text.starts_with("LANG=") &&
          !text.starts_with("LC_ALL=") && !text.starts_with("XDG_STATE_HOME=")) {
        environment.emplace_back(text);
      }
    }
    environment.push_back("TERM=xterm-256color");
    environment.push_back("LANG=C.UTF-8");
    environment.push_back("XDG_STATE_HOME=" + (dir_ / "state").string());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string path = book.string();
    const std::string folder = dir_.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};

    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    child_ = forkpty(&master, nullptr, nullptr, &size);
    if (child_ < 0) return -1;
    if (child_ == 0) {
      signal(SIGHUP, ignore_hang_up ? SIG_IGN : SIG_DFL);
      if (chdir(folder.c_str()) == 0) execve(argv[0], argv, envp.data());
      _exit(127);
    }
    return master;
  }

  // Reads what the viewer sends until `text` is among it; false after 20 s without it.
  static bool ReadUntil(int master, std::string_view text, std::string& output) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    while (output.find(text) == std::string::npos) {
      if (steady_clock::now() > deadline) return false;
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  // Waits up to `bound` for the viewer to end; when it has not, kills it (and says so).
  bool WaitForEnd(milliseconds bound, int& status, rusage& usage) {
    const auto deadline = steady_clock::now() + bound;
    while (steady_clock::now() < deadline) {
      if (wait4(child_, &status, WNOHANG, &usage) == child_) return true;
      std::this_thread::sleep_for(milliseconds(5));
    }
    kill(child_, SIGKILL);
    wait4(child_, &status, 0, &usage);
    return false;
  }

  // The process id that the script's program wrote, once it has written it; 0 after 20 s.
  pid_t ProgramId() const {
    for (int i = 0; i < 2000; ++i) {
      pid_t pid = 0;
      std::ifstream(dir_ / "programme.pid") >> pid;
      if (pid > 0) return pid;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return 0;
  }

  fs::path dir_;
  pid_t child_ = -1;
};

struct HangUpCase {
  const char* name;
  bool ignore_hang_up;
  bool script;  // the book's script is running a host program; else the sample book
};

void PrintTo(const HangUpCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosedTerminal : public ViewerHangUp, public testing::WithParamInterface<HangUpCase> {};

TEST_P(ClosedTerminal, EndsTheViewerAsAHangUpWithoutSpinningAndEndsItsProgram) {
  const HangUpCase& c = GetParam();
  const fs::path book = c.script ? BuildScriptBook() : Build(MARQELOT_SAMPLE_DIR);
  const int master = Start(book, c.ignore_hang_up);
  ASSERT_GE(master, 0);
  std::string output;
  const bool drawn =
      ReadUntil(master, c.script ? "attend" : "Bienvenue dans le livre d'exemple", output);
  const pid_t program = c.script && drawn ? ProgramId() : 0;
  close(master);  // the terminal emulator goes away
  int status = 0;
  rusage usage{};
  // It takes milliseconds; a viewer that keeps reading its gone terminal is still running
  // after a second.
  const bool ended = WaitForEnd(milliseconds(1000), status, usage);
  ASSERT_TRUE(drawn) << output;
  EXPECT_TRUE(ended) << "still running a second after its terminal went away";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
  // Starting and drawing the first screen take a few hundredths of a second, even under the
  // sanitizers; reading a gone terminal over and over takes a whole core while it lasts.
  EXPECT_LT(CpuSeconds(usage), 0.5) << "processor time used";
  if (c.script) {
    ASSERT_GT(program, 0);
    const int found = kill(program, 0);
    const int error = errno;
    if (found == 0) kill(program, SIGKILL);  // not left behind by a failed run
    EXPECT_EQ(found, -1) << "the script's program " << program << " outlived the viewer";
    EXPECT_EQ(error, ESRCH);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedTerminal,
                         testing::Values(HangUpCase{"SampleHangUpIgnored", true, false},
                                         HangUpCase{"SampleHangUpDefault", false, false},
                                         HangUpCase{"ProgramHangUpIgnored", true, true},
                                         HangUpCase{"ProgramHangUpDefault", false, true}),
                         [](const testing::TestParamInfo<HangUpCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
