// How DOS hands a command tail to a host program: the words that become its arguments, the
// command that a command interpreter's "/C" names, and DOS text in the host's encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host arguments a DOS command tail stands for: its words, split at blanks and tabs.
std::vector<std::string> TailWords(std::string_view tail);

// DOS text (code page 437) as the host reads it (UTF-8): ASCII, control characters included,
// stays as it is.
std::string HostText(std::string_view text);

// The command a command-interpreter tail asks for: the text after "/C" (letter case ignored,
// blanks before it skipped), or nullopt when the tail holds no "/C" (an interactive run).
std::optional<std::string> InterpreterCommand(std::string_view tail);

}  // namespace platform
