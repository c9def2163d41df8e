// Typing as a terminal does: bytes through the terminal's input decoder into a headless run.
#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "platform/terminal/input_decoder.h"
#include "viewer_run.h"

namespace viewer::testing {

// Types `bytes` as a UTF-8 terminal sends them: each key, and each character the PC cannot
// take, arriving now in order; then lets the viewer run.
inline void TypeOnHost(ViewerRun& run, std::string_view bytes) {
  using platform::terminal::InputDecoder;
  InputDecoder decoder;
  std::vector<platform::terminal::InputEvent> events = decoder.Feed(bytes);
  for (const auto& event : decoder.Expire(InputDecoder::kEscapeTimeout)) events.push_back(event);
  for (const auto& event : events) {
    if (const auto* key = std::get_if<platform::KeyStroke>(&event)) {
      run.Frontend().KeyAt(run.Machine().Now(), *key);
    } else if (const auto* character = std::get_if<platform::UntypableCharacter>(&event)) {
      run.Frontend().UntypableAt(run.Machine().Now(), *character);
    } else {
      run.Frontend().MouseAt(run.Machine().Now(), std::get<platform::MouseEvent>(event));
    }
  }
  run.Run();
}

}  // namespace viewer::testing
