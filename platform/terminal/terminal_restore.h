// Gives the terminal back as it was found on every way out of the process: a normal end,
// exit(), a fatal signal or a termination request. The restore is async-signal-safe: the
// bytes to send are composed in advance and go out with one write(2), then tcsetattr(3)
// puts the saved modes back. The host programs the run started (host/child_groups.h) are ended
// before the process goes, and stopped and continued with it.
//
// A stop request (SIGTSTP: from `kill -TSTP`, a job-control shell, or the frontend when the
// reader types Ctrl-Z, which raw mode delivers as a byte) gives the terminal back the same way
// before the process stops; when it is continued (SIGCONT, also after an uncatchable SIGSTOP) the
// terminal is taken again and the frontend told to draw everything anew.
//
// This is the one piece of process-wide state of the frontend: a signal handler can reach
// nothing else, and a process has one controlling terminal. At most one terminal is armed.
#pragma once

#include <termios.h>

#include <string_view>

// What the notifier pipe carries.
namespace platform::terminal::notice {
inline constexpr char kResized = 'w';
inline constexpr char kContinued = 'c';
}  // namespace platform::terminal::notice

namespace platform::terminal {

struct RestorePlan {
  int fd = -1;                         // the terminal
  termios modes{};                     // the modes to put back
  std::string_view bytes;              // what undoes our output modes
  std::string_view bytesAfterPalette;  // the same, when the palette was changed
  termios runningModes{};              // the modes the program runs in
  std::string_view takeOver;           // what sets our output modes again
};

// Arms the restore and installs its signal handlers. Signals the process ignores stay
// ignored. False when another terminal is armed.
bool ArmTerminalRestore(const RestorePlan& plan);
// From then on the restore also gives the terminal its own palette back.
void NoteTerminalPaletteChanged();
// Where a window-size change or a continue after a stop is announced: one byte, 'w' for a
// resize and 'c' for a continue, is written to `fd` (a pipe the frontend polls). -1 stops it.
void SetResizeNotifier(int fd);
// Restores now, if armed, and removes the handlers. Safe to call more than once.
void RestoreTerminalNow();
// The terminal is gone (hung up, or its input at its end): gives back what is left of it,
// ends the run's host programs, and ends the process as a hang-up does, killed by SIGHUP,
// whatever the process does with SIGHUP otherwise (ignored under nohup, blocked, caught).
// Async-signal-safe.
[[noreturn]] void EndAsHangUp();

}  // namespace platform::terminal
