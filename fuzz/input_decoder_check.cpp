#include "fuzz/input_decoder_check.h"

#include <algorithm>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/screen_snapshot.h"
#include "platform/terminal/input_decoder.h"

namespace fuzz {
namespace {

using platform::MouseEvent;
using platform::ScreenSnapshot;
using platform::terminal::InputDecoder;
using platform::terminal::InputEvent;
using platform::terminal::LocaleCharacters;
using platform::terminal::TerminalKind;
using platform::terminal::WheelTurns;

bool MouseCellsOnScreen(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
      if (mouse->column < 0 || mouse->column >= ScreenSnapshot::kColumns || mouse->row < 0 ||
          mouse->row >= ScreenSnapshot::kRows) {
        return false;
      }
    }
  }
  return true;
}

// Lets the escape timeout pass: everything waiting is decided.
bool DecidedAfterTimeout(InputDecoder& decoder) {
  return MouseCellsOnScreen(decoder.Expire(InputDecoder::kEscapeTimeout)) && !decoder.HasPending();
}

}  // namespace

bool InputDecoderKeepsItsContract(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  InputDecoder decoder(static_cast<TerminalKind>(data[0] % 4),
                       (data[0] & 4) != 0 ? WheelTurns::kArrowKeys : WheelTurns::kIgnored,
                       static_cast<LocaleCharacters>((data[0] >> 3) % 3));
  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - at);
    const std::string_view bytes(reinterpret_cast<const char*>(data + at), length);
    if (!MouseCellsOnScreen(decoder.Feed(bytes))) return false;
    at += length;
    if ((control & 0x80) != 0 && !DecidedAfterTimeout(decoder)) return false;
  }
  return DecidedAfterTimeout(decoder);
}

}  // namespace fuzz
