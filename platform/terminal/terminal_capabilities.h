// What the terminal named by TERM can do, as its terminfo description says. The frontend
// places every cell it draws, so a terminal that cannot address the cursor (a printing
// terminal, "dumb", or one that terminfo does not know) cannot show the PC's screen.
//
// The description is read straight from the compiled terminfo database (the files that tic
// writes), since the frontend asks one question of it: the library's full set-up costs a
// large share of the viewer's start and would be linked into every book.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal {

// The directories searched for descriptions, in order: $TERMINFO, ~/.terminfo, those of
// $TERMINFO_DIRS (colon-separated; an empty one means /usr/share/terminfo), then the
// system's own. Null arguments are unset variables.
std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs);

// The same for this process's environment.
std::vector<std::string> TerminfoDirectoriesFromEnvironment();

// The compiled description of `term`, from the first of `directories` that has it (under
// its first letter or that letter in hex, the two layouts in use); nothing when none has it
// or when the name could leave the directory (a '/'). A file over 32 KB is no description.
std::optional<std::string> ReadTerminfoEntry(std::string_view term,
                                             const std::vector<std::string>& directories);

// What a compiled description says of one string capability, by its index in terminfo's
// standard order.
enum class StringCapability { kPresent, kAbsent, kDamaged };
StringCapability FindStringCapability(std::string_view entry, int index);

// terminfo's index of cup, moving the cursor to a row and column.
inline constexpr int kCursorAddress = 10;
// The indexes of the other capabilities the frontend asks about.
inline constexpr int kEnterCaMode = 28;  // smcup: the alternate screen
inline constexpr int kExitCaMode = 40;   // rmcup
inline constexpr int kKeyMouse = 355;    // kmous: the terminal reports the mouse
inline constexpr int kMaxColors = 13;    // colors, a number

// What a compiled description says, standard and extended (user-defined) capabilities alike.
class TerminfoDescription {
 public:
  // Nothing when the bytes are no well-formed description. An extended part that is damaged
  // is left out, the standard part kept.
  static std::optional<TerminfoDescription> Parse(std::string_view entry);

  bool HasString(int index) const;
  // A number's value; -1 when the description does not give it.
  int Number(int index) const;
  // An extended capability by name: a boolean that is set, a positive number or a string.
  bool HasExtended(std::string_view name) const;

 private:
  std::vector<bool> strings_;
  std::vector<int> numbers_;
  std::vector<std::string> extended_;
};

// Why the terminal `term` (TERM's value, nullptr when unset) cannot show the PC's screen, in a
// few words; nothing when it can. Reads the description only: nothing is sent to the terminal.
std::optional<std::string> TerminalUnfitReason(const char* term,
                                               const std::vector<std::string>& directories);
std::optional<std::string> TerminalUnfitReason(const char* term);

}  // namespace platform::terminal
