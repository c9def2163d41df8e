// What a real binary's main() does: runs a program on the machine with the terminal as its
// frontend and hands back the exit code, the terminal given back whatever happened.
#pragma once

#include <functional>
#include <string>

#include "platform/core/machine.h"
#include "platform/pc/screen_snapshot.h"

namespace platform::terminal {

// What stays on the terminal when the program has ended. The program runs on the alternate
// screen; a console program's last screen is copied back to the normal screen as text, as a
// DOS console leaves its output standing after the program ends.
enum class AfterExit { kNothing, kLeaveScreenText };

// Runs `entry` on `machine` on the process's terminal (standard input and output when they
// are one, else /dev/tty). Returns the program's exit code: what DOS's terminate service
// was given, or 0 when the entry returns. Without a terminal, or on one that terminfo says
// cannot address the cursor, it says so in one line on standard error and returns 1, the
// terminal untouched. Exceptions other than the program's end pass through, the terminal restored.
int RunOnTerminal(Machine& machine, const std::function<void(Machine&)>& entry,
                  AfterExit afterExit = AfterExit::kNothing);

// The screen's rows as UTF-8 text lines, trailing blanks and blank rows at the end left out.
std::string ScreenTextForConsole(const ScreenSnapshot& screen);

}  // namespace platform::terminal
