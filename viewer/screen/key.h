// The viewer's one key type. Qvideo's reader turns each int 16h stroke into a Key, and every
// module that reads input (the page's dispatch, the pick lists, the line editor, the
// questions) compares Keys against the names below.
//
// A Key is what the viewer tells apart of a stroke: an ordinary key is its character (code
// page 437; which key typed it does not matter); a function, cursor or editing key or an Alt
// combination, which has no character, is its scan code. Every scan code comes from the
// platform's keyboard vocabulary, so the terminal's key table and the viewer cannot
// disagree.
#pragma once

#include <cstdint>

#include "platform/bios/scan_codes.h"

namespace viewer {

namespace key_layout {
// An extended key keeps its scan code in the low byte and this bit above it, so that scan
// code 0 (the empty key the BIOS leaves for Ctrl-Break) stays apart from character 00h.
inline constexpr std::uint16_t kExtendedBit = 0x100;
constexpr std::uint16_t Character(std::uint8_t character) {
  return character;
}
constexpr std::uint16_t Extended(std::uint8_t scan) {
  return static_cast<std::uint16_t>(kExtendedBit | scan);
}
}  // namespace key_layout

enum class Key : std::uint16_t {
  kNone = 0,  // nothing read, or a pointer event that stands for no key

  // Characters.
  kCtrlB = key_layout::Character(0x02),
  kCtrlC = key_layout::Character(0x03),
  kCtrlF = key_layout::Character(0x06),
  kCtrlG = key_layout::Character(0x07),
  kCtrlR = key_layout::Character(0x12),
  kBackspace = key_layout::Character(platform::scan::kCharBackspace),
  kTab = key_layout::Character(platform::scan::kCharTab),
  kEnter = key_layout::Character(platform::scan::kCharEnter),
  kEsc = key_layout::Character(platform::scan::kCharEsc),
  kSpace = key_layout::Character(' '),

  // Extended keys.
  kShiftTab = key_layout::Extended(platform::scan::kTab),

  // Alt with a letter: the scan code of the letter's key.
  kAltQ = key_layout::Extended(platform::scan::kQ),
  kAltW = key_layout::Extended(platform::scan::kW),
  kAltE = key_layout::Extended(platform::scan::kE),
  kAltR = key_layout::Extended(platform::scan::kR),
  kAltT = key_layout::Extended(platform::scan::kT),
  kAltY = key_layout::Extended(platform::scan::kY),
  kAltU = key_layout::Extended(platform::scan::kU),
  kAltI = key_layout::Extended(platform::scan::kI),
  kAltO = key_layout::Extended(platform::scan::kO),
  kAltP = key_layout::Extended(platform::scan::kP),
  kAltA = key_layout::Extended(platform::scan::kA),
  kAltS = key_layout::Extended(platform::scan::kS),
  kAltD = key_layout::Extended(platform::scan::kD),
  kAltF = key_layout::Extended(platform::scan::kF),
  kAltG = key_layout::Extended(platform::scan::kG),
  kAltH = key_layout::Extended(platform::scan::kH),
  kAltJ = key_layout::Extended(platform::scan::kJ),
  kAltK = key_layout::Extended(platform::scan::kK),
  kAltL = key_layout::Extended(platform::scan::kL),
  kAltApostrophe = key_layout::Extended(platform::scan::kApostrophe),
  kAltZ = key_layout::Extended(platform::scan::kZ),
  kAltX = key_layout::Extended(platform::scan::kX),
  kAltC = key_layout::Extended(platform::scan::kC),
  kAltV = key_layout::Extended(platform::scan::kV),
  kAltB = key_layout::Extended(platform::scan::kB),
  kAltN = key_layout::Extended(platform::scan::kN),
  kAltM = key_layout::Extended(platform::scan::kM),

  // Function keys and the forms the viewer names.
  kF1 = key_layout::Extended(platform::scan::F(1)),
  kF2 = key_layout::Extended(platform::scan::F(2)),
  kF3 = key_layout::Extended(platform::scan::F(3)),
  kF4 = key_layout::Extended(platform::scan::F(4)),
  kF5 = key_layout::Extended(platform::scan::F(5)),
  kF6 = key_layout::Extended(platform::scan::F(6)),
  kF7 = key_layout::Extended(platform::scan::F(7)),
  kF8 = key_layout::Extended(platform::scan::F(8)),
  kF9 = key_layout::Extended(platform::scan::F(9)),
  kF10 = key_layout::Extended(platform::scan::F(10)),
  kF11 = key_layout::Extended(platform::scan::F(11)),
  kF12 = key_layout::Extended(platform::scan::F(12)),
  kShiftF1 = key_layout::Extended(platform::scan::ShiftF(1)),
  kShiftF10 = key_layout::Extended(platform::scan::ShiftF(10)),
  kShiftF11 = key_layout::Extended(platform::scan::ShiftF(11)),
  kShiftF12 = key_layout::Extended(platform::scan::ShiftF(12)),
  kCtrlF1 = key_layout::Extended(platform::scan::CtrlF(1)),
  kCtrlF10 = key_layout::Extended(platform::scan::CtrlF(10)),
  kCtrlF11 = key_layout::Extended(platform::scan::CtrlF(11)),
  kCtrlF12 = key_layout::Extended(platform::scan::CtrlF(12)),
  kAltF1 = key_layout::Extended(platform::scan::AltF(1)),
  kAltF10 = key_layout::Extended(platform::scan::AltF(10)),
  kAltF11 = key_layout::Extended(platform::scan::AltF(11)),
  kAltF12 = key_layout::Extended(platform::scan::AltF(12)),

  // Cursor and editing keys.
  kHome = key_layout::Extended(platform::scan::kHome),
  kUp = key_layout::Extended(platform::scan::kUp),
  kPgUp = key_layout::Extended(platform::scan::kPgUp),
  kLeft = key_layout::Extended(platform::scan::kLeft),
  kRight = key_layout::Extended(platform::scan::kRight),
  kEnd = key_layout::Extended(platform::scan::kEnd),
  kDown = key_layout::Extended(platform::scan::kDown),
  kPgDn = key_layout::Extended(platform::scan::kPgDn),
  kIns = key_layout::Extended(platform::scan::kIns),
  kDel = key_layout::Extended(platform::scan::kDel),
  kCtrlLeft = key_layout::Extended(platform::scan::kCtrlLeft),
  kCtrlRight = key_layout::Extended(platform::scan::kCtrlRight),
  kCtrlEnd = key_layout::Extended(platform::scan::kCtrlEnd),
  kCtrlPgDn = key_layout::Extended(platform::scan::kCtrlPgDn),
  kCtrlHome = key_layout::Extended(platform::scan::kCtrlHome),
  kCtrlPgUp = key_layout::Extended(platform::scan::kCtrlPgUp),

  // The page's previous and next chapter keys. No keyboard key gives them: the page's mouse
  // input gives them for a click outside every button and link with Shift held (the left
  // button, the right button), and the page turns Shift+Up and Shift+Down into them. They
  // stand just past the scan codes.
  kPreviousChapter = key_layout::Extended(0xFE),
  kNextChapter = key_layout::Extended(0xFF),

  // A character typed that the PC cannot take (code page 437 lacks it, or has it only as a
  // glyph of its control range): no key types it, and the reader gives it in its place among
  // the keys so that a field can say so. Every other module takes it as an extended key it has
  // no use for.
  kUntypable = key_layout::Extended(0xFD),
};

// An ordinary key: the character it types.
constexpr Key CharacterKey(std::uint8_t character) {
  return static_cast<Key>(key_layout::Character(character));
}
// A key without a character: its scan code.
constexpr Key ExtendedKey(std::uint8_t scan) {
  return static_cast<Key>(key_layout::Extended(scan));
}

constexpr bool IsExtended(Key key) {
  return (static_cast<std::uint16_t>(key) & key_layout::kExtendedBit) != 0;
}
// The character of an ordinary key, the scan code of an extended one.
constexpr std::uint8_t CodeOf(Key key) {
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(key) & 0xFF);
}

// The function keys F1-F12 alone.
constexpr Key FunctionKey(int n) {
  return ExtendedKey(platform::scan::F(n));
}
// The number of a function key pressed alone (1-12), or 0 for any other key.
constexpr int FunctionKeyNumber(Key key) {
  for (int n = 1; n <= 12; ++n) {
    if (key == FunctionKey(n)) return n;
  }
  return 0;
}
// Fn in any of its four forms (alone, with Shift, Ctrl or Alt) gives n (1-12); 0 for any other
// key.
constexpr int AnyFormFunctionKeyNumber(Key key) {
  if (!IsExtended(key)) return 0;
  const std::uint8_t scan = CodeOf(key);
  namespace s = platform::scan;
  for (int n = 1; n <= 12; ++n) {
    if (scan == s::F(n) || scan == s::ShiftF(n) || scan == s::CtrlF(n) || scan == s::AltF(n))
      return n;
  }
  return 0;
}

// The Alt combinations that end a line-editor field: Alt-Q to Alt-P, Alt-A to Alt-L, Alt-'
// and Alt-X to Alt-M (Alt-Z is not among them).
constexpr bool IsFieldEndingAlt(Key key) {
  return (key >= Key::kAltQ && key <= Key::kAltP) || (key >= Key::kAltA && key <= Key::kAltL) ||
         key == Key::kAltApostrophe || (key >= Key::kAltX && key <= Key::kAltM);
}

}  // namespace viewer
