// Where the reader was in a book, as the viewer keeps it between runs: the history of
// chapters left and the chapter on screen with its top line and sideways offset. Encoded as
// a small binary record that ends with a checksum; anything that does not decode exactly
// (cut, damaged, foreign, another format) is no state at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "viewer/state/history.h"
#include "viewer/state/page_view.h"

namespace viewer {

struct ReadingState {
  std::vector<HistoryEntry> history;  // oldest first, at most kHistorySlots - 1
  HistoryEntry page;                  // the chapter on screen (its link fields unused)
};

std::vector<std::uint8_t> EncodeReadingState(const ReadingState& state);
std::optional<ReadingState> DecodeReadingState(std::span<const std::uint8_t> bytes);

}  // namespace viewer
