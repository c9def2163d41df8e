// The chapters a book-wide find found: the shared pick list, as wide as the screen, each row
// the chapter's name, its number of matches and its first matching line.
#include <algorithm>
#include <string>

#include "viewer/lists/memv_lists.h"

namespace viewer {
namespace {

constexpr std::string_view kFoundTitle = "Recherche";
// A row: the name in its 20 columns, a blank, the matches right-aligned in 6, a blank, and
// the line in what is left of the window.
constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kMatchesWidth = 6;
// More matches than the column can show.
constexpr std::uint32_t kMostShown = 99999;
constexpr std::uint8_t kEntryAttribute = 0x70;

std::string MatchesText(std::uint32_t matches) {
  std::string text =
      matches > kMostShown ? std::to_string(kMostShown) + "+" : std::to_string(matches);
  return std::string(kMatchesWidth - std::min(kMatchesWidth, text.size()), ' ') + text;
}

}  // namespace

bool MemvLists::FoundList(FoundRows& rows, std::uint32_t& chosen) {
  found_ = &rows;
  SaveScreen();
  const bool picked = RunList(Kind::kFound, kFoundTitle, rows.Count());
  if (picked) chosen = position_.current;
  RestoreScreen();
  found_ = nullptr;
  return picked;
}

void MemvLists::ShowFoundEntry(std::uint32_t i, std::uint16_t row) {
  const std::size_t width = shape_.entryWidth;
  const std::size_t lineWidth = width - kNameWidth - 1 - kMatchesWidth - 1;
  const FoundRow found = found_->Row(i, lineWidth);
  std::string text(found.name.View());
  text.resize(kNameWidth, ' ');
  text += ' ';
  text += MatchesText(found.matches);
  text += ' ';
  text += found.line.substr(0, lineWidth);
  text.resize(width, ' ');
  screen_.grafik.WriteAt(text, row, shape_.NameColumn(), kEntryAttribute);
}

}  // namespace viewer
