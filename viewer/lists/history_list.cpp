// The history list: the chapters left so far, the oldest first. Choosing one cuts the
// history back to it, and going back then returns there.
#include "viewer/lists/memv_lists.h"

namespace viewer {
namespace {

constexpr std::string_view kHistoryTitle = "      Historique       ";

}  // namespace

bool MemvLists::HistoryList(History& history) {
  SaveScreen();
  history_ = history.Left();
  const bool chosen = RunList(Kind::kHistory, kHistoryTitle, history.Depth());
  history_ = {};
  if (chosen) history.CutTo(static_cast<std::uint16_t>(position_.current));
  RestoreScreen();
  return chosen;
}

}  // namespace viewer
