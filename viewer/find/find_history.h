// The texts the reader looked for, newest last: at most kFindHistorySlots of them, each once
// (a text looked for again moves to the newest place). The find's input box walks them.
#pragma once

#include <cstddef>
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

 private:
  std::vector<std::string> entries_;
};

}  // namespace viewer
