// The real sample book on an 80 x 25 pseudo-terminal, printing its introduction to LPT1
// plugged into a command that never reads (`yes`, which runs flat out): whatever signal then
// ends the viewer, the command's process group goes with it. The viewer is started as a
// shell starts a job (its own process group, in the foreground of the terminal, its parent in
// the same session), so that SIGTSTP really stops it and a later SIGCONT lets it go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/build_book.h"
#include "tests/support/param_names.h"
#include "tests/support/watchdog.h"  // PidFromFile

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Waits up to `limit` for `done`, looking every 10 ms.
bool Within(milliseconds limit, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

// The state letter of /proc/PID/stat ('R', 'S', 'T' stopped, 'Z'), or 0 when there is none.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

std::string CommandName(pid_t pid);

// Nothing is left of the `yes` that `pid` led: no process of its group, not the command
// itself (a process that was never a group's leader has no group to find), no zombie of it.
// A pid that another program has taken since counts as gone.
bool CommandGone(pid_t pid) {
  if (::kill(-pid, 0) == 0 || errno != ESRCH) return false;
  return (::kill(pid, 0) == -1 && errno == ESRCH) || CommandName(pid) != "yes";
}

// The viewer on a pseudo-terminal of its own, under a stand-in for a shell: a session leader
// that holds the terminal, puts the viewer in its own foreground group and waits for it. What
// the viewer writes is read all along (so that it never waits on a full terminal) into a
// terminal's screen, where the test looks for text: the viewer sends only the cells that
// changed, so a text on the screen need not be one run of the bytes sent.
class ViewerOnPty {
 public:
  ViewerOnPty(const std::string& program, const std::vector<std::string>& environment,
              const std::string& directory) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    // Everything the children use is made before the fork: they only make system calls.
    std::vector<std::string> strings = environment;
    std::vector<char*> envp;
    for (std::string& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    shell_ = ::fork();
    if (shell_ == 0) {
      ::setsid();
      const int tty = ::open(slave.c_str(), O_RDWR);  // the session's controlling terminal
      if (tty < 0) ::_exit(126);
      ::ioctl(tty, TIOCSWINSZ, &size);
      ::signal(SIGTTOU, SIG_IGN);  // the shell hands the foreground over
      const pid_t viewer = ::fork();
      if (viewer == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(tty, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        if (tty > 2) ::close(tty);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
      }
      ::setpgid(viewer, viewer);
      ::tcsetpgrp(tty, viewer);
      [[maybe_unused]] const ssize_t sent = ::write(report[1], &viewer, sizeof viewer);
      int status = 0;
      while (::waitpid(viewer, &status, 0) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(report[1]);
    if (::read(report[0], &viewer_, sizeof viewer_) != static_cast<ssize_t>(sizeof viewer_)) {
      viewer_ = -1;
    }
    ::close(report[0]);
    terminal_ = vterm_new(25, 80);
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    vterm_screen_reset(screen_, 1);
    reader_ = std::thread([this] { ReadAll(); });
  }

  ~ViewerOnPty() {
    if (viewer_ > 0) ::kill(viewer_, SIGKILL);
    if (shell_ > 0) {
      ::kill(shell_, SIGKILL);
      ::waitpid(shell_, nullptr, 0);
    }
    done_ = true;
    if (reader_.joinable()) reader_.join();
    if (terminal_ != nullptr) vterm_free(terminal_);
    if (master_ >= 0) ::close(master_);
  }
  ViewerOnPty(const ViewerOnPty&) = delete;
  ViewerOnPty& operator=(const ViewerOnPty&) = delete;

  pid_t Viewer() const { return viewer_; }

  // Whether one row of the screen holds `text` (UTF-8).
  bool Shows(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (screen_ == nullptr) return false;
    for (int row = 0; row < 25; ++row) {
      char line[80 * 4 + 1] = {};
      const std::size_t length =
          vterm_screen_get_text(screen_, line, sizeof line - 1, VTermRect{row, row + 1, 0, 80});
      if (std::string_view(line, length).find(text) != std::string_view::npos) return true;
    }
    return false;
  }
  void Send(std::string_view bytes) {
    [[maybe_unused]] const ssize_t sent = ::write(master_, bytes.data(), bytes.size());
  }
  // Whether the viewer has ended: its shell saw it go, and has ended in turn.
  bool Ended() {
    if (shell_ <= 0) return true;
    if (::waitpid(shell_, nullptr, WNOHANG) != shell_) return false;
    shell_ = -1;
    viewer_ = -1;
    return true;
  }

 private:
  void ReadAll() {
    char buffer[4096];
    while (!done_) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) {
        std::this_thread::sleep_for(milliseconds(5));  // the terminal is hung up: nothing more
        continue;
      }
      std::lock_guard lock(mutex_);
      vterm_input_write(terminal_, buffer, static_cast<std::size_t>(got));
      vterm_screen_flush_damage(screen_);
    }
  }

  int master_ = -1;
  pid_t shell_ = -1;
  pid_t viewer_ = -1;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::thread reader_;
};

// The name the process `pid` runs under, "" when there is none.
std::string CommandName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Kills the `yes` that the pid `pid` holds names when the scope ends, if it is still there:
// only that program, since the pid of one that has gone may already be another's.
struct KillLeftOver {
  const pid_t& pid;
  ~KillLeftOver() {
    if (pid > 0 && CommandName(pid) == "yes") ::kill(pid, SIGKILL);
  }
};

struct SignalCase {
  std::string name;
  std::vector<int> signals;  // sent one after the other to the viewer
};

class PrintCommandOnSignal : public testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marqelot-print-pty-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
    book_ = (work_ / "livre").string();
    const std::string build = marqelot_test::BuildBookCommand(
        MARQELOT_BOOK_TOOL, MARQELOT_SAMPLE_DIR, book_, MARQELOT_VIEWER);
    ASSERT_TRUE(marqelot_test::BuildBook(build)) << build;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  std::vector<std::string> Environment() const {
    const char* path = std::getenv("PATH");
    return {"TERM=xterm-256color",
            "LANG=C.UTF-8",
            "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"),
            "HOME=" + work_.string(),
            "XDG_STATE_HOME=" + work_.string(),
            "MARQELOT_LPT1=|echo $$ > '" + PidFile() + "'; exec yes > /dev/null"};
  }
  std::string PidFile() const { return (work_ / "pid").string(); }

  fs::path work_;
  std::string book_;
};

TEST_P(PrintCommandOnSignal, EndsTheViewerAndTheCommandsGroup) {
  const SignalCase& c = GetParam();
  pid_t command = -1;
  // However the test ends, no `yes` is left running flat out.
  const KillLeftOver leftOver{command};
  {
    ViewerOnPty pty(book_, Environment(), work_.string());
    ASSERT_GT(pty.Viewer(), 0);
    ASSERT_TRUE(Within(milliseconds(10'000), [&] { return pty.Shows("Bienvenue"); }))
        << "the book did not open";
    // Keys typed during the short pause after a chapter is drawn are emptied.
    std::this_thread::sleep_for(milliseconds(700));
    pty.Send("\x1bp");  // Alt+P
    ASSERT_TRUE(Within(milliseconds(5'000), [&] { return pty.Shows("Choix du p"); }));
    pty.Send("i");
    ASSERT_TRUE(Within(milliseconds(10'000), [&] {
      command = marqelot_test::PidFromFile(PidFile());
      return command > 0;
    })) << "the command did not start";
    // The job's progress window reaches the terminal only while the viewer goes on running.
    EXPECT_TRUE(Within(milliseconds(5'000), [&] {
      return pty.Shows("Appuyez sur une touche pour interrompre");
    })) << "the job's screen never came: the viewer is blocked";
    EXPECT_EQ(::getpgid(command), command) << "the command leads a group of its own";
    for (const int signal : c.signals) {
      ASSERT_EQ(::kill(pty.Viewer(), signal), 0);
      if (signal == SIGTSTP) {
        EXPECT_TRUE(Within(milliseconds(2'000), [&] { return ProcessState(pty.Viewer()) == 'T'; }))
            << "the viewer did not stop";
        EXPECT_TRUE(Within(milliseconds(2'000), [&] { return ProcessState(command) == 'T'; }))
            << "the command runs on while the viewer is stopped";
      }
    }
    EXPECT_TRUE(Within(milliseconds(5'000), [&] { return pty.Ended(); })) << "the viewer runs on";
    EXPECT_TRUE(Within(milliseconds(1'000), [&] { return CommandGone(command); }))
        << "the command's group outlived the viewer";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PrintCommandOnSignal,
    testing::Values(SignalCase{"SIGTERM", {SIGTERM}}, SignalCase{"SIGHUP", {SIGHUP}},
                    SignalCase{"SIGINT", {SIGINT}}, SignalCase{"SIGQUIT", {SIGQUIT}},
                    SignalCase{"SIGTSTP then SIGTERM then SIGCONT", {SIGTSTP, SIGTERM, SIGCONT}}),
    marqelot_test::RowNamedBy<&SignalCase::name>());

}  // namespace
