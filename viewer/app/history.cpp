/*
 * Appends to a bounded list counted from 1: below the limit depth grows, at the limit entries
 * first shift down.
 */
#include "viewer/app/history.h"

namespace viewer {

void PushHistory(HistoryArray& history, std::uint16_t& depth, const HistoryEntry& entry) {
  if (depth >= MemvVars::kHistoryLimit) {
    for (std::size_t i = 1; i < MemvVars::kHistoryLimit; ++i) history[i] = history[i + 1];
    depth = MemvVars::kHistoryLimit;
  } else {
    ++depth;
  }
  history[depth] = entry;
}

}  // namespace viewer
