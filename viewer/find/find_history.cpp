#include "viewer/find/find_history.h"

#include <algorithm>

namespace viewer {

void FindHistory::Add(std::string_view text) {
  if (text.empty()) return;
  std::erase(entries_, text);
  if (entries_.size() == kFindHistorySlots) entries_.erase(entries_.begin());
  entries_.emplace_back(text);
}

}  // namespace viewer
