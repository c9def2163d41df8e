#include "platform/terminal/terminal_profile.h"

#include <array>
#include <cstdlib>

#include "platform/terminal/host_locale.h"

namespace platform::terminal {

namespace {

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (const std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

// Terminals that speak 24-bit colour whatever their description says.
bool KnownDirectColour(std::string_view term) {
  return StartsWithAny(term,
                       {"xterm-kitty", "alacritty", "foot", "wezterm", "contour", "xterm-ghostty"});
}

// Terminals that report the mouse in SGR form though their description may not say so.
bool KnownMouse(std::string_view term) {
  return StartsWithAny(term, {"xterm", "rxvt", "urxvt", "tmux", "screen", "alacritty", "foot",
                              "wezterm", "mlterm", "kitty", "contour", "st-", "vte", "gnome"});
}

// Terminals that take mode 1036 (xterm's metaSendsEscape) and its save and restore.
bool KnownMetaSendsEscape(std::string_view term) {
  return StartsWithAny(term, {"xterm", "mlterm"});
}

ColourDepth PaletteDepth(int colours) {
  if (colours >= 16) return ColourDepth::kPalette;
  if (colours >= 8) return ColourDepth::kPalette8;
  return ColourDepth::kNone;
}

ColourDepth ChooseColours(const TerminalEnvironment& environment,
                          const std::optional<TerminfoDescription>& description) {
  const int colours = description ? description->Number(kMaxColors) : -1;
  // The Linux console's palette is the PC's, and it takes the sixteen indexes (90-97 too).
  const bool linuxConsole = environment.term == "linux";
  const int paletteColours = linuxConsole ? 16 : colours;
  if (environment.colourChoice == "terminal") return PaletteDepth(paletteColours);
  if (!environment.underScreen &&
      (environment.colorterm == "truecolor" || environment.colorterm == "24bit")) {
    return ColourDepth::kDirect;
  }
  if (description && (description->HasExtended("RGB") || description->HasExtended("Tc"))) {
    return ColourDepth::kDirect;
  }
  if (!environment.underScreen && KnownDirectColour(environment.term)) return ColourDepth::kDirect;
  if (paletteColours >= 256) return ColourDepth::k256;
  return PaletteDepth(paletteColours);
}

}  // namespace

TerminalEnvironment TerminalEnvironment::FromProcess() {
  auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  TerminalEnvironment environment;
  environment.term = variable("TERM");
  environment.colorterm = variable("COLORTERM");
  environment.colourChoice = variable("MARQELOT_COLORS");
  environment.underScreen = !variable("STY").empty() ||
                            (environment.term.starts_with("screen") && variable("TMUX").empty());
  const std::string codeset = HostLocaleCodeset();
  environment.utf8Locale = LocaleNameIsUtf8(codeset);
  environment.asciiLocale = CodesetIsAscii(codeset);
  return environment;
}

TerminalProfile ChooseTerminalProfile(const TerminalEnvironment& environment,
                                      const std::optional<TerminfoDescription>& description) {
  TerminalProfile profile;
  const std::string_view term = environment.term;
  profile.kind = TerminalKindFromTerm(term);
  profile.glyphs = environment.utf8Locale ? GlyphSet::kUtf8 : GlyphSet::kAsciiLineArt;
  profile.locale = environment.utf8Locale    ? LocaleCharacters::kUtf8
                   : environment.asciiLocale ? LocaleCharacters::kAscii
                                             : LocaleCharacters::kEightBit;
  profile.colours = ChooseColours(environment, description);
  profile.alternateScreen =
      description && description->HasString(kEnterCaMode) && description->HasString(kExitCaMode);
  profile.cursorShapes =
      description && description->HasExtended("Ss") && description->HasExtended("Se");
  profile.metaSendsEscape = !environment.underScreen && KnownMetaSendsEscape(term);
  // GNU screen holds a lone ESC back once any mouse tracking is on, until the next key comes:
  // Esc would do nothing, and ESC x would become Alt+X. Esc matters more than the pointer.
  const bool mouse = description && (description->HasString(kKeyMouse) || KnownMouse(term));
  profile.mouse =
      mouse && !environment.underScreen ? MouseTracking::kEveryMotion : MouseTracking::kNone;
  return profile;
}

TerminalProfile TerminalProfileFromProcess() {
  const TerminalEnvironment environment = TerminalEnvironment::FromProcess();
  std::optional<TerminfoDescription> description;
  if (auto entry = ReadTerminfoEntry(environment.term, TerminfoDirectoriesFromEnvironment())) {
    description = TerminfoDescription::Parse(*entry);
  }
  return ChooseTerminalProfile(environment, description);
}

std::string TerminalProfile::TakeOver() const {
  // The alternate screen, no automatic margins (the last cell must not scroll), the mouse
  // (1002 first, so that a terminal that lacks 1003 still reports drags; the last tracking
  // mode set is the one a terminal uses), ESC before Alt's keys, the cursor hidden until
  // the first frame says otherwise.
  std::string out;
  if (alternateScreen) out += "\x1b[?1049h";
  out += "\x1b[?7l";
  if (mouse == MouseTracking::kEveryMotion) out += "\x1b[?1002h\x1b[?1006h\x1b[?1003h";
  if (metaSendsEscape) out += "\x1b[?1036s\x1b[?1036h";
  out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  return out;
}

std::string TerminalProfile::GiveBackModes() const {
  std::string out;
  if (mouse == MouseTracking::kEveryMotion) out += "\x1b[?1006l\x1b[?1003l\x1b[?1002l";
  if (metaSendsEscape) out += "\x1b[?1036r";
  out += "\x1b[?7h";
  return out;
}

std::string TerminalProfile::LeaveScreen() const {
  return alternateScreen ? "\x1b[?1049l" : "\x1b[H\x1b[2J";
}

}  // namespace platform::terminal
