// The chapters a book-wide find found: the shared pick list over their names.
#include "viewer/lists/memv_lists.h"

namespace viewer {
namespace {

constexpr std::string_view kFoundTitle = "Recherche";

}  // namespace

bool MemvLists::FoundList(std::span<const ChapterName> names, std::uint32_t& chosen) {
  found_ = names;
  SaveScreen();
  const bool picked = RunList(Kind::kFound, kFoundTitle, static_cast<std::uint32_t>(names.size()));
  if (picked) chosen = position_.current;
  RestoreScreen();
  found_ = {};
  return picked;
}

}  // namespace viewer
