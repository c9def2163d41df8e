/*
 * Puts the input through decode, encode, decode and encode again, comparing the two states entry
 * by entry and the two records byte by byte.
 */
#include "fuzz/reading_state_check.h"

#include <span>
#include <vector>

#include "viewer/app/reading_state.h"

namespace fuzz {
namespace {

bool SameEntry(const viewer::HistoryEntry& a, const viewer::HistoryEntry& b) {
  // The record keeps what the reader needs back; the script's resume line is not among it.
  return a.name == b.name && a.topLineNumber == b.topLineNumber && a.linkColumn == b.linkColumn &&
         a.linkRow == b.linkRow && a.horizontalOffset == b.horizontalOffset;
}

bool SameState(const viewer::ReadingState& a, const viewer::ReadingState& b) {
  // The sizes must match before the loop, which indexes both histories up to the length of the
  // first.
  if (a.history.size() != b.history.size() || !SameEntry(a.page, b.page)) return false;
  for (std::size_t i = 0; i < a.history.size(); ++i)
    if (!SameEntry(a.history[i], b.history[i])) return false;
  return true;
}

}  // namespace

bool ReadingStateRoundTrips(const std::uint8_t* data, std::size_t size) {
  const auto state = viewer::DecodeReadingState(std::span(data, size));
  if (!state) return true;
  const std::vector<std::uint8_t> record = viewer::EncodeReadingState(*state);
  const auto again = viewer::DecodeReadingState(record);
  if (!again || !SameState(*state, *again)) return false;
  // Compared with the first record, not with the input, so bytes that decode but differ from what
  // the encoder writes still pass.
  return viewer::EncodeReadingState(*again) == record;
}

}  // namespace fuzz
