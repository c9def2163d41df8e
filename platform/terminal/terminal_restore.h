// Gives the terminal back as it was found on every way out of the process: a normal end,
// exit(), a fatal signal or a termination request. The restore is async-signal-safe: the
// bytes to send are composed in advance and go out with one write(2), then tcsetattr(3)
// puts the saved modes back.
//
// This is the one piece of process-wide state of the frontend: a signal handler can reach
// nothing else, and a process has one controlling terminal. At most one terminal is armed.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform::terminal {

struct RestorePlan {
  int fd = -1;                           // the terminal
  termios modes{};                       // the modes to put back
  std::string_view bytes;                // what undoes our output modes
  std::string_view bytes_after_palette;  // the same, when the palette was changed
};

// Arms the restore and installs its signal handlers. Signals the process ignores stay
// ignored. False when another terminal is armed.
bool ArmTerminalRestore(const RestorePlan& plan);
// From then on the restore also gives the terminal its own palette back.
void NoteTerminalPaletteChanged();
// Where a window-size change is announced: one byte is written to `fd` (a pipe the
// frontend polls). -1 stops it.
void SetResizeNotifier(int fd);
// Restores now, if armed, and removes the handlers. Safe to call more than once.
void RestoreTerminalNow();

}  // namespace platform::terminal
