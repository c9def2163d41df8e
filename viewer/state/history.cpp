#include "viewer/state/history.h"

#include <algorithm>

namespace viewer {

void PushHistory(HistoryArray& history, std::uint16_t& depth, const HistoryEntry& entry) {
  if (depth >= kHistoryLimit) {
    for (std::size_t i = 1; i < kHistoryLimit; ++i) history[i] = history[i + 1];
    depth = kHistoryLimit;
  } else {
    ++depth;
  }
  history[depth] = entry;
}

void History::Replace(std::span<const HistoryEntry> left) {
  const std::size_t kept = std::min<std::size_t>(left.size(), kHistorySlots - 1);
  std::copy_n(left.begin(), kept, entries_.begin() + 1);
  depth_ = static_cast<std::uint16_t>(kept);
}

}  // namespace viewer
