// The history of chapters left: entries 1..depth, the oldest at 1, at most 50 kept.
#pragma once

#include <array>
#include <cstdint>

#include "viewer/state/memv_vars.h"

namespace viewer {

using HistoryArray = std::array<HistoryEntry, MemvVars::kHistorySlots>;

// Records `entry` as the newest; when the history is full the oldest entry is dropped.
void PushHistory(HistoryArray& history, std::uint16_t& depth, const HistoryEntry& entry);

}  // namespace viewer
