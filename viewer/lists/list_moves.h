// Where a pick list's marker goes: the entry under it and the screen row it stands on. The
// window shows 15 entries on rows 6-20; a step past an edge scrolls the window by one line
// instead of moving the marker. These are the decisions alone; MemvLists draws them.
#pragma once

#include <cstdint>

namespace viewer {

inline constexpr std::uint16_t kListFirstRow = 6;
inline constexpr std::uint16_t kListLastRow = 20;
inline constexpr std::uint16_t kListRows = kListLastRow - kListFirstRow + 1;
// PgUp and PgDn go this many single steps at most.
inline constexpr int kListPageSteps = 29;

struct ListPosition {
  std::uint32_t current = 1;  // 1-based entry under the marker
  std::uint16_t markerRow = kListFirstRow;
  friend bool operator==(const ListPosition&, const ListPosition&) = default;
};

enum class ListStep {
  kStop,        // nothing moved: the first or last entry is under the marker
  kMarker,      // the marker moved one row
  kScrollDown,  // the window moved down by one line; `current` is to be shown on row 6
  kScrollUp,    // the window moved up by one line; `current` is to be shown on row 20
};

// One step towards entry 1.
constexpr ListStep StepUp(ListPosition& p) {
  if (p.current <= 1) return ListStep::kStop;
  --p.current;
  if (p.markerRow == kListFirstRow) return ListStep::kScrollDown;
  --p.markerRow;
  return ListStep::kMarker;
}

// One step towards entry `count`.
constexpr ListStep StepDown(ListPosition& p, std::uint32_t count) {
  if (p.current >= count) return ListStep::kStop;
  ++p.current;
  if (p.markerRow == kListLastRow) return ListStep::kScrollUp;
  ++p.markerRow;
  return ListStep::kMarker;
}

}  // namespace viewer
