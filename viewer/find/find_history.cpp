#include "viewer/find/find_history.h"

#include <algorithm>

#include "viewer/find/text_search.h"

namespace viewer {
namespace {

constexpr std::string_view kFormatLine = "marqelot find history 1\n";

}  // namespace

void FindHistory::Add(std::string_view text) {
  if (text.empty()) return;
  std::erase(entries_, text);
  if (entries_.size() == kFindHistorySlots) entries_.erase(entries_.begin());
  entries_.emplace_back(text);
}

std::vector<std::uint8_t> FindHistory::Encode() const {
  std::vector<std::uint8_t> bytes(kFormatLine.begin(), kFormatLine.end());
  for (const std::string& text : entries_) {
    // A text holding a line's end would come back as two; the field cannot take one anyway.
    if (text.find('\n') != std::string::npos) continue;
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back('\n');
  }
  return bytes;
}

FindHistory FindHistory::Decode(std::span<const std::uint8_t> bytes) {
  FindHistory history;
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!all.starts_with(kFormatLine)) return history;
  std::string_view rest = all.substr(kFormatLine.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // A last line without its end is one the writer did not finish: left out.
    if (end == std::string_view::npos) break;
    history.Add(rest.substr(0, std::min(end, kLongestQuery)));
    rest.remove_prefix(end + 1);
  }
  return history;
}

}  // namespace viewer
