// The keys a terminal can report, and the pair (character, scan code) with shift flags that
// the PC BIOS keyboard service would give for each on a US keyboard.
#pragma once

#include <cstdint>

#include "platform/core/input_events.h"

namespace platform::terminal {

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// xterm's modifier parameter: the value minus 1 holds Shift (1), Alt (2), Ctrl (4), Meta (8,
// taken as Alt since the PC has no Meta key).
Modifiers ModifiersFromParameter(int parameter);

enum class KeyName {
  kCharacter,  // a CP437 character, in Key::character
  kEnter,
  kTab,
  kBackspace,
  kEscape,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
};

// A key as the terminal reported it, before it becomes a BIOS pair.
struct Key {
  KeyName name = KeyName::kCharacter;
  std::uint8_t character = 0;
  Modifiers modifiers;
  friend bool operator==(const Key&, const Key&) = default;
};

// The n-th function key, 1-12.
KeyName FunctionKey(int n);

// The key that a plain byte 00h-7Fh stands for when a terminal sends it alone: control
// characters are Ctrl+letter (or Enter, Tab, Backspace, Esc), printable characters carry the
// Shift that typing them needs on a US keyboard.
Key KeyForAsciiByte(std::uint8_t byte);

// The scan code of the US-keyboard key that types `character` (letters, digits, punctuation,
// the space), or 0 when no key types it.
std::uint8_t ScanCodeOf(std::uint8_t character);

// The BIOS pair and shift flags for `key`.
KeyStroke ToKeyStroke(const Key& key);

}  // namespace platform::terminal
