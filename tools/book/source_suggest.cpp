// "did you mean": the chapter name closest to one that no chapter has. The viewer looks a
// name up byte for byte, letter case included, so a slip of case is the likeliest one: names
// are compared with their ASCII letters folded, and among equally close ones the name whose
// case matches best wins. A slip of case is found at once; the search for other slips is
// bounded, so that a book of a hundred thousand chapters with thousands of unknown names
// still builds in moments (the names past the bound get no suggestion).
#include <algorithm>
#include <array>

#include "codepage/cp437.h"
#include "tools/book/source_parser.h"

namespace book::detail {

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

// The edit distance from a to b when it is at most `limit`, else limit + 1. Names are at most
// 20 bytes: the rows live on the stack.
std::size_t BoundedDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t longer = std::max(a.size(), b.size());
  if (longer - std::min(a.size(), b.size()) > limit) return limit + 1;
  if (longer > container::kNameSize) return std::min(EditDistance(a, b), limit + 1);
  std::array<std::size_t, container::kNameSize + 1> row{};
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t smallest = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      smallest = std::min(smallest, row[j]);
    }
    if (smallest > limit) return limit + 1;  // every path is too long already
  }
  return std::min(row[b.size()], limit + 1);
}

// Name comparisons a build may spend on suggestions beyond slips of case: some tenths of a
// second.
constexpr std::size_t kComparisonBudget = 4'000'000;

}  // namespace

void Parser::IndexNames() {
  if (!knownNames_.empty() || names_.empty()) return;
  knownNames_.reserve(names_.size());
  for (const container::Name& name : names_) {
    knownNames_.push_back(container::TrimmedName(name));
    knownFolded_.push_back(Folded(knownNames_.back()));
    // The first name in byte order for each folded spelling.
    byFolded_.emplace(knownFolded_.back(), knownNames_.size() - 1);
  }
  comparisonsLeft_ = kComparisonBudget;
}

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
  IndexNames();
  const std::string folded = Folded(key);
  const std::size_t allowed = EditsAllowed(key.size());
  std::string best;
  std::size_t bestFolded = allowed + 1, bestExact = 0;
  const auto offer = [&](const std::string& name, std::size_t f) {
    const std::size_t e = BoundedDistance(key, name, container::kNameSize);
    if (!best.empty() && (f > bestFolded || (f == bestFolded && e >= bestExact))) return;
    best = name;
    bestFolded = f;
    bestExact = e;
  };
  if (const auto same = byFolded_.find(folded); same != byFolded_.end())
    offer(knownNames_[same->second], 0);
  if (tags) {
    for (const auto& slot : tags->slots) {
      if (!slot) continue;
      const std::string alias = container::TrimmedName(slot->first);
      const std::size_t f = BoundedDistance(folded, Folded(alias), allowed);
      if (f <= allowed) offer(alias, f);
    }
  }
  if (bestFolded != 0) {
    for (std::size_t i = 0; i < knownNames_.size() && comparisonsLeft_ > 0; ++i) {
      const std::string& candidate = knownFolded_[i];
      const std::size_t longer = std::max(candidate.size(), folded.size());
      if (longer - std::min(candidate.size(), folded.size()) > allowed) continue;
      --comparisonsLeft_;
      const std::size_t f = BoundedDistance(folded, candidate, std::min(allowed, bestFolded));
      if (f <= allowed && f <= bestFolded) offer(knownNames_[i], f);
    }
  }
  Closest closest;
  if (!best.empty() && best != key) closest = {best, bestFolded == 0};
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
