#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codepage/cp437.h"

namespace platform::terminal {
namespace {

using std::chrono::milliseconds;

// Rows join these with |, as in kS | kC for Ctrl+Shift+Up. The bytes do not tell which Shift key
// was down, and the tables expect the left one.
constexpr std::uint8_t kS = shift::kLeftShift;
constexpr std::uint8_t kC = shift::kCtrl;
constexpr std::uint8_t kA = shift::kAlt;

// Splits a word laid out as int 16h returns it in AX: the scan code in the high byte, the
// character in the low one. Pair(0x2E03, kC) is scan 2Eh, character 03h, with Ctrl held. Function
// keys and Alt keys have character 0, and a character reached by no PC key, such as 0x0082, has
// scan 0.
KeyStroke Pair(std::uint16_t ax, std::uint8_t flags = 0) {
  return KeyStroke{static_cast<std::uint8_t>(ax & 0xFF), static_cast<std::uint8_t>(ax >> 8), flags};
}

std::vector<InputEvent> DecodeAll(InputDecoder& decoder, std::string_view bytes,
                                  const Modifiers& held = {}) {
  std::vector<InputEvent> events = decoder.Feed(bytes, held);
  for (InputEvent& e : decoder.Expire(InputDecoder::kEscapeTimeout)) events.push_back(e);
  return events;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  KeyStroke expected;
  TerminalKind kind = TerminalKind::kXterm;
  LocaleCharacters locale = LocaleCharacters::kUtf8;
  Modifiers held = {};  // what the Linux console's shift state says
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// A failing row then prints its name instead of its escape bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToItsBiosPair) {
  const KeyCase& c = GetParam();
  InputDecoder decoder(c.kind, WheelTurns::kIgnored, c.locale);
  const std::vector<InputEvent> events = DecodeAll(decoder, c.bytes, c.held);
  ASSERT_EQ(events.size(), 1u);
  const KeyStroke* key = std::get_if<KeyStroke>(&events[0]);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->character, c.expected.character);
  EXPECT_EQ(key->scan, c.expected.scan);
  EXPECT_EQ(key->shiftFlags, c.expected.shiftFlags);
}

// Each key of the viewer's vocabulary in the forms xterm and tmux send it.
INSTANTIATE_TEST_SUITE_P(
    ViewerKeys, KeyTable,
    testing::Values(
        KeyCase{"CtrlC", "\x03", Pair(0x2E03, kC)}, KeyCase{"BackspaceDel", "\x7f", Pair(0x0E08)},
        KeyCase{"BackspaceBs", "\x08", Pair(0x0E08)}, KeyCase{"Tab", "\t", Pair(0x0F09)},
        KeyCase{"Enter", "\r", Pair(0x1C0D)}, KeyCase{"Esc", "\x1b", Pair(0x011B)},
        KeyCase{"ShiftTab", "\x1b[Z", Pair(0x0F00, kS)}, KeyCase{"AltI", "\x1bi", Pair(0x1700, kA)},
        KeyCase{"AltP", "\x1bp", Pair(0x1900, kA)}, KeyCase{"AltX", "\x1bx", Pair(0x2D00, kA)},
        KeyCase{"AltQ", "\x1bq", Pair(0x1000, kA)}, KeyCase{"AltL", "\x1bl", Pair(0x2600, kA)},
        KeyCase{"AltQuote", "\x1b'", Pair(0x2800, kA)}, KeyCase{"AltM", "\x1bm", Pair(0x3200, kA)},
        KeyCase{"AltShiftX", "\x1bX", Pair(0x2D00, kS | kA)},
        KeyCase{"Alt1",
                "\x1b"
                "1",
                Pair(0x7800, kA)},
        KeyCase{"Alt0",
                "\x1b"
                "0",
                Pair(0x8100, kA)},
        KeyCase{"AltEquals", "\x1b=", Pair(0x8300, kA)}, KeyCase{"F1Ss3", "\x1bOP", Pair(0x3B00)},
        KeyCase{"F4Ss3", "\x1bOS", Pair(0x3E00)}, KeyCase{"F5", "\x1b[15~", Pair(0x3F00)},
        KeyCase{"F10", "\x1b[21~", Pair(0x4400)}, KeyCase{"F11", "\x1b[23~", Pair(0x8500)},
        KeyCase{"F12", "\x1b[24~", Pair(0x8600)}, KeyCase{"ShiftF1", "\x1b[1;2P", Pair(0x5400, kS)},
        KeyCase{"ShiftF10", "\x1b[21;2~", Pair(0x5D00, kS)},
        KeyCase{"ShiftF11", "\x1b[23;2~", Pair(0x8700, kS)},
        KeyCase{"ShiftF12", "\x1b[24;2~", Pair(0x8800, kS)},
        KeyCase{"CtrlF1", "\x1b[1;5P", Pair(0x5E00, kC)},
        KeyCase{"CtrlF10", "\x1b[21;5~", Pair(0x6700, kC)},
        KeyCase{"CtrlF11", "\x1b[23;5~", Pair(0x8900, kC)},
        KeyCase{"CtrlF12", "\x1b[24;5~", Pair(0x8A00, kC)},
        KeyCase{"AltF1", "\x1b[1;3P", Pair(0x6800, kA)},
        KeyCase{"AltF10", "\x1b[21;3~", Pair(0x7100, kA)},
        KeyCase{"AltF11", "\x1b[23;3~", Pair(0x8B00, kA)},
        KeyCase{"AltF12", "\x1b[24;3~", Pair(0x8C00, kA)},
        KeyCase{"AltF1AsEscPrefix", "\x1b\x1bOP", Pair(0x6800, kA)},
        KeyCase{"HomeCsi", "\x1b[H", Pair(0x4700)}, KeyCase{"HomeSs3", "\x1bOH", Pair(0x4700)},
        KeyCase{"HomeTmux", "\x1b[1~", Pair(0x4700), TerminalKind::kTmux},
        KeyCase{"EndTmux", "\x1b[4~", Pair(0x4F00), TerminalKind::kTmux},
        KeyCase{"HomeRxvt", "\x1b[7~", Pair(0x4700), TerminalKind::kRxvt},
        KeyCase{"EndRxvt", "\x1b[8~", Pair(0x4F00), TerminalKind::kRxvt},
        KeyCase{"Up", "\x1b[A", Pair(0x4800)}, KeyCase{"UpSs3", "\x1bOA", Pair(0x4800)},
        KeyCase{"PgUp", "\x1b[5~", Pair(0x4900)}, KeyCase{"Left", "\x1b[D", Pair(0x4B00)},
        KeyCase{"Right", "\x1b[C", Pair(0x4D00)}, KeyCase{"End", "\x1b[F", Pair(0x4F00)},
        KeyCase{"EndSs3", "\x1bOF", Pair(0x4F00)}, KeyCase{"Down", "\x1b[B", Pair(0x5000)},
        KeyCase{"PgDn", "\x1b[6~", Pair(0x5100)}, KeyCase{"Ins", "\x1b[2~", Pair(0x5200)},
        KeyCase{"Del", "\x1b[3~", Pair(0x5300)}, KeyCase{"CtrlPgDn", "\x1b[6;5~", Pair(0x7600, kC)},
        KeyCase{"CtrlHome", "\x1b[1;5H", Pair(0x7700, kC)},
        KeyCase{"CtrlHomeTmux", "\x1b[1;5~", Pair(0x7700, kC), TerminalKind::kTmux},
        KeyCase{"CtrlPgUp", "\x1b[5;5~", Pair(0x8400, kC)},
        KeyCase{"CtrlLeft", "\x1b[1;5D", Pair(0x7300, kC)},
        KeyCase{"CtrlRight", "\x1b[1;5C", Pair(0x7400, kC)},
        KeyCase{"CtrlEnd", "\x1b[1;5F", Pair(0x7500, kC)},
        KeyCase{"ShiftUp", "\x1b[1;2A", Pair(0x4800, kS)},
        KeyCase{"ShiftDown", "\x1b[1;2B", Pair(0x5000, kS)},
        KeyCase{"ShiftLeftSs3", "\x1bO2D", Pair(0x4B00, kS)},
        KeyCase{"CtrlShiftUp", "\x1b[1;6A", Pair(0x8D00, kS | kC)},
        KeyCase{"LetterA", "a", Pair(0x1E61)}, KeyCase{"CapitalA", "A", Pair(0x1E41, kS)},
        KeyCase{"Digit", "7", Pair(0x0837)}, KeyCase{"Space", " ", Pair(0x3920)},
        KeyCase{"Question", "?", Pair(0x353F, kS)}, KeyCase{"CtrlA", "\x01", Pair(0x1E01, kC)},
        KeyCase{"CtrlZ", "\x1a", Pair(0x2C1A, kC)},
        KeyCase{"CtrlBackslash", "\x1c", Pair(0x2B1C, kC)},
        KeyCase{"EAcute", "\xc3\xa9", Pair(0x0082)},
        KeyCase{"BoxCorner", "\xe2\x94\x8c", Pair(0x00DA)},
        KeyCase{"CsiUCtrlI", "\x1b[105;5u", Pair(0x1709, kC)},
        KeyCase{"ModifyOtherKeysCtrlTab", "\x1b[27;5;9~", Pair(0x9400, kC)}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The other terminal families' own forms.
INSTANTIATE_TEST_SUITE_P(
    OtherTerminals, KeyTable,
    testing::Values(
        KeyCase{"LinuxF1", "\x1b[[A", Pair(0x3B00), TerminalKind::kLinuxConsole},
        KeyCase{"LinuxF5", "\x1b[[E", Pair(0x3F00), TerminalKind::kLinuxConsole},
        KeyCase{"LinuxShiftF1", "\x1b[25~", Pair(0x5400, kS), TerminalKind::kLinuxConsole},
        KeyCase{"LinuxShiftF8", "\x1b[34~", Pair(0x5B00, kS), TerminalKind::kLinuxConsole},
        KeyCase{"RxvtF1", "\x1b[11~", Pair(0x3B00), TerminalKind::kRxvt},
        KeyCase{"RxvtShiftF3", "\x1b[25~", Pair(0x5600, kS), TerminalKind::kRxvt},
        KeyCase{"RxvtShiftF10", "\x1b[34~", Pair(0x5D00, kS), TerminalKind::kRxvt},
        KeyCase{"RxvtShiftF11", "\x1b[23$", Pair(0x8700, kS), TerminalKind::kRxvt},
        KeyCase{"RxvtCtrlF2", "\x1b[12^", Pair(0x5F00, kC), TerminalKind::kRxvt},
        KeyCase{"RxvtCtrlPgDn", "\x1b[6^", Pair(0x7600, kC), TerminalKind::kRxvt},
        KeyCase{"RxvtShiftUp", "\x1b[a", Pair(0x4800, kS), TerminalKind::kRxvt},
        KeyCase{"RxvtCtrlLeft", "\x1bOd", Pair(0x7300, kC), TerminalKind::kRxvt},
        KeyCase{"RxvtAltUp", "\x1b\x1b[A", Pair(0x9800, kA), TerminalKind::kRxvt}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

constexpr auto kAscii = LocaleCharacters::kAscii;
constexpr auto kLinux = TerminalKind::kLinuxConsole;
constexpr Modifiers kHeldCtrl{.ctrl = true};
constexpr Modifiers kHeldShift{.shift = true};

// Alt as the character's eighth bit, raw or encoded as UTF-8, read as Alt only where the
// locale cannot type it; the Linux console's ESC TAB and its shift state; LF as Enter.
INSTANTIATE_TEST_SUITE_P(
    EveryTerminal, KeyTable,
    testing::Values(
        // A UTF-8 locale types U+00A0 and above: those stay characters.
        KeyCase{"Utf8EAcuteIsTyped", "\xc3\xa9", Pair(0x0082)},
        KeyCase{"Utf8UUmlautIsTyped", "\xc3\xbc", Pair(0x0081)},
        // C1 code points are no typed character: Alt with Ctrl and the letter.
        KeyCase{"Utf8C1IsAltCtrl", "\xc2\x98", Pair(0x2D00, kC | kA)},
        // Bytes that begin no UTF-8: raw eighth-bit Alt.
        KeyCase{"RawAltX", "\xf8", Pair(0x2D00, kA)},
        KeyCase{"RawAltBackspace", "\xff", Pair(0x0E00, kA)},
        KeyCase{"RawAltIAlone", "\xe9", Pair(0x1700, kA)},
        KeyCase{"RawAltPAlone", "\xf0", Pair(0x1900, kA)},
        // An ASCII locale types nothing from 80h up: both forms are Alt.
        KeyCase{"AsciiUtf8AltI", "\xc3\xa9", Pair(0x1700, kA), TerminalKind::kXterm, kAscii},
        KeyCase{"AsciiUtf8AltX", "\xc3\xb8", Pair(0x2D00, kA), TerminalKind::kXterm, kAscii},
        KeyCase{"AsciiRawAltX", "\xf8", Pair(0x2D00, kA), TerminalKind::kXterm, kAscii},
        KeyCase{"AsciiRawAltShiftX", "\xd8", Pair(0x2D00, kS | kA), TerminalKind::kXterm, kAscii},
        // ...but a longer UTF-8 form is no Alt.
        KeyCase{"AsciiBoxCornerStays", "\xe2\x94\x8c", Pair(0x00DA), TerminalKind::kXterm, kAscii},
        // An 8-bit locale types A0h-FFh (read as ISO-8859-1); 80h-9Fh is Alt.
        KeyCase{"EightBitEAcuteIsTyped", "\xe9", Pair(0x0082), TerminalKind::kXterm,
                LocaleCharacters::kEightBit},
        KeyCase{"EightBitC1IsAltCtrl", "\x98", Pair(0x2D00, kC | kA), TerminalKind::kXterm,
                LocaleCharacters::kEightBit},
        // ESC TAB: Shift+Tab from the Linux console's keymap, Alt+Tab elsewhere.
        KeyCase{"LinuxEscTabIsShiftTab", "\x1b\t", Pair(0x0F00, kS), kLinux},
        KeyCase{"XtermEscTabIsAltTab", "\x1b\t", Pair(0xA500, kA)},
        KeyCase{"TmuxEscTabIsAltTab", "\x1b\t", Pair(0xA500, kA), TerminalKind::kTmux},
        // The console's shift state gives the modifiers its bytes do not carry.
        KeyCase{"LinuxCtrlPgDn", "\x1b[6~", Pair(0x7600, kC), kLinux, LocaleCharacters::kUtf8,
                kHeldCtrl},
        KeyCase{"LinuxCtrlPgUp", "\x1b[5~", Pair(0x8400, kC), kLinux, LocaleCharacters::kUtf8,
                kHeldCtrl},
        KeyCase{"LinuxCtrlHome", "\x1b[1~", Pair(0x7700, kC), kLinux, LocaleCharacters::kUtf8,
                kHeldCtrl},
        KeyCase{"LinuxShiftUp", "\x1b[A", Pair(0x4800, kS), kLinux, LocaleCharacters::kUtf8,
                kHeldShift},
        KeyCase{"LinuxShiftDown", "\x1b[B", Pair(0x5000, kS), kLinux, LocaleCharacters::kUtf8,
                kHeldShift},
        // A character already says what Shift made of it.
        KeyCase{"LinuxShiftLetterStays", "A", Pair(0x1E41, kS), kLinux, LocaleCharacters::kUtf8,
                kHeldShift},
        // LF: the keypad's Enter.
        KeyCase{"KeypadEnterLf", "\n", Pair(0x1C0D)},
        KeyCase{"KeypadEnterSs3", "\x1bOM", Pair(0x1C0D)}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Only the family counts, not the colour suffix. The screen names share tmux's kind.
TEST(InputDecoder, TerminalKindFollowsTerm) {
  EXPECT_EQ(TerminalKindFromTerm("xterm-256color"), TerminalKind::kXterm);
  EXPECT_EQ(TerminalKindFromTerm("screen-256color"), TerminalKind::kTmux);
  EXPECT_EQ(TerminalKindFromTerm("tmux-256color"), TerminalKind::kTmux);
  EXPECT_EQ(TerminalKindFromTerm("linux"), TerminalKind::kLinuxConsole);
  EXPECT_EQ(TerminalKindFromTerm("rxvt-unicode-256color"), TerminalKind::kRxvt);
}

TEST(InputDecoder, ConsoleShiftStateBits) {
  EXPECT_EQ(ModifiersFromConsoleShiftState(0x00), Modifiers{});
  EXPECT_EQ(ModifiersFromConsoleShiftState(0x01), Modifiers{.shift = true});
  EXPECT_EQ(ModifiersFromConsoleShiftState(0x04), Modifiers{.ctrl = true});
  EXPECT_EQ(ModifiersFromConsoleShiftState(0x08), Modifiers{.alt = true});
  EXPECT_EQ(ModifiersFromConsoleShiftState(0x02), Modifiers{}) << "AltGr is no modifier of ours";
  // The left and right keys alone, as some keymaps report them.
  EXPECT_EQ(ModifiersFromConsoleShiftState(0x20), Modifiers{.shift = true});
  EXPECT_EQ(ModifiersFromConsoleShiftState(0x40), Modifiers{.ctrl = true});
  EXPECT_EQ(ModifiersFromConsoleShiftState(0x05), (Modifiers{.shift = true, .ctrl = true}));
}

// The four pieces join to ESC [ 6 ; 5 ~, which is Ctrl+PgDn. No piece before the final ~ may give
// an event, or the rest would be read as typed characters.
TEST(InputDecoder, SequenceSplitAcrossFeedsWaitsForItsEnd) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_TRUE(decoder.Feed("[6").empty());
  EXPECT_TRUE(decoder.Feed(";").empty());
  // Not yet the escape timeout: still waiting.
  EXPECT_TRUE(decoder.Expire(milliseconds(10)).empty());
  const auto events = decoder.Feed("5~");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x7600, kC));
  EXPECT_FALSE(decoder.HasPending());
}

// C3h opens a two-byte character and is held until A9h completes é, which is 82h in CP437. The z
// in the same read must still come out as a key of its own.
TEST(InputDecoder, Utf8SplitAcrossFeeds) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\xc3").empty());
  const auto events = decoder.Feed("\xa9z");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x0082));
  EXPECT_EQ(std::get<KeyStroke>(events[1]), Pair(0x2C7A));
}

struct UntypableCase {
  const char* name;
  std::string bytes;
  char32_t codePoint;
  LocaleCharacters locale = LocaleCharacters::kUtf8;
};

void PrintTo(const UntypableCase& c, std::ostream* os) {
  *os << c.name;
}

class UntypableTable : public testing::TestWithParam<UntypableCase> {};

// A character the PC cannot take comes as itself, followed by the key typed after it: neither
// dropped nor turned into a control key.
TEST_P(UntypableTable, ComesWithItsCodePoint) {
  const UntypableCase& c = GetParam();
  InputDecoder decoder(TerminalKind::kXterm, WheelTurns::kIgnored, c.locale);
  const std::vector<InputEvent> events = DecodeAll(decoder, c.bytes + "b");
  ASSERT_EQ(events.size(), 2u);
  const auto* character = std::get_if<UntypableCharacter>(&events[0]);
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->codePoint, c.codePoint);
  EXPECT_EQ(std::get<KeyStroke>(events[1]), Pair(0x3062));
  EXPECT_FALSE(decoder.HasPending());
}

constexpr auto kEightBit = LocaleCharacters::kEightBit;

INSTANTIATE_TEST_SUITE_P(
    Characters, UntypableTable,
    testing::Values(
        // Code page 437 has no glyph for these.
        UntypableCase{"Utf8Euro", "\xe2\x82\xac", 0x20AC},
        UntypableCase{"Utf8OELigature", "\xc5\x93", 0x0153},
        UntypableCase{"Utf8Emoji", "\xf0\x9f\x99\x82", 0x1F642},
        UntypableCase{"Utf8CopyrightSign", "\xc2\xa9", 0x00A9},
        UntypableCase{"EightBitCopyrightSign", "\xa9", 0x00A9, kEightBit},
        UntypableCase{"EightBitCapitalAGrave", "\xc0", 0x00C0, kEightBit},
        UntypableCase{"EightBitThreeQuarters", "\xbe", 0x00BE, kEightBit},
        // Glyphs of the control range: as keys they would be Ctrl+Y, Esc, Enter, Backspace.
        UntypableCase{"Utf8DownArrow", "\xe2\x86\x93", 0x2193},
        UntypableCase{"Utf8LeftArrow", "\xe2\x86\x90", 0x2190},
        UntypableCase{"Utf8EighthNote", "\xe2\x99\xaa", 0x266A},
        UntypableCase{"Utf8InverseBullet", "\xe2\x97\x98", 0x25D8},
        UntypableCase{"Utf8Pilcrow", "\xc2\xb6", 0x00B6},
        UntypableCase{"EightBitPilcrow", "\xb6", 0x00B6, kEightBit},
        UntypableCase{"EightBitSection", "\xa7", 0x00A7, kEightBit},
        // The same with Alt, as ESC before it or as a CSI u report with modifiers.
        UntypableCase{"AltDownArrow", "\x1b\xe2\x86\x93", 0x2193},
        UntypableCase{"CsiUEuro", "\x1b[8364u", 0x20AC},
        UntypableCase{"CsiUCtrlDownArrow", "\x1b[8595;5u", 0x2193},
        UntypableCase{"ModifyOtherKeysEuro", "\x1b[27;1;8364~", 0x20AC}),
    [](const testing::TestParamInfo<UntypableCase>& info) { return std::string(info.param.name); });

// Every glyph of code page 437 typed in UTF-8: from 20h up the key of its own code (a printable
// character), in the control range an untypable character. The 8-bit locale's characters
// that the code page has are typed as themselves.
TEST(InputDecoder, EveryCp437GlyphTypedIsItsCharacterOrUntypable) {
  for (int byte = 0x01; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t glyph = cp437::ToUnicode(static_cast<std::uint8_t>(byte));
    if (glyph < 0x80) continue;  // ASCII bytes are keys of their own (KeyTable)
    std::string utf8;
    cp437::AppendUtf8(utf8, glyph);
    InputDecoder decoder;
    const std::vector<InputEvent> events = DecodeAll(decoder, utf8);
    ASSERT_EQ(events.size(), 1u);
    if (byte < 0x20) {
      EXPECT_EQ(std::get<UntypableCharacter>(events[0]), UntypableCharacter{glyph});
    } else {
      EXPECT_EQ(std::get<KeyStroke>(events[0]).character, byte);
      EXPECT_EQ(std::get<KeyStroke>(events[0]).scan, 0);
    }
  }
  for (int latin1 = 0xA0; latin1 <= 0xFF; ++latin1) {
    SCOPED_TRACE(latin1);
    const std::optional<std::uint8_t> byte = cp437::FromUnicode(static_cast<char32_t>(latin1));
    InputDecoder decoder(TerminalKind::kXterm, WheelTurns::kIgnored, kEightBit);
    const std::vector<InputEvent> events =
        DecodeAll(decoder, std::string(1, static_cast<char>(latin1)));
    ASSERT_EQ(events.size(), 1u);
    if (byte && *byte >= 0x20) {
      EXPECT_EQ(std::get<KeyStroke>(events[0]).character, *byte);
    } else {
      EXPECT_EQ(std::get<UntypableCharacter>(events[0]),
                UntypableCharacter{static_cast<char32_t>(latin1)});
    }
  }
}

TEST(InputDecoder, ALeadByteAloneIsAltOnlyOnceTheTimeoutPassed) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\xe9").empty());  // may still become a UTF-8 character
  EXPECT_TRUE(decoder.Expire(milliseconds(10)).empty());
  const auto events = decoder.Expire(InputDecoder::kEscapeTimeout);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x1700, kA));
  // Cut after two bytes of three, the sequence was a character: it is dropped, not Alt.
  EXPECT_TRUE(decoder.Feed("\xe2\x94").empty());
  EXPECT_TRUE(decoder.Expire(InputDecoder::kEscapeTimeout).empty());
  EXPECT_FALSE(decoder.HasPending());
}

// The limit is inclusive: 29 ms gives nothing, 30 ms gives the Esc key.
TEST(InputDecoder, LoneEscIsDecidedOnlyAfterTheTimeout) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_TRUE(decoder.Expire(milliseconds(29)).empty());
  const auto events = decoder.Expire(milliseconds(30));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x011B));
  EXPECT_FALSE(decoder.HasPending());
}

// The x arrives in a later read but before any timeout, so the held Esc becomes its Alt prefix:
// one stroke with character 0, not Esc followed by x.
TEST(InputDecoder, EscFollowedByALetterIsAlt) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  const auto events = decoder.Feed("x");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x2D00, kA));
}

// ESC [ is also how longer sequences begin, so it has to wait like a lone Esc. With nothing more
// to follow it is one Alt stroke, not Esc and a bracket.
TEST(InputDecoder, EscThenBracketAfterTimeoutIsAltBracket) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b[").empty());
  const auto events = decoder.Expire(milliseconds(40));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x1A00, kA));
}

// Two escapes may still open an Alt form such as ESC ESC O P for Alt+F1, so both are held. Once
// the time is up they are two separate keys.
TEST(InputDecoder, TwoEscapesAreTwoEscKeys) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b\x1b").empty());
  const auto events = decoder.Expire(milliseconds(30));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x011B));
  EXPECT_EQ(std::get<KeyStroke>(events[1]), Pair(0x011B));
}

// If a sequence were dropped only in part, its digits and final letter would show up as typed
// keys. Only the q after the last one may come out.
TEST(InputDecoder, UnknownSequencesAreSkippedWhole) {
  InputDecoder decoder;
  // Focus reports, device attributes and a bracketed-paste mark, then a key.
  const auto events = decoder.Feed("\x1b[I\x1b[?1;2c\x1b[>41;380;0c\x1b[200~q");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x1071));
}

// No timeout is needed, since each sequence ends at its own final byte: a, Up, F1 and b come out
// of one call in the order sent.
TEST(InputDecoder, SeveralKeysInOneRead) {
  InputDecoder decoder;
  const auto events = decoder.Feed("a\x1b[A\x1bOPb");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(std::get<KeyStroke>(events[0]), Pair(0x1E61));
  EXPECT_EQ(std::get<KeyStroke>(events[1]), Pair(0x4800));
  EXPECT_EQ(std::get<KeyStroke>(events[2]), Pair(0x3B00));
  EXPECT_EQ(std::get<KeyStroke>(events[3]), Pair(0x3062));
}

// ---- Mouse ----

MouseEvent Mouse(MouseEvent::Kind kind, int column, int row, std::uint8_t b, bool shift = false) {
  // Columns and rows are 0-based here, while the reports in the tests count from 1. Moves are
  // built with button 0.
  return MouseEvent{kind, column, row, b, shift};
}

// Only Feed is called, as a mouse report is complete at its final M or m and never needs the
// timeout.
std::vector<MouseEvent> MouseEvents(InputDecoder& decoder, std::string_view bytes) {
  std::vector<MouseEvent> out;
  for (const InputEvent& e : decoder.Feed(bytes)) {
    // A key among the events fails the test but does not stop the loop. ASSERT_TRUE cannot be used
    // here, since it returns without a value.
    EXPECT_TRUE(std::holds_alternative<MouseEvent>(e));
    if (const auto* m = std::get_if<MouseEvent>(&e)) out.push_back(*m);
  }
  return out;
}

using Kind = MouseEvent::Kind;

// The report 10;5 is column 9, row 4. The capital M is a press and the small m a release of the
// same button.
TEST(InputDecoderMouse, PressAndReleaseAtZeroBasedCell) {
  InputDecoder decoder;
  EXPECT_EQ(MouseEvents(decoder, "\x1b[<0;10;5M"),
            std::vector{Mouse(Kind::kPress, 9, 4, button::kLeft)});
  EXPECT_EQ(MouseEvents(decoder, "\x1b[<0;10;5m"),
            std::vector{Mouse(Kind::kRelease, 9, 4, button::kLeft)});
}

// Button code 6 is 2 for the right button plus 4 for Shift. 80;25 is the last cell of the PC
// screen.
TEST(InputDecoderMouse, RightButtonWithShift) {
  InputDecoder decoder;
  EXPECT_EQ(MouseEvents(decoder, "\x1b[<6;80;25M"),
            std::vector{Mouse(Kind::kPress, 79, 24, button::kRight, true)});
}

// Code 32 is the motion bit added to left button 0. The moves come out without a button; only the
// press and the release name it.
TEST(InputDecoderMouse, DragReportsMoves) {
  InputDecoder decoder;
  // The extra parentheses keep the macro from splitting its arguments at the commas between the
  // braces.
  EXPECT_EQ(MouseEvents(decoder, "\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;2M\x1b[<0;3;2m"),
            (std::vector{Mouse(Kind::kPress, 0, 0, button::kLeft), Mouse(Kind::kMove, 1, 0, 0),
                         Mouse(Kind::kMove, 2, 1, 0), Mouse(Kind::kRelease, 2, 1, button::kLeft)}));
}

// Motion with no button in each terminal's form: xterm, kitty, alacritty, mlterm, zutty, tmux
// and screen set the motion bit (35, with Shift 39); rxvt-unicode sends 31 without it.
TEST(InputDecoderMouse, MotionWithNoButtonInEveryForm) {
  for (const char* report : {"\x1b[<35;12;7M", "\x1b[<31;12;7M", "\x1b[<39;12;7M"}) {
    InputDecoder decoder;
    EXPECT_EQ(MouseEvents(decoder, report),
              std::vector{Mouse(Kind::kMove, 11, 6, 0, report[4] == '9')})
        << report + 1;
  }
  // A drag (32 + the left button) and, after it, rxvt's motion: the button stays held.
  InputDecoder decoder;
  MouseEvents(decoder, "\x1b[<0;2;2M");
  EXPECT_EQ(MouseEvents(decoder, "\x1b[<31;3;2M"), std::vector{Mouse(Kind::kMove, 2, 1, 0)});
  EXPECT_EQ(MouseEvents(decoder, "\x1b[<0;3;2m"),
            std::vector{Mouse(Kind::kRelease, 2, 1, button::kLeft)});
}

// A decoder built without a WheelTurns argument gives no event at all for a notch.
TEST(InputDecoderMouse, WheelIsIgnored) {
  InputDecoder decoder;
  EXPECT_TRUE(MouseEvents(decoder, "\x1b[<64;5;5M\x1b[<65;5;5M").empty());
}

// The frontend's decoder turns a wheel notch into three arrow keys, whatever is held with it.
struct WheelCase {
  const char* name;
  std::string bytes;
  std::vector<KeyStroke> expected;
};

void PrintTo(const WheelCase& c, std::ostream* os) {
  *os << c.name;
}

class WheelTable : public testing::TestWithParam<WheelCase> {};

// Each event is checked to be a key before std::get, which would throw on a mouse event.
TEST_P(WheelTable, GivesArrowKeys) {
  InputDecoder decoder(TerminalKind::kXterm, WheelTurns::kArrowKeys);
  std::vector<KeyStroke> keys;
  for (const InputEvent& e : decoder.Feed(GetParam().bytes)) {
    ASSERT_TRUE(std::holds_alternative<KeyStroke>(e));
    keys.push_back(std::get<KeyStroke>(e));
  }
  EXPECT_EQ(keys, GetParam().expected);
}

// Both lists carry no shift flags, so the rows with modifiers held expect plain arrows too.
const std::vector<KeyStroke> kThreeUp(3, Pair(0x4800));
const std::vector<KeyStroke> kThreeDown(3, Pair(0x5000));

// Code 64 is a notch up and 65 a notch down; Shift adds 4, Alt 8 and Ctrl 16, so 92 is up with all
// three and 81 is down with Ctrl. The position does not matter, so a notch at 120;40 still counts.
// Codes 66, 67, 128 and 129 and the release form give nothing.
INSTANTIATE_TEST_SUITE_P(
    Wheel, WheelTable,
    testing::Values(WheelCase{"Up", "\x1b[<64;5;5M", kThreeUp},
                    WheelCase{"Down", "\x1b[<65;5;5M", kThreeDown},
                    WheelCase{"ShiftAltCtrlUp", "\x1b[<92;5;5M", kThreeUp},
                    WheelCase{"CtrlDown", "\x1b[<81;5;5M", kThreeDown},
                    WheelCase{"BeyondThePcScreen", "\x1b[<65;120;40M", kThreeDown},
                    WheelCase{"TwoNotches",
                              "\x1b[<65;1;1M\x1b[<64;1;1M",
                              {Pair(0x5000), Pair(0x5000), Pair(0x5000), Pair(0x4800), Pair(0x4800),
                               Pair(0x4800)}},
                    WheelCase{"ReleaseFormIsNothing", "\x1b[<64;5;5m", {}},
                    WheelCase{"SidewaysIsNothing", "\x1b[<66;5;5M\x1b[<67;5;5M", {}},
                    WheelCase{"ExtraButtonsAreNothing", "\x1b[<128;5;5M\x1b[<129;5;5M", {}}),
    [](const testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

// The five events are one press, three Down arrows and one release. The notch must not pass for a
// release, or the last report would find no button held.
TEST(InputDecoderMouse, WheelBetweenClicksLeavesTheButtonsAlone) {
  InputDecoder decoder(TerminalKind::kXterm, WheelTurns::kArrowKeys);
  const std::vector<InputEvent> events = decoder.Feed("\x1b[<0;4;4M\x1b[<65;4;4M\x1b[<0;4;4m");
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(std::get<MouseEvent>(events[0]), Mouse(Kind::kPress, 3, 3, button::kLeft));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(std::get<KeyStroke>(events[i]), Pair(0x5000));
  EXPECT_EQ(std::get<MouseEvent>(events[4]), Mouse(Kind::kRelease, 3, 3, button::kLeft));
}

// Releasing the right button also lets go of the left, the named button first. The left button's
// own release then gives nothing, as it is no longer held.
TEST(InputDecoderMouse, ReleaseLetsGoOfEveryHeldButton) {
  InputDecoder decoder;
  MouseEvents(decoder, "\x1b[<0;4;4M\x1b[<2;4;4M");
  EXPECT_EQ(MouseEvents(decoder, "\x1b[<2;4;4m"),
            (std::vector{Mouse(Kind::kRelease, 3, 3, button::kRight),
                         Mouse(Kind::kRelease, 3, 3, button::kLeft)}));
  EXPECT_TRUE(MouseEvents(decoder, "\x1b[<0;4;4m").empty());
}

// Column 100 lies outside the 80 x 25 screen, so that press gives nothing. Once a button is held,
// positions are pulled to the nearest cell instead: 120;40 becomes 79,24. Dropping that release
// would leave the button held.
TEST(InputDecoderMouse, PressBeyondThePcScreenIsIgnoredMovesAreClamped) {
  InputDecoder decoder;
  EXPECT_TRUE(MouseEvents(decoder, "\x1b[<0;100;10M").empty());
  MouseEvents(decoder, "\x1b[<0;80;10M");
  EXPECT_EQ(
      MouseEvents(decoder, "\x1b[<32;120;40M\x1b[<0;120;40m"),
      (std::vector{Mouse(Kind::kMove, 79, 24, 0), Mouse(Kind::kRelease, 79, 24, button::kLeft)}));
}

// The cut falls inside a number: 1 and 2 must join to column 12, which is 11 when counted from 0.
TEST(InputDecoderMouse, ReportSplitAcrossFeeds) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b[<0;1").empty());
  EXPECT_EQ(MouseEvents(decoder, "2;7M"), std::vector{Mouse(Kind::kPress, 11, 6, button::kLeft)});
}

}  // namespace
}  // namespace platform::terminal
