#include "platform/terminal/bios_keys.h"

#include <array>

#include "platform/bios/scan_codes.h"

namespace platform::terminal {

namespace {

// Scan codes of the US keyboard's main block, by the ASCII character each key types,
// unshifted or shifted.
constexpr std::array<std::uint8_t, 128> MakeScanTable() {
  // Entries start at zero, and those left so mean that no key types the character.
  std::array<std::uint8_t, 128> t{};
  constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  // Each string must pair with the one above position by position, because the loop stops at the
  // end of the unshifted row and uses the same index for both.
  constexpr const char* kShiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                          "|ZXCVBNM<>?"};
  constexpr std::uint8_t kFirstScan[] = {scan::kDigitRow, scan::kTopRow, scan::kMiddleRow,
                                         scan::kBottomRow};
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; kRows[row][i] != 0; ++i) {
      // Scan codes run consecutively along a row, so 'e' at index 2 of the second row gets kTopRow
      // + 2, and so does 'E'.
      t[static_cast<unsigned char>(kRows[row][i])] = static_cast<std::uint8_t>(kFirstScan[row] + i);
      t[static_cast<unsigned char>(kShiftedRows[row][i])] =
          static_cast<std::uint8_t>(kFirstScan[row] + i);
    }
  }
  t[' '] = scan::kSpace;
  return t;
}
// Evaluated at compile time, so an index outside the table or past a row's end breaks the build.
constexpr std::array<std::uint8_t, 128> kScanOf = MakeScanTable();

constexpr bool IsLetter(std::uint8_t c) {
  // Setting bit 5 folds upper case onto lower: 'A' (41h) becomes 61h, while '@' becomes 60h and
  // '[' becomes 7Bh, just outside the range on either side.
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

// Such keys have no character of their own, so the scan code is what tells them apart.
KeyStroke Extended(std::uint8_t code, const Modifiers& m) {
  return KeyStroke{scan::kCharExtended, code, FlagsOf(m)};
}

// A (character, scan code) pair as int 16h gives it.
struct Pair {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};
constexpr Pair Ext(std::uint8_t code) {
  return Pair{scan::kCharExtended, code};
}

// What a named key types alone, with Shift, with Ctrl and with Alt. With several held, the
// BIOS takes Alt first, then Ctrl, then Shift.
struct NamedKeyPairs {
  Pair plain, shift, ctrl, alt;
};

constexpr int kNamedKeyCount = static_cast<int>(KeyName::kDelete) + 1;

// The one table from the terminal's key names to BIOS pairs, by KeyName.
constexpr std::array<NamedKeyPairs, kNamedKeyCount> MakeNamedKeyTable() {
  std::array<NamedKeyPairs, kNamedKeyCount> t{};
  auto set = [&t](KeyName name, NamedKeyPairs pairs) { t[static_cast<int>(name)] = pairs; };
  set(KeyName::kEnter, {{scan::kCharEnter, scan::kEnter},
                        {scan::kCharEnter, scan::kEnter},
                        {scan::kCharLineFeed, scan::kEnter},
                        Ext(scan::kEnter)});
  set(KeyName::kTab,
      {{scan::kCharTab, scan::kTab}, Ext(scan::kTab), Ext(scan::kCtrlTab), Ext(scan::kAltTab)});
  set(KeyName::kBackspace, {{scan::kCharBackspace, scan::kBackspace},
                            {scan::kCharBackspace, scan::kBackspace},
                            {scan::kCharDelete, scan::kBackspace},
                            Ext(scan::kBackspace)});
  set(KeyName::kEscape, {{scan::kCharEsc, scan::kEsc},
                         {scan::kCharEsc, scan::kEsc},
                         {scan::kCharEsc, scan::kEsc},
                         Ext(scan::kEsc)});
  for (int n = 1; n <= 12; ++n) {
    set(static_cast<KeyName>(static_cast<int>(KeyName::kF1) + n - 1),
        {Ext(scan::F(n)), Ext(scan::ShiftF(n)), Ext(scan::CtrlF(n)), Ext(scan::AltF(n))});
  }
  // The grey cursor and editing keys. Shift leaves the code as it is (the flags tell it).
  struct Cursor {
    KeyName name;
    std::uint8_t plain, ctrl, alt;
  };
  constexpr Cursor kCursorKeys[] = {
      {KeyName::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
      {KeyName::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
      {KeyName::kPageUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
      {KeyName::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
      {KeyName::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
      {KeyName::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
      {KeyName::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
      {KeyName::kPageDown, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
      {KeyName::kInsert, scan::kIns, scan::kCtrlIns, scan::kAltIns},
      {KeyName::kDelete, scan::kDel, scan::kCtrlDel, scan::kAltDel},
  };
  for (const Cursor& c : kCursorKeys) {
    set(c.name, {Ext(c.plain), Ext(c.plain), Ext(c.ctrl), Ext(c.alt)});
  }
  return t;
}
constexpr std::array<NamedKeyPairs, kNamedKeyCount> kNamedKeys = MakeNamedKeyTable();

KeyStroke NamedKeyStroke(KeyName name, const Modifiers& m) {
  const auto index = static_cast<std::size_t>(name);
  if (index >= kNamedKeys.size()) return Extended(0, m);  // a name the table does not hold
  const NamedKeyPairs& pairs = kNamedKeys[index];
  const Pair p = m.alt ? pairs.alt : m.ctrl ? pairs.ctrl : m.shift ? pairs.shift : pairs.plain;
  return KeyStroke{p.character, p.scan, FlagsOf(m)};
}

// Alt+character: AL 0 and AH the key's scan code; the digit row has codes of its own.
KeyStroke AltCharacter(std::uint8_t c, const Modifiers& m) {
  const char* digits = "1234567890-=";
  for (int i = 0; digits[i] != 0; ++i) {
    if (c == static_cast<unsigned char>(digits[i]))
      return Extended(static_cast<std::uint8_t>(scan::kAltDigit1 + i), m);
  }
  const std::uint8_t code = ScanCodeOf(c);
  // A character without a key, such as an accented CP437 letter, keeps its value with scan code 0;
  // an extended pair would lose it.
  if (code == 0) return KeyStroke{c, 0, FlagsOf(m)};
  return Extended(code, m);
}

// Ctrl+character: letters give 01h-1Ah; a few punctuation keys have control characters too.
KeyStroke CtrlCharacter(std::uint8_t c, const Modifiers& m) {
  const std::uint8_t flags = FlagsOf(m);
  // The low five bits are the same in both cases: 'c' (63h) and 'C' (43h) both give 03h.
  if (IsLetter(c)) return KeyStroke{static_cast<std::uint8_t>(c & 0x1F), ScanCodeOf(c), flags};
  switch (c) {
    case '@':
    case '2':
    case ' ':
      return KeyStroke{0x00, scan::kDigit2, flags};
    case '[':
      return KeyStroke{0x1B, scan::kLeftBracket, flags};
    case '\\':
      return KeyStroke{0x1C, scan::kBackslash, flags};
    case ']':
      return KeyStroke{0x1D, scan::kRightBracket, flags};
    case '^':
    case '6':
      return KeyStroke{0x1E, scan::kDigit6, flags};
    case '_':
    case '-':
      return KeyStroke{0x1F, scan::kMinus, flags};
    default:
      return KeyStroke{c, ScanCodeOf(c), flags};
  }
}

KeyStroke CharacterKeyStroke(std::uint8_t c, const Modifiers& m) {
  // Tested before Ctrl, so Ctrl+Alt with a character takes the Alt form.
  if (m.alt) return AltCharacter(c, m);
  if (m.ctrl) return CtrlCharacter(c, m);
  return KeyStroke{c, ScanCodeOf(c), FlagsOf(m)};
}

}  // namespace

Modifiers ModifiersFromParameter(int parameter) {
  // A missing or zero parameter counts as no modifiers. For example, 6 leaves 5, which is Shift
  // and Ctrl; 9 leaves 8, which becomes Alt.
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return Modifiers{(bits & 1) != 0, (bits & 2) != 0 || (bits & 8) != 0, (bits & 4) != 0};
}

KeyName FunctionKey(int n) {
  // Relies on kF1 to kF12 being consecutive in KeyName. The range is not checked: 0 would give
  // kEscape and 13 kHome.
  return static_cast<KeyName>(static_cast<int>(KeyName::kF1) + n - 1);
}

std::uint8_t ScanCodeOf(std::uint8_t character) {
  // The table covers ASCII only, so the size test keeps bytes from 80h up from reading beyond it.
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
  // What remains is 01h to 1Ah without the cases above, so 03h becomes 'c' with Ctrl.
  if (byte < 0x20)
    return Key{KeyName::kCharacter, static_cast<std::uint8_t>('a' + byte - 1), {.ctrl = true}};
  return Key{KeyName::kCharacter, byte, {.shift = NeedsShift(byte)}};
}

KeyStroke ToKeyStroke(const Key& key) {
  if (key.name == KeyName::kCharacter) return CharacterKeyStroke(key.character, key.modifiers);
  return NamedKeyStroke(key.name, key.modifiers);
}

}  // namespace platform::terminal
