// The terminal's input bytes turned into PC input: keys as BIOS pairs with their shift flags,
// and mouse events in text cells. Pure: bytes and elapsed times come in, events go out; the
// caller owns the clock and the file descriptor.
//
// Each recogniser looks at the front of the pending bytes and answers that it has a complete
// event, that the bytes are not its own, or that they may become its own with more bytes. A
// lone ESC (or an ESC-prefixed sequence that stopped half-way) is decided once no byte has
// arrived for kEscapeTimeout: then it is the Esc key, or Alt with the byte after it.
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

using InputEvent = std::variant<KeyStroke, MouseEvent>;

// Terminal families whose key sequences disagree. Only the rxvt family reads the shifted
// function keys differently; the others share every sequence we know.
enum class TerminalKind { kXterm, kTmux, kLinuxConsole, kRxvt };
TerminalKind TerminalKindFromTerm(std::string_view term);

// The PC's mouse has no wheel. A terminal reports its turns as buttons 4 and 5, which are
// either left out or, as terminals do on their alternate screen ("alternate scroll"), turned
// into presses of the arrow keys: each notch up three Up keys, each notch down three Down.
enum class WheelTurns { kIgnored, kArrowKeys };

class InputDecoder {
 public:
  static constexpr std::chrono::milliseconds kEscapeTimeout{30};
  static constexpr int kKeysPerWheelNotch = 3;

  explicit InputDecoder(TerminalKind kind = TerminalKind::kXterm,
                        WheelTurns wheel = WheelTurns::kIgnored)
      : kind_(kind), wheel_(wheel) {}

  // Takes bytes read from the terminal; returns the events they complete. Bytes that may
  // still start a longer sequence stay pending.
  std::vector<InputEvent> Feed(std::string_view bytes);
  // Tells how long no byte has arrived. From kEscapeTimeout on, pending bytes are decided.
  std::vector<InputEvent> Expire(std::chrono::milliseconds since_last_byte);
  bool HasPending() const { return !pending_.empty(); }

 private:
  std::vector<InputEvent> Decode(bool timed_out);
  void HandleMouseReport(int code, int x, int y, bool release, std::vector<InputEvent>& events);

  TerminalKind kind_;
  WheelTurns wheel_;
  std::string pending_;
  std::uint8_t buttons_held_ = 0;  // mouse buttons the terminal reported pressed
};

}  // namespace platform::terminal
