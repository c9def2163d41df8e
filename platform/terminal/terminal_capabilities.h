// What the terminal named by TERM can do, as terminfo describes it. The frontend places every
// cell it draws, so a terminal that cannot address the cursor (a printing terminal, "dumb",
// or one that terminfo does not know) cannot show the PC's screen.
#pragma once

#include <optional>
#include <string>

namespace platform::terminal {

// Why the terminal `term` (TERM's value, nullptr when unset) on the descriptor `fd` cannot
// show the PC's screen, in a few words; nothing when it can. Asks terminfo only: nothing is
// sent to the terminal.
std::optional<std::string> TerminalUnfitReason(const char* term, int fd);

}  // namespace platform::terminal
