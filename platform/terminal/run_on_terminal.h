// What a real binary's main() does: runs a program on the machine with the terminal as its
// frontend and hands back the exit code, the terminal given back whatever happened.
#pragma once

#include <functional>

#include "platform/machine.h"

namespace platform::terminal {

// Runs `entry` on `machine` on the process's terminal (standard input and output when they
// are one, else /dev/tty). Returns the program's exit code: what DOS's terminate service
// was given, or 0 when the entry returns. Without a terminal it says so on standard error
// and returns 1. Exceptions other than the program's end pass through, the terminal restored.
int RunOnTerminal(Machine& machine, const std::function<void(Machine&)>& entry);

}  // namespace platform::terminal
