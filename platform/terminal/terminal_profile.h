// What the frontend sends to the terminal it runs on, chosen from the environment and the
// terminal's terminfo description: the alternate screen, the mouse modes, ESC-prefixed Alt,
// the cursor's shape, how the PC's colours are sent, and how the input bytes are read.
//
// The colours, first that applies:
//   1. MARQELOT_COLORS=terminal: the terminal's own palette indexes (its theme); eight of them
//      with bold for the bright foregrounds where the description gives fewer than 16
//      colours, none where it gives none;
//   2. COLORTERM=truecolor or 24bit: 24-bit colour, the PC's exact values;
//   3. the description's RGB or Tc capability: the same;
//   4. terminals known by TERM: kitty, alacritty, foot, wezterm, contour and ghostty speak
//      24-bit colour; the Linux console's palette is the PC's own, so it gets its indexes;
//   5. the description's number of colours: 256 or more, the nearest of the 256-colour cube;
//      16, the palette indexes; 8, eight of them with bold for bright foregrounds; none, bold
//      and reverse only.
// Under GNU screen (which cannot pass 24-bit colour through) steps 2 and 4 are skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/input_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_capabilities.h"

namespace platform::terminal {

enum class MouseTracking {
  kNone,
  kEveryMotion,  // 1002 (drags) then 1003 (every motion), reports in SGR form (1006)
};

// The environment variables the choice reads, and the locale's encoding.
struct TerminalEnvironment {
  std::string term;
  std::string colorterm;     // COLORTERM
  std::string colourChoice;  // MARQELOT_COLORS
  bool underScreen = false;  // GNU screen: $STY, or TERM screen* without tmux's $TMUX
  bool utf8Locale = true;
  bool asciiLocale = false;  // neither UTF-8 nor an 8-bit set: nothing typed from 80h up

  static TerminalEnvironment FromProcess();
};

struct TerminalProfile {
  TerminalKind kind = TerminalKind::kXterm;
  GlyphSet glyphs = GlyphSet::kUtf8;
  LocaleCharacters locale = LocaleCharacters::kUtf8;
  ColourDepth colours = ColourDepth::kPalette;
  bool alternateScreen = true;   // smcup and rmcup
  bool cursorShapes = true;      // Ss and Se (DECSCUSR)
  bool metaSendsEscape = false;  // mode 1036, saved and restored (xterm and its kin)
  MouseTracking mouse = MouseTracking::kEveryMotion;

  // What takes the terminal over: our modes, the cursor hidden, the screen cleared.
  std::string TakeOver() const;
  // What undoes the modes TakeOver set, before the renderer's own reset.
  std::string GiveBackModes() const;
  // The last bytes at the end: the alternate screen left, or the screen cleared where the
  // run had none.
  std::string LeaveScreen() const;
};

// The profile for `environment` on a terminal that `description` describes (nothing when the
// description could not be read).
TerminalProfile ChooseTerminalProfile(const TerminalEnvironment& environment,
                                      const std::optional<TerminfoDescription>& description);

// The profile for this process: its environment and TERM's description.
TerminalProfile TerminalProfileFromProcess();

}  // namespace platform::terminal
