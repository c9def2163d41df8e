// The real viewer on a pseudo-terminal of its own, as a terminal emulator runs it: a test
// folder (its reading places in state/ there), books built with this build's writer, the
// viewer started on an 80 x 25 terminal and its output read from the master side.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace viewer_pty {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

class ViewerOnPty : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marqelot_pty_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "state");
  }
  void TearDown() override {
    if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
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

  // Runs `book` as itself on a new 80 x 25 pseudo-terminal, in a session of its own with the
  // terminal as its controlling one, from the test's folder; SIGHUP ignored when asked.
  // Gives the master side, or -1.
  int Start(const fs::path& book, bool ignoreHangUp = false) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      if (!text.starts_with("TERM=") && !text.starts_with("LANG=") &&
          !text.starts_with("LC_ALL=") && !text.starts_with("XDG_STATE_HOME=") &&
          !text.starts_with("MARQELOT_STATE=")) {
        environment.emplace_back(text);
      }
    }
    environment.push_back("TERM=xterm-256color");
    environment.push_back("LANG=C.UTF-8");
    environment.push_back("XDG_STATE_HOME=" + (dir_ / "state").string());
    environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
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
      signal(SIGHUP, ignoreHangUp ? SIG_IGN : SIG_DFL);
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

  // Reads what the viewer sends until it has sent nothing for `quiet`.
  static void ReadUntilQuiet(int master, milliseconds quiet, std::string& output) {
    for (;;) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(quiet.count())) <= 0) return;
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return;
      output.append(buffer, static_cast<std::size_t>(n));
    }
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

  fs::path dir_;
  pid_t child_ = -1;
  // Variables ("NAME=value") the next Start gives the viewer besides its own.
  std::vector<std::string> extraEnvironment_;
};

}  // namespace viewer_pty
