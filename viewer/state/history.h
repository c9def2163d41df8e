// The history of chapters left: entries 1..depth, the oldest at 1, at most 50 kept. Slot 0
// is the contents chapter, where going back past the oldest entry leads. Navigation owns one;
// the history list shows it and cuts it back to the entry the reader picks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "viewer/common/fixed_string.h"

namespace viewer {

// One chapter the reader has left, as the history keeps it.
struct HistoryEntry {
  std::uint32_t topLineNumber = 0;
  std::uint16_t linkColumn = 0, linkRow = 0;
  std::uint16_t horizontalOffset = 0;
  FixedString<21> name;
  std::uint32_t scriptResumeLine = 0;
};

inline constexpr int kHistorySlots = 51;
inline constexpr std::uint16_t kHistoryLimit = 50;
using HistoryArray = std::array<HistoryEntry, kHistorySlots>;

// Records `entry` as the newest; when the history is full the oldest entry is dropped.
void PushHistory(HistoryArray& history, std::uint16_t& depth, const HistoryEntry& entry);

class History {
 public:
  std::uint16_t Depth() const { return depth_; }
  bool Empty() const { return depth_ == 0; }
  // Entry i, 0 (the contents) to Depth().
  const HistoryEntry& Entry(std::uint16_t i) const { return entries_[i]; }
  // Entries 1..Depth(), the oldest first.
  std::span<const HistoryEntry> Left() const {
    return std::span<const HistoryEntry>(entries_).subspan(1, depth_);
  }

  void SetContents(const HistoryEntry& contents) { entries_[0] = contents; }
  void Push(const HistoryEntry& entry) { PushHistory(entries_, depth_, entry); }
  // Keeps entries 1..depth; a depth beyond the present one keeps them all.
  void CutTo(std::uint16_t depth) {
    if (depth < depth_) depth_ = depth;
  }
  // The entries of a saved reading place, at most the 50 that fit.
  void Replace(std::span<const HistoryEntry> left);

 private:
  HistoryArray entries_{};
  std::uint16_t depth_ = 0;
};

}  // namespace viewer
