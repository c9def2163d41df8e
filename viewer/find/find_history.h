// The texts the reader looked for, newest last: at most kFindHistorySlots of them, each once
// (a text looked for again moves to the newest place). The find's input box walks them.
//
// They are kept for the user between runs, whatever the book, as text: the first line names
// the format ("marqelot find history 1"), then one text a line, oldest first, its bytes
// (code page 437) as they are. A file whose first line is another is not read; a line longer
// than the find's field is cut to it, an empty one skipped, and of more than kFindHistorySlots
// texts the newest are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

inline constexpr std::size_t kFindHistorySlots = 20;

class FindHistory {
 public:
  // An empty text is not kept.
  void Add(std::string_view text);
  std::span<const std::string> Entries() const { return entries_; }

  // The history as the file keeps it.
  std::vector<std::uint8_t> Encode() const;
  // The history a file holds; empty when it is not one (damaged, foreign, another version).
  static FindHistory Decode(std::span<const std::uint8_t> bytes);

 private:
  std::vector<std::string> entries_;
};

}  // namespace viewer
