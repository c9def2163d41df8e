#include "platform/terminal/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/staged_state.h"
#include "platform/host/child_groups.h"

namespace platform::terminal {

namespace {

constexpr std::size_t kMaxBytes = 256;

// Signals after which the terminal must be given back: the terminating ones are then raised
// again with the action the process had before, so that it ends as it would have.
constexpr std::array<int, 8> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                               SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

struct ArmedTerminal {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t palette_changed = 0;
  volatile sig_atomic_t resize_fd = -1;
  int fd = -1;
  termios modes{};
  termios running_modes{};
  char bytes[2][kMaxBytes] = {};
  std::size_t length[2] = {0, 0};
  char take_over[kMaxBytes] = {};
  std::size_t take_over_length = 0;
  volatile sig_atomic_t stopped = 0;
  struct sigaction previous[kEndingSignals.size()] = {};
  bool installed[kEndingSignals.size()] = {};
  struct sigaction previous_winch {};
  struct sigaction previous_tstp {};
  struct sigaction previous_cont {};
  bool tstp_installed = false;
  bool atexit_registered = false;
};

ArmedTerminal g_terminal;  // see the header: a signal handler reaches nothing else

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write(2), tcsetattr(3) and plain memory only.
void RestoreOnce() {
  if (g_terminal.armed == 0) return;
  g_terminal.armed = 0;
  const int which = g_terminal.palette_changed != 0 ? 1 : 0;
  const int saved_errno = errno;
  WriteAll(g_terminal.fd, g_terminal.bytes[which], g_terminal.length[which]);
  tcsetattr(g_terminal.fd, TCSANOW, &g_terminal.modes);
  errno = saved_errno;
}

int SignalIndex(int sig) {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == sig) return static_cast<int>(i);
  }
  return -1;
}

// What the process leaves as it ends by a signal or a hang-up: the terminal given back, the
// reading place saved and not yet written and a file's or a port job's writes gathered and not
// yet sent (staged_state.h) written, and the print commands and programs the run started ended
// with it (after their input: a command has its job's bytes as it would have had them sent
// line by line, and what it does with them as its group is ended is its own).
void LeaveAsTheProcessEnds() {
  RestoreOnce();
  WriteStagedOutput();
  WriteStagedState();
  EndAllChildGroups();
}

void OnEndingSignal(int sig) {
  LeaveAsTheProcessEnds();
  const int i = SignalIndex(sig);
  if (i >= 0) sigaction(sig, &g_terminal.previous[i], nullptr);
  // Delivered again once this handler returns (the signal is blocked meanwhile): a fault
  // re-executes the faulting instruction anyway, and the others take the earlier action.
  raise(sig);
}

void Notify(char byte) {
  const int fd = g_terminal.resize_fd;
  if (fd < 0) return;
  const int saved_errno = errno;
  [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  errno = saved_errno;
}

void OnWindowChange(int) {
  Notify(notice::kResized);
}

void OnStopRequest(int sig);
void OnContinue(int);

void CatchStopRequests() {
  struct sigaction action {};
  action.sa_handler = OnStopRequest;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

// Gives the terminal back, then stops as the request asked; the handler of SIGCONT takes
// the terminal again.
void OnStopRequest(int sig) {
  const int saved_errno = errno;
  if (g_terminal.armed != 0 && g_terminal.stopped == 0) {
    g_terminal.stopped = 1;
    const int which = g_terminal.palette_changed != 0 ? 1 : 0;
    WriteAll(g_terminal.fd, g_terminal.bytes[which], g_terminal.length[which]);
    tcsetattr(g_terminal.fd, TCSANOW, &g_terminal.modes);
  }
  // A stopped viewer leaves nothing of its own running: its print command stops with it.
  StopAllChildGroups();
  signal(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);  // stops here until continued
  CatchStopRequests();
  // In an orphaned process group the system discards the stop: nobody could continue the
  // process. It then runs on, and must have its terminal back.
  if (g_terminal.stopped != 0) OnContinue(SIGCONT);
  errno = saved_errno;
}

void OnContinue(int) {
  ContinueAllChildGroups();
  if (g_terminal.armed == 0) return;
  const int saved_errno = errno;
  g_terminal.stopped = 0;
  tcsetattr(g_terminal.fd, TCSANOW, &g_terminal.running_modes);
  WriteAll(g_terminal.fd, g_terminal.take_over, g_terminal.take_over_length);
  errno = saved_errno;
  Notify(notice::kContinued);
}

void RestoreAtExit() {
  RestoreTerminalNow();
  WriteStagedOutput();
  WriteStagedState();
}

void InstallHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction current {};
    sigaction(kEndingSignals[i], nullptr, &current);
    g_terminal.installed[i] = false;
    if (current.sa_handler == SIG_IGN) continue;  // nohup and friends keep their choice
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_terminal.installed[i] = sigaction(kEndingSignals[i], &action, &g_terminal.previous[i]) == 0;
  }
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &g_terminal.previous_winch);

  struct sigaction current_tstp {};
  sigaction(SIGTSTP, nullptr, &current_tstp);
  g_terminal.tstp_installed = current_tstp.sa_handler != SIG_IGN;
  if (g_terminal.tstp_installed) {
    g_terminal.previous_tstp = current_tstp;
    CatchStopRequests();
  }
  struct sigaction cont {};
  cont.sa_handler = OnContinue;
  sigemptyset(&cont.sa_mask);
  cont.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &cont, &g_terminal.previous_cont);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (g_terminal.installed[i]) sigaction(kEndingSignals[i], &g_terminal.previous[i], nullptr);
    g_terminal.installed[i] = false;
  }
  sigaction(SIGWINCH, &g_terminal.previous_winch, nullptr);
  if (g_terminal.tstp_installed) sigaction(SIGTSTP, &g_terminal.previous_tstp, nullptr);
  g_terminal.tstp_installed = false;
  sigaction(SIGCONT, &g_terminal.previous_cont, nullptr);
}

}  // namespace

bool ArmTerminalRestore(const RestorePlan& plan) {
  if (g_terminal.armed != 0) return false;
  if (plan.bytes.size() > kMaxBytes || plan.bytes_after_palette.size() > kMaxBytes ||
      plan.take_over.size() > kMaxBytes) {
    return false;
  }
  g_terminal.fd = plan.fd;
  g_terminal.modes = plan.modes;
  // string_view::copy, not memcpy: a plan may leave a part empty (a null data pointer).
  g_terminal.length[0] = plan.bytes.copy(g_terminal.bytes[0], kMaxBytes);
  g_terminal.length[1] = plan.bytes_after_palette.copy(g_terminal.bytes[1], kMaxBytes);
  g_terminal.running_modes = plan.running_modes;
  g_terminal.take_over_length = plan.take_over.copy(g_terminal.take_over, kMaxBytes);
  g_terminal.stopped = 0;
  g_terminal.palette_changed = 0;
  g_terminal.armed = 1;
  InstallHandlers();
  if (!g_terminal.atexit_registered) {
    g_terminal.atexit_registered = std::atexit(RestoreAtExit) == 0;
  }
  return true;
}

void NoteTerminalPaletteChanged() {
  g_terminal.palette_changed = 1;
}

void SetResizeNotifier(int fd) {
  g_terminal.resize_fd = fd;
}

void RestoreTerminalNow() {
  if (g_terminal.armed == 0) return;
  RestoreOnce();
  RemoveHandlers();
  g_terminal.resize_fd = -1;
}

void EndAsHangUp() {
  LeaveAsTheProcessEnds();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
  sigset_t hang_up;
  sigemptyset(&hang_up);
  sigaddset(&hang_up, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &hang_up, nullptr);
  raise(SIGHUP);
  _exit(128 + SIGHUP);  // not reached: the signal ends the process
}

}  // namespace platform::terminal
