#include "platform/terminal/terminal_capabilities.h"

// term.h defines macros with common names (lines, columns, ...): it is included here only,
// last, and only setupterm, tigetstr and del_curterm are used.
#include <term.h>

namespace platform::terminal {

std::optional<std::string> TerminalUnfitReason(const char* term, int fd) {
  if (term == nullptr || *term == 0) return "TERM n'est pas défini";
  const std::string name = term;
  int status = 0;
  // With a status to fill in, setupterm reports a missing entry (status 0, result -1) instead
  // of ending the process.
  if (setupterm(name.c_str(), fd, &status) != 0 || status != 1) {
    if (cur_term != nullptr) del_curterm(cur_term);
    return "terminal « " + name + " » inconnu de terminfo";
  }
  // cup: move the cursor to a row and column. (char*)-1 marks a name that is no string
  // capability, nullptr one the terminal lacks.
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable) return "le terminal « " + name + " » ne sait pas placer le curseur";
  return std::nullopt;
}

}  // namespace platform::terminal
