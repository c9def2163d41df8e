// What the frontend sends to each terminal: the choice from TERM, COLORTERM, MARQELOT_COLORS,
// GNU screen and the terminfo description, the extended capabilities it rests on, and the
// bytes of the first screen per terminal (golden files in tests/terminal/golden).

#include "platform/terminal/terminal_profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::terminal {
namespace {

namespace fs = std::filesystem;

// The system's own description of `term` (Debian's ncurses-base and ncurses-term).
std::optional<TerminfoDescription> SystemDescription(const std::string& term) {
  const auto entry = ReadTerminfoEntry(term, TerminfoDirectories(nullptr, nullptr, nullptr));
  if (!entry) return std::nullopt;
  return TerminfoDescription::Parse(*entry);
}

// A description compiled by tic from `source`, with its extended capabilities.
std::optional<TerminfoDescription> Compiled(const std::string& source) {
  const fs::path dir = fs::temp_directory_path() / ("profile-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "source";
  std::ofstream(file) << source;
  const std::string command =
      "tic -x -o '" + dir.string() + "' '" + file.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << source;
  const auto entry = ReadTerminfoEntry("tst", {dir.string()});
  fs::remove_all(dir);
  if (!entry) return std::nullopt;
  return TerminfoDescription::Parse(*entry);
}

TEST(TerminfoDescription, ReadsNumbersStringsAndExtendedCapabilities) {
  const auto d = Compiled(
      "tst|test,\n\tcolors#256, cup=\\E[%i%p1%d;%p2%dH, kmous=\\E[M, smcup=\\E[?1049h,\n"
      "\tTc, XT, Ss=\\E[%p1%d q, Se=\\E[2 q, RGB#8,\n");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->Number(kMaxColors), 256);
  EXPECT_TRUE(d->HasString(kKeyMouse));
  EXPECT_TRUE(d->HasString(kEnterCaMode));
  EXPECT_FALSE(d->HasString(kExitCaMode));
  for (const char* name : {"Tc", "XT", "Ss", "Se", "RGB"})
    EXPECT_TRUE(d->HasExtended(name)) << name;
  EXPECT_FALSE(d->HasExtended("Ms"));
  EXPECT_FALSE(d->HasExtended("T"));
}

TEST(TerminfoDescription, CancelledExtendedCapabilitiesAreAbsentAndADamagedPartIsLeftOut) {
  const auto cancelled = Compiled("tst|test,\n\tcolors#8, Tc@, Ss@, use=xterm-256color,\n");
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_FALSE(cancelled->HasExtended("Tc"));
  EXPECT_FALSE(cancelled->HasExtended("Ss"));
  EXPECT_TRUE(cancelled->HasExtended("Se"));

  auto entry = ReadTerminfoEntry("xterm-256color", TerminfoDirectories(nullptr, nullptr, nullptr));
  ASSERT_TRUE(entry.has_value());
  const auto whole = TerminfoDescription::Parse(*entry);
  ASSERT_TRUE(whole && whole->HasExtended("Ss"));
  // Cut inside the extended part: the standard part still reads, the extended one is gone.
  entry->resize(entry->size() - 20);
  const auto cut = TerminfoDescription::Parse(*entry);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->Number(kMaxColors), 256);
  EXPECT_TRUE(cut->HasString(kCursorAddress));
  EXPECT_FALSE(cut->HasExtended("Ss"));
}

struct ProfileCase {
  const char* name;
  std::string term;
  std::string colorterm;
  std::string colourChoice;
  bool underScreen;
  ColourDepth colours;
  bool alternateScreen, cursorShapes, metaSendsEscape;
  MouseTracking mouse;
};

void PrintTo(const ProfileCase& c, std::ostream* os) {
  *os << c.name;
}

TerminalEnvironment EnvironmentOf(const ProfileCase& c) {
  TerminalEnvironment e;
  e.term = c.term;
  e.colorterm = c.colorterm;
  e.colourChoice = c.colourChoice;
  e.underScreen = c.underScreen;
  return e;
}

class ProfileTable : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTable, FollowsTheEnvironmentAndTheDescription) {
  const ProfileCase& c = GetParam();
  const auto description = SystemDescription(c.term);
  const TerminalProfile p = ChooseTerminalProfile(EnvironmentOf(c), description);
  EXPECT_EQ(p.colours, c.colours);
  EXPECT_EQ(p.alternateScreen, c.alternateScreen);
  EXPECT_EQ(p.cursorShapes, c.cursorShapes);
  EXPECT_EQ(p.metaSendsEscape, c.metaSendsEscape);
  EXPECT_EQ(p.mouse, c.mouse);
}

constexpr auto kDirect = ColourDepth::kDirect;
constexpr auto k256 = ColourDepth::k256;
constexpr auto kPalette = ColourDepth::kPalette;
constexpr auto kPalette8 = ColourDepth::kPalette8;
constexpr auto kNoColour = ColourDepth::kNone;
constexpr auto kMouse = MouseTracking::kEveryMotion;
constexpr auto kNoMouse = MouseTracking::kNone;

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProfileTable,
    testing::Values(
        // The colour order: MARQELOT_COLORS, COLORTERM, RGB/Tc, known terminals, colors#.
        ProfileCase{"Xterm256", "xterm-256color", "", "", false, k256, true, true, true, kMouse},
        ProfileCase{"Xterm256Truecolor", "xterm-256color", "truecolor", "", false, kDirect, true,
                    true, true, kMouse},
        ProfileCase{"Xterm256Colorterm24bit", "xterm-256color", "24bit", "", false, kDirect, true,
                    true, true, kMouse},
        ProfileCase{"ThemeWinsOverTruecolor", "xterm-256color", "truecolor", "terminal", false,
                    kPalette, true, true, true, kMouse},
        ProfileCase{"EightColourXterm", "xterm", "", "", false, kPalette8, true, true, true,
                    kMouse},
        ProfileCase{"EightColourXtermTheme", "xterm", "", "terminal", false, kPalette8, true, true,
                    true, kMouse},
        ProfileCase{"Tmux", "tmux-256color", "", "", false, k256, true, true, false, kMouse},
        ProfileCase{"TmuxTruecolor", "tmux-256color", "truecolor", "", false, kDirect, true, true,
                    false, kMouse},
        // GNU screen: no mouse (it holds Esc back), no 24-bit colour whatever COLORTERM says.
        ProfileCase{"Screen", "screen-256color", "truecolor", "", true, k256, true, false, false,
                    kNoMouse},
        // The Linux console: its palette is the PC's; no alternate screen, no cursor shapes.
        ProfileCase{"LinuxConsole", "linux", "", "", false, kPalette, false, false, false, kMouse},
        ProfileCase{"LinuxConsoleTheme", "linux", "", "terminal", false, kPalette, false, false,
                    false, kMouse},
        ProfileCase{"Vt100", "vt100", "", "", false, kNoColour, false, false, false, kNoMouse}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

TEST(TerminalProfile, TcOrRgbInTheDescriptionMeans24BitAndAKnownTerminalToo) {
  TerminalEnvironment e;
  e.term = "tst";
  EXPECT_EQ(ChooseTerminalProfile(e, Compiled("tst|t,\n\tcolors#256, Tc,\n")).colours, kDirect);
  EXPECT_EQ(ChooseTerminalProfile(e, Compiled("tst|t,\n\tcolors#256, RGB,\n")).colours, kDirect);
  EXPECT_EQ(ChooseTerminalProfile(e, Compiled("tst|t,\n\tcolors#256,\n")).colours, k256);
  EXPECT_EQ(ChooseTerminalProfile(e, Compiled("tst|t,\n\tcolors#16,\n")).colours, kPalette);
  const auto plain = Compiled("tst|t,\n\tcolors#8,\n");
  for (const char* term : {"xterm-kitty", "alacritty", "foot"}) {
    e.term = term;
    EXPECT_EQ(ChooseTerminalProfile(e, plain).colours, kDirect) << term;
  }
  e.underScreen = true;
  EXPECT_EQ(ChooseTerminalProfile(e, plain).colours, kPalette8);
}

TEST(TerminalProfile, TheLocaleSetsTheGlyphsAndWhatTheDecoderReadsAsTyped) {
  const auto description = SystemDescription("xterm-256color");
  TerminalEnvironment e;
  e.term = "xterm-256color";
  TerminalProfile p = ChooseTerminalProfile(e, description);
  EXPECT_EQ(p.glyphs, GlyphSet::kUtf8);
  EXPECT_EQ(p.locale, LocaleCharacters::kUtf8);
  e.utf8Locale = false;
  p = ChooseTerminalProfile(e, description);
  EXPECT_EQ(p.glyphs, GlyphSet::kAsciiLineArt);
  EXPECT_EQ(p.locale, LocaleCharacters::kEightBit);
  e.asciiLocale = true;
  EXPECT_EQ(ChooseTerminalProfile(e, description).locale, LocaleCharacters::kAscii);
}

// ---- Golden bytes of the first screen ----

// A first screen as the viewer draws one: a title bar, text on blue, a link, a box, a
// blinking mark, the bottom bar; the cursor hidden.
ScreenSnapshot FirstScreen() {
  ScreenSnapshot s;
  s.palette = StandardTextPalette();
  s.cursorVisible = false;
  s.cells.fill(0x1720);
  auto put = [&](int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      s.cells[row * ScreenSnapshot::kColumns + column + static_cast<int>(i)] =
          static_cast<std::uint16_t>(attribute << 8 | static_cast<std::uint8_t>(text[i]));
    }
  };
  for (int c = 0; c < ScreenSnapshot::kColumns; ++c) put(0, c, " ", 0x70);
  put(0, 2, "Sommaire", 0x70);
  put(2, 4, "Un livre \x82lectronique", 0x1F);
  put(3, 4, "Voir le ", 0x17);
  put(3, 12, "chapitre suivant", 0x1E);
  put(5, 4, "\xC9\xCD\xBB", 0x3B);
  put(6, 4, "\xC8\xCD\xBC", 0x3B);
  put(5, 10, "!", 0x9C);
  for (int c = 0; c < ScreenSnapshot::kColumns; ++c) put(24, c, " ", 0x30);
  put(24, 1, "F1 Aide", 0x30);
  put(24, 10, "Alt-X Quitter", 0x34);
  return s;
}

// Escape and other control bytes spelt out, so that a golden file reads as text.
std::string Spelt(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b < 0x20 || b == '\\') {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

struct GoldenCase {
  const char* name;
  std::string term, colorterm, colourChoice;
  bool underScreen;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.name;
}

class FirstScreenBytes : public testing::TestWithParam<GoldenCase> {};

// What the terminal gets from the start to the end of a run that shows the first screen:
// the take-over, the frame, and the give-back. MARQELOT_UPDATE_GOLDEN=1 rewrites the files.
TEST_P(FirstScreenBytes, MatchTheGoldenFile) {
  const GoldenCase& c = GetParam();
  TerminalEnvironment e;
  e.term = c.term;
  e.colorterm = c.colorterm;
  e.colourChoice = c.colourChoice;
  e.underScreen = c.underScreen;
  const TerminalProfile p = ChooseTerminalProfile(e, SystemDescription(c.term));
  Renderer renderer(p.glyphs, p.colours, p.cursorShapes);
  const std::string bytes = p.TakeOver() + renderer.Render(FirstScreen()) + p.GiveBackModes() +
                            renderer.ResetSequence() + p.LeaveScreen();
  const fs::path file =
      fs::path(MARQELOT_SOURCE_DIR) / "tests/terminal/golden" / (std::string(c.name) + ".txt");
  if (std::getenv("MARQELOT_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(file) << Spelt(bytes) << '\n';
  }
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(Spelt(bytes) + '\n', golden.str()) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FirstScreenBytes,
    testing::Values(
        GoldenCase{"vt100", "vt100", "", "", false}, GoldenCase{"linux", "linux", "", "", false},
        GoldenCase{"xterm-256color", "xterm-256color", "", "", false},
        GoldenCase{"xterm-256color-truecolor", "xterm-256color", "truecolor", "", false},
        GoldenCase{"xterm-256color-theme", "xterm-256color", "truecolor", "terminal", false},
        GoldenCase{"xterm-8-colours", "xterm", "", "", false},
        GoldenCase{"tmux-256color", "tmux-256color", "", "", false},
        GoldenCase{"screen-256color", "screen-256color", "", "", true}),
    [](const testing::TestParamInfo<GoldenCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace platform::terminal
