// The terminal's input bytes turned into PC input: keys as BIOS pairs with their shift flags,
// and mouse events in text cells. Pure: bytes and elapsed times come in, events go out; the
// caller owns the clock and the file descriptor.
//
// Each recogniser looks at the front of the pending bytes and answers that it has a complete
// event, that the bytes are not its own, or that they may become its own with more bytes. A
// lone ESC (or an ESC-prefixed sequence that stopped half-way) is decided once no byte has
// arrived for kEscapeTimeout: then it is the Esc key, or Alt with the byte after it.
//
// Alt also comes as the eighth bit of the key's character, from terminals that do not send
// ESC before it (the frontend asks them to). Such a byte is read as Alt only where it cannot
// be a character typed in the host's locale:
//   - in a UTF-8 locale, a byte that starts no valid UTF-8 sequence (raw 80h-FFh, as a
//     terminal in an 8-bit mode sends Alt) and the UTF-8 forms of U+0080-U+009F (C1 control
//     characters, which no keyboard types: Alt with Ctrl and a letter); U+00A0 and above are
//     the characters they are (é is é);
//   - in an 8-bit locale (ISO-8859-15 and its kin), a raw byte 80h-9Fh (C1 controls); A0h-FFh
//     are the locale's characters, read as ISO-8859-1 (the Latin letters these sets share);
//   - in an ASCII locale, where nothing from 80h up is typed, a raw byte 80h-FFh and the
//     UTF-8 forms of U+0080-U+00FF (a terminal that speaks UTF-8 encodes its eighth-bit Alt
//     so); longer UTF-8 forms, which no Alt makes, stay characters.
// In every case the key is Alt with the byte's (or code point's) low seven bits.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/input_events.h"
#include "platform/terminal/bios_keys.h"

namespace platform::terminal {

// A character typed that code page 437 lacks, or holds only as a glyph of its control range
// (01h-1Fh, whose codes are control keys: the arrow "↓" is 19h, Ctrl+Y), is no key: it comes
// as an UntypableCharacter with its code point, whatever modifiers came with it.
using InputEvent = std::variant<KeyStroke, MouseEvent, UntypableCharacter>;

// Terminal families whose key sequences disagree. Only the rxvt family reads the shifted
// function keys differently; the others share every sequence we know.
enum class TerminalKind { kXterm, kTmux, kLinuxConsole, kRxvt };
TerminalKind TerminalKindFromTerm(std::string_view term);

// The modifiers in the Linux console's shift state (TIOCLINUX subcode 6: the kernel's KG_*
// bits, Shift 0, AltGr 1, Ctrl 2, Alt 3, and the left and right keys from 4 on).
Modifiers ModifiersFromConsoleShiftState(std::uint8_t state);

// The PC's mouse has no wheel. A terminal reports its turns as buttons 4 and 5, which are
// either left out or, as terminals do on their alternate screen ("alternate scroll"), turned
// into presses of the arrow keys: each notch up three Up keys, each notch down three Down.
enum class WheelTurns { kIgnored, kArrowKeys };

// What the host's locale types from 80h up (see the top of this file).
enum class LocaleCharacters { kUtf8, kEightBit, kAscii };

class InputDecoder {
 public:
  static constexpr std::chrono::milliseconds kEscapeTimeout{30};
  static constexpr int kKeysPerWheelNotch = 3;

  explicit InputDecoder(TerminalKind kind = TerminalKind::kXterm,
                        WheelTurns wheel = WheelTurns::kIgnored,
                        LocaleCharacters locale = LocaleCharacters::kUtf8)
      : kind_(kind), wheel_(wheel), locale_(locale) {}

  // Takes bytes read from the terminal; returns the events they complete. Bytes that may
  // still start a longer sequence stay pending. `held` are the modifier keys known to be down
  // while the bytes came (the Linux console tells them apart from the bytes): they are added
  // to the cursor, editing and function keys that came without modifiers, since the console
  // sends those the same with or without Shift and Ctrl.
  std::vector<InputEvent> Feed(std::string_view bytes, const Modifiers& held = {});
  // Tells how long no byte has arrived. From kEscapeTimeout on, pending bytes are decided.
  std::vector<InputEvent> Expire(std::chrono::milliseconds sinceLastByte);
  bool HasPending() const { return !pending_.empty(); }

 private:
  std::vector<InputEvent> Decode(bool timedOut, const Modifiers& held);
  void HandleMouseReport(int code, int x, int y, bool release, std::vector<InputEvent>& events);

  TerminalKind kind_;
  WheelTurns wheel_;
  LocaleCharacters locale_;
  std::string pending_;
  std::uint8_t buttonsHeld_ = 0;  // mouse buttons the terminal reported pressed
};

}  // namespace platform::terminal
