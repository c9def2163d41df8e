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
  volatile sig_atomic_t paletteChanged = 0;
  volatile sig_atomic_t resizeFd = -1;
  int fd = -1;
  termios modes{};
  termios runningModes{};
  char bytes[2][kMaxBytes] = {};
  std::size_t length[2] = {0, 0};
  char takeOver[kMaxBytes] = {};
  std::size_t takeOverLength = 0;
  volatile sig_atomic_t stopped = 0;
  struct sigaction previous[kEndingSignals.size()] = {};
  bool installed[kEndingSignals.size()] = {};
  struct sigaction previousWinch {};
  struct sigaction previousTstp {};
  struct sigaction previousCont {};
  bool tstpInstalled = false;
  bool atexitRegistered = false;
};

ArmedTerminal gTerminal;  // see the header: a signal handler reaches nothing else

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
  if (gTerminal.armed == 0) return;
  gTerminal.armed = 0;
  const int which = gTerminal.paletteChanged != 0 ? 1 : 0;
  const int savedErrno = errno;
  WriteAll(gTerminal.fd, gTerminal.bytes[which], gTerminal.length[which]);
  tcsetattr(gTerminal.fd, TCSANOW, &gTerminal.modes);
  errno = savedErrno;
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
  if (i >= 0) sigaction(sig, &gTerminal.previous[i], nullptr);
  // Delivered again once this handler returns (the signal is blocked meanwhile): a fault
  // re-executes the faulting instruction anyway, and the others take the earlier action.
  raise(sig);
}

void Notify(char byte) {
  const int fd = gTerminal.resizeFd;
  if (fd < 0) return;
  const int savedErrno = errno;
  [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  errno = savedErrno;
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
  const int savedErrno = errno;
  if (gTerminal.armed != 0 && gTerminal.stopped == 0) {
    gTerminal.stopped = 1;
    const int which = gTerminal.paletteChanged != 0 ? 1 : 0;
    WriteAll(gTerminal.fd, gTerminal.bytes[which], gTerminal.length[which]);
    tcsetattr(gTerminal.fd, TCSANOW, &gTerminal.modes);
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
  if (gTerminal.stopped != 0) OnContinue(SIGCONT);
  errno = savedErrno;
}

void OnContinue(int) {
  ContinueAllChildGroups();
  if (gTerminal.armed == 0) return;
  const int savedErrno = errno;
  gTerminal.stopped = 0;
  tcsetattr(gTerminal.fd, TCSANOW, &gTerminal.runningModes);
  WriteAll(gTerminal.fd, gTerminal.takeOver, gTerminal.takeOverLength);
  errno = savedErrno;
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
    gTerminal.installed[i] = false;
    if (current.sa_handler == SIG_IGN) continue;  // nohup and friends keep their choice
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    gTerminal.installed[i] = sigaction(kEndingSignals[i], &action, &gTerminal.previous[i]) == 0;
  }
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &gTerminal.previousWinch);

  struct sigaction currentTstp {};
  sigaction(SIGTSTP, nullptr, &currentTstp);
  gTerminal.tstpInstalled = currentTstp.sa_handler != SIG_IGN;
  if (gTerminal.tstpInstalled) {
    gTerminal.previousTstp = currentTstp;
    CatchStopRequests();
  }
  struct sigaction cont {};
  cont.sa_handler = OnContinue;
  sigemptyset(&cont.sa_mask);
  cont.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &cont, &gTerminal.previousCont);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (gTerminal.installed[i]) sigaction(kEndingSignals[i], &gTerminal.previous[i], nullptr);
    gTerminal.installed[i] = false;
  }
  sigaction(SIGWINCH, &gTerminal.previousWinch, nullptr);
  if (gTerminal.tstpInstalled) sigaction(SIGTSTP, &gTerminal.previousTstp, nullptr);
  gTerminal.tstpInstalled = false;
  sigaction(SIGCONT, &gTerminal.previousCont, nullptr);
}

}  // namespace

bool ArmTerminalRestore(const RestorePlan& plan) {
  if (gTerminal.armed != 0) return false;
  if (plan.bytes.size() > kMaxBytes || plan.bytesAfterPalette.size() > kMaxBytes ||
      plan.takeOver.size() > kMaxBytes) {
    return false;
  }
  gTerminal.fd = plan.fd;
  gTerminal.modes = plan.modes;
  // string_view::copy, not memcpy: a plan may leave a part empty (a null data pointer).
  gTerminal.length[0] = plan.bytes.copy(gTerminal.bytes[0], kMaxBytes);
  gTerminal.length[1] = plan.bytesAfterPalette.copy(gTerminal.bytes[1], kMaxBytes);
  gTerminal.runningModes = plan.runningModes;
  gTerminal.takeOverLength = plan.takeOver.copy(gTerminal.takeOver, kMaxBytes);
  gTerminal.stopped = 0;
  gTerminal.paletteChanged = 0;
  gTerminal.armed = 1;
  InstallHandlers();
  if (!gTerminal.atexitRegistered) {
    gTerminal.atexitRegistered = std::atexit(RestoreAtExit) == 0;
  }
  return true;
}

void NoteTerminalPaletteChanged() {
  gTerminal.paletteChanged = 1;
}

void SetResizeNotifier(int fd) {
  gTerminal.resizeFd = fd;
}

void RestoreTerminalNow() {
  if (gTerminal.armed == 0) return;
  RestoreOnce();
  RemoveHandlers();
  gTerminal.resizeFd = -1;
}

void EndAsHangUp() {
  LeaveAsTheProcessEnds();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
  sigset_t hangUp;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &hangUp, nullptr);
  raise(SIGHUP);
  _exit(128 + SIGHUP);  // not reached: the signal ends the process
}

}  // namespace platform::terminal
