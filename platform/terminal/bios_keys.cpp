#include "platform/terminal/bios_keys.h"

#include <array>

namespace platform::terminal {

namespace {

// Scan codes of the US keyboard's main block, by the ASCII character each key types,
// unshifted or shifted.
constexpr std::array<std::uint8_t, 128> MakeScanTable() {
  std::array<std::uint8_t, 128> t{};
  constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  constexpr const char* kShiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                          "|ZXCVBNM<>?"};
  constexpr std::uint8_t kFirstScan[] = {0x02, 0x10, 0x1E, 0x2B};
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; kRows[row][i] != 0; ++i) {
      t[static_cast<unsigned char>(kRows[row][i])] = static_cast<std::uint8_t>(kFirstScan[row] + i);
      t[static_cast<unsigned char>(kShiftedRows[row][i])] =
          static_cast<std::uint8_t>(kFirstScan[row] + i);
    }
  }
  t[' '] = 0x39;
  return t;
}
constexpr std::array<std::uint8_t, 128> kScanOf = MakeScanTable();

constexpr bool IsLetter(std::uint8_t c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Characters that need Shift on a US keyboard.
bool NeedsShift(std::uint8_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  for (const char* p = "!@#$%^&*()_+{}:\"~|<>?"; *p != 0; ++p) {
    if (c == static_cast<unsigned char>(*p)) return true;
  }
  return false;
}

std::uint8_t FlagsOf(const Modifiers& m) {
  std::uint8_t flags = 0;
  if (m.shift) flags |= shift::kLeftShift;  // the terminal cannot tell left from right
  if (m.ctrl) flags |= shift::kCtrl;
  if (m.alt) flags |= shift::kAlt;
  return flags;
}

KeyStroke Extended(std::uint8_t scan, const Modifiers& m) {
  return KeyStroke{0x00, scan, FlagsOf(m)};
}

// F1-F12 plain, with Shift, Ctrl, Alt (BIOS priority: Alt, then Ctrl, then Shift).
KeyStroke FunctionKeyStroke(int n, const Modifiers& m) {
  const int i = n - 1;
  std::uint8_t scan;
  if (n <= 10) {
    scan = static_cast<std::uint8_t>(m.alt     ? 0x68 + i
                                     : m.ctrl  ? 0x5E + i
                                     : m.shift ? 0x54 + i
                                               : 0x3B + i);
  } else {
    const int j = n - 11;
    scan = static_cast<std::uint8_t>(m.alt     ? 0x8B + j
                                     : m.ctrl  ? 0x89 + j
                                     : m.shift ? 0x87 + j
                                               : 0x85 + j);
  }
  return Extended(scan, m);
}

struct CursorCodes {
  std::uint8_t plain, ctrl, alt;
};

// The grey cursor and editing keys. Shift leaves the code as it is (the flags tell it).
CursorCodes CursorKeyCodes(KeyName name) {
  switch (name) {
    case KeyName::kHome:
      return {0x47, 0x77, 0x97};
    case KeyName::kUp:
      return {0x48, 0x8D, 0x98};
    case KeyName::kPageUp:
      return {0x49, 0x84, 0x99};
    case KeyName::kLeft:
      return {0x4B, 0x73, 0x9B};
    case KeyName::kRight:
      return {0x4D, 0x74, 0x9D};
    case KeyName::kEnd:
      return {0x4F, 0x75, 0x9F};
    case KeyName::kDown:
      return {0x50, 0x91, 0xA0};
    case KeyName::kPageDown:
      return {0x51, 0x76, 0xA1};
    case KeyName::kInsert:
      return {0x52, 0x92, 0xA2};
    case KeyName::kDelete:
      return {0x53, 0x93, 0xA3};
    default:
      return {0, 0, 0};
  }
}

// Alt+character: AL 0 and AH the key's scan code; the digit row has codes of its own.
KeyStroke AltCharacter(std::uint8_t c, const Modifiers& m) {
  const char* digits = "1234567890-=";
  for (int i = 0; digits[i] != 0; ++i) {
    if (c == static_cast<unsigned char>(digits[i]))
      return Extended(static_cast<std::uint8_t>(0x78 + i), m);
  }
  const std::uint8_t scan = ScanCodeOf(c);
  if (scan == 0) return KeyStroke{c, 0, FlagsOf(m)};
  return Extended(scan, m);
}

// Ctrl+character: letters give 01h-1Ah; a few punctuation keys have control characters too.
KeyStroke CtrlCharacter(std::uint8_t c, const Modifiers& m) {
  const std::uint8_t flags = FlagsOf(m);
  if (IsLetter(c)) return KeyStroke{static_cast<std::uint8_t>(c & 0x1F), ScanCodeOf(c), flags};
  switch (c) {
    case '@':
    case '2':
    case ' ':
      return KeyStroke{0x00, 0x03, flags};
    case '[':
      return KeyStroke{0x1B, 0x1A, flags};
    case '\\':
      return KeyStroke{0x1C, 0x2B, flags};
    case ']':
      return KeyStroke{0x1D, 0x1B, flags};
    case '^':
    case '6':
      return KeyStroke{0x1E, 0x07, flags};
    case '_':
    case '-':
      return KeyStroke{0x1F, 0x0C, flags};
    default:
      return KeyStroke{c, ScanCodeOf(c), flags};
  }
}

KeyStroke CharacterKeyStroke(std::uint8_t c, const Modifiers& m) {
  if (m.alt) return AltCharacter(c, m);
  if (m.ctrl) return CtrlCharacter(c, m);
  return KeyStroke{c, ScanCodeOf(c), FlagsOf(m)};
}

}  // namespace

Modifiers ModifiersFromParameter(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return Modifiers{(bits & 1) != 0, (bits & 2) != 0 || (bits & 8) != 0, (bits & 4) != 0};
}

KeyName FunctionKey(int n) {
  return static_cast<KeyName>(static_cast<int>(KeyName::kF1) + n - 1);
}

std::uint8_t ScanCodeOf(std::uint8_t character) {
  return character < kScanOf.size() ? kScanOf[character] : 0;
}

Key KeyForAsciiByte(std::uint8_t byte) {
  switch (byte) {
    case 0x08:
    case 0x7F:
      return Key{KeyName::kBackspace, 0, {}};
    case 0x09:
      return Key{KeyName::kTab, 0, {}};
    case 0x0D:
      return Key{KeyName::kEnter, 0, {}};
    case 0x1B:
      return Key{KeyName::kEscape, 0, {}};
    case 0x00:
      return Key{KeyName::kCharacter, '@', {.ctrl = true}};
    case 0x1C:
      return Key{KeyName::kCharacter, '\\', {.ctrl = true}};
    case 0x1D:
      return Key{KeyName::kCharacter, ']', {.ctrl = true}};
    case 0x1E:
      return Key{KeyName::kCharacter, '^', {.ctrl = true}};
    case 0x1F:
      return Key{KeyName::kCharacter, '_', {.ctrl = true}};
    default:
      break;
  }
  if (byte < 0x20)
    return Key{KeyName::kCharacter, static_cast<std::uint8_t>('a' + byte - 1), {.ctrl = true}};
  return Key{KeyName::kCharacter, byte, {.shift = NeedsShift(byte)}};
}

KeyStroke ToKeyStroke(const Key& key) {
  const Modifiers& m = key.modifiers;
  switch (key.name) {
    case KeyName::kCharacter:
      return CharacterKeyStroke(key.character, m);
    case KeyName::kEnter:
      return KeyStroke{static_cast<std::uint8_t>(m.alt    ? 0x00
                                                 : m.ctrl ? 0x0A
                                                          : 0x0D),
                       0x1C, FlagsOf(m)};
    case KeyName::kTab:
      if (m.alt) return Extended(0xA5, m);
      if (m.ctrl) return Extended(0x94, m);
      return KeyStroke{static_cast<std::uint8_t>(m.shift ? 0x00 : 0x09), 0x0F, FlagsOf(m)};
    case KeyName::kBackspace:
      return KeyStroke{static_cast<std::uint8_t>(m.alt    ? 0x00
                                                 : m.ctrl ? 0x7F
                                                          : 0x08),
                       0x0E, FlagsOf(m)};
    case KeyName::kEscape:
      return KeyStroke{static_cast<std::uint8_t>(m.alt ? 0x00 : 0x1B), 0x01, FlagsOf(m)};
    case KeyName::kF1:
    case KeyName::kF2:
    case KeyName::kF3:
    case KeyName::kF4:
    case KeyName::kF5:
    case KeyName::kF6:
    case KeyName::kF7:
    case KeyName::kF8:
    case KeyName::kF9:
    case KeyName::kF10:
    case KeyName::kF11:
    case KeyName::kF12:
      return FunctionKeyStroke(static_cast<int>(key.name) - static_cast<int>(KeyName::kF1) + 1, m);
    default: {
      const CursorCodes codes = CursorKeyCodes(key.name);
      return Extended(m.alt ? codes.alt : m.ctrl ? codes.ctrl : codes.plain, m);
    }
  }
}

}  // namespace platform::terminal
