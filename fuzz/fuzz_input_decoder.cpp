// Feeds the decoder arbitrary terminal input: the first byte of each chunk picks how many
// bytes follow and whether the escape timeout passes afterwards. Whatever comes in, the
// decoder must not fail, must keep mouse cells on the PC's screen and must decide everything
// pending once the timeout has passed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pc/screen_snapshot.h"
#include "platform/terminal/input_decoder.h"

namespace {

using platform::MouseEvent;
using platform::ScreenSnapshot;
using platform::terminal::InputDecoder;
using platform::terminal::InputEvent;

void Check(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
      if (mouse->column < 0 || mouse->column >= ScreenSnapshot::kColumns || mouse->row < 0 ||
          mouse->row >= ScreenSnapshot::kRows) {
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  InputDecoder decoder(static_cast<platform::terminal::TerminalKind>(data[0] % 4));
  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - at);
    Check(decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + at), length)));
    at += length;
    if ((control & 0x80) != 0) {
      Check(decoder.Expire(InputDecoder::kEscapeTimeout));
      if (decoder.HasPending()) std::abort();  // everything waiting was decided
    }
  }
  Check(decoder.Expire(InputDecoder::kEscapeTimeout));
  if (decoder.HasPending()) std::abort();
  return 0;
}
