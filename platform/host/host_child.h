// Host programs started by the emulated DOS: a child process on a pseudo-terminal of 80 x 25
// whose output is drawn into the emulated text screen at the BIOS cursor, as a DOS program's
// output would be, and which receives the keys typed on the emulated keyboard. Ctrl+Break
// ends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace platform {

class Machine;

struct HostChildResult {
  // kNone when the program ran; otherwise why it could not start (as DOS names it).
  DosError error = DosError::kNone;
  // As DOS service 4Dh gives it: the kind in the high byte (0 ended, 1 stopped by Ctrl+Break
  // or by a signal), the exit code or signal number in the low byte.
  std::uint16_t termination = 0;
};

// Runs argv[0] (a host path) with the arguments that follow and the host's environment, and
// returns when it has ended.
HostChildResult RunHostChild(Machine& machine, const std::vector<std::string>& argv);

// The host arguments a DOS command tail stands for: its words, split at blanks and tabs.
std::vector<std::string> TailWords(std::string_view tail);

// DOS text (code page 437) as the host reads it (UTF-8): ASCII, control characters included,
// stays as it is.
std::string HostText(std::string_view text);

// The command a command-interpreter tail asks for: the text after "/C" (letter case ignored,
// blanks before it skipped), or nullopt when the tail holds no "/C" (an interactive run).
std::optional<std::string> InterpreterCommand(std::string_view tail);

}  // namespace platform
