// A scripted chapter's page: the script runs instead of the page's command loop.
#include "viewer/app/memv.h"

namespace viewer {

// Not built yet: page scripts come with the script interpreter, which maps its result
// (300 -> 1, 399 -> 3, 398 -> 4, else 10). Until then a scripted chapter is left at once.
std::uint16_t MEMV::RunChapterScript() {
  return page_action::kBack;
}

}  // namespace viewer
