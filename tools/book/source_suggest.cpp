// "did you mean": the chapter name closest to one that no chapter has. The viewer looks a
// name up byte for byte, letter case included, so a slip of case is the likeliest one: names
// are compared with their ASCII letters folded, and among equally close ones the name whose
// case matches best wins.
#include <algorithm>
#include <cctype>

#include "platform/core/cp437.h"
#include "tools/book/source_parser.h"

namespace book::detail {
namespace cp437 = platform::cp437;

namespace {

std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// How many edits a slip may make in a name of this length: none but letter case in a name of
// one character (every one-character name is one edit from every other), more in long ones.
std::size_t EditsAllowed(std::size_t length) {
  if (length <= 1) return 0;
  if (length <= 4) return 1;
  if (length <= 8) return 2;
  return 3;
}

struct Best {
  std::string name;
  std::size_t folded = 0, exact = 0;
  bool found = false;
  void Offer(const std::string& candidate, std::string_view wanted, std::string_view wantedFolded,
             std::size_t allowed) {
    const std::size_t longer = std::max(candidate.size(), wanted.size());
    const std::size_t shorter = std::min(candidate.size(), wanted.size());
    if (longer - shorter > allowed) return;
    const std::size_t f = EditDistance(wantedFolded, Folded(candidate));
    if (f > allowed) return;
    const std::size_t e = EditDistance(wanted, candidate);
    if (found && (f > folded || (f == folded && e >= exact))) return;
    *this = {candidate, f, e, true};
  }
};

}  // namespace

Parser::Closest Parser::ClosestName(std::string_view wanted, const ChapterTags* tags) {
  std::string key = container::TrimmedName(container::PadName(wanted));
  if (key.empty()) return {};
  // The cache is only for names looked for without aliases: those differ by chapter.
  if (tags && std::none_of(std::begin(tags->slots), std::end(tags->slots),
                           [](const auto& slot) { return slot.has_value(); }))
    tags = nullptr;
  if (!tags) {
    if (const auto cached = suggestions_.find(key); cached != suggestions_.end())
      return cached->second;
  }
  const std::string folded = Folded(key);
  const std::size_t allowed = EditsAllowed(key.size());
  Best best;
  for (const container::Name& name : names_)
    best.Offer(container::TrimmedName(name), key, folded, allowed);
  if (tags) {
    for (const auto& slot : tags->slots)
      if (slot) best.Offer(container::TrimmedName(slot->first), key, folded, allowed);
  }
  Closest closest;
  if (best.found && best.name != key) closest = {best.name, best.folded == 0};
  if (!tags) suggestions_.emplace(std::move(key), closest);
  return closest;
}

std::string Parser::DidYouMean(std::string_view wanted, const ChapterTags* tags) {
  const Closest close = ClosestName(wanted, tags);
  if (close.name.empty()) return "";
  return "; did you mean \"" + cp437::ToUtf8(close.name) + "\"?" +
         (close.caseOnly ? " (names compare with their letter case)" : "");
}

}  // namespace book::detail
