// Input as the frontends deliver it to the machine: keys already decoded to the BIOS's
// (character, scan code) pair with the shift flags that go with them, mouse events in text
// cells, and the characters typed on the host that no PC key types.
#pragma once

#include <cstdint>

namespace platform {

// Shift-flag bits of the BIOS data byte 0040:0017.
namespace shift {
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
}  // namespace shift

struct KeyStroke {
  std::uint8_t character = 0;  // AL as int 16h gives it: 00h for extended keys
  std::uint8_t scan = 0;       // AH
  std::uint8_t shiftFlags = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Ctrl-Break: the Pause/Break key's scan code with Ctrl held. The BIOS keyboard handler turns
// it into int 1Bh and an empty key instead of buffering it.
inline constexpr std::uint8_t kBreakScan = 0x46;
inline constexpr KeyStroke kCtrlBreak{0x00, kBreakScan, shift::kCtrl};

// A character typed on the host that the PC cannot take: code page 437 lacks it, or holds it
// only as a glyph of its control range, whose codes a program reads as control keys (the
// glyph of 19h is an arrow, the key of 19h is Ctrl+Y). No key of a PC types it, so it has no
// place in the keyboard's buffer; the machine keeps it apart for a program that asks
// (Pc::TakeUntypableCharacter).
struct UntypableCharacter {
  char32_t codePoint = 0;
  friend bool operator==(const UntypableCharacter&, const UntypableCharacter&) = default;
};

// Mouse button bits, as the driver reports them.
namespace button {
inline constexpr std::uint8_t kLeft = 0x01;
inline constexpr std::uint8_t kRight = 0x02;
inline constexpr std::uint8_t kMiddle = 0x04;
}  // namespace button

struct MouseEvent {
  enum class Kind { kMove, kPress, kRelease };
  Kind kind = Kind::kMove;
  int column = 0;           // 0-79
  int row = 0;              // 0-24
  std::uint8_t button = 0;  // the button pressed or released (one of button::k*); 0 for moves
  bool shift = false;       // Shift held with the event
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

}  // namespace platform
