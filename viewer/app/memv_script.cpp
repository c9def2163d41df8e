// A scripted chapter's page: the script runs instead of the page's command loop, and its
// result becomes the main loop's action.
#include "viewer/app/memv.h"

namespace viewer {

std::uint16_t MEMV::RunChapterScript() {
  const std::uint32_t result = language_.RunPageScript();
  if (result != script_result::kNone) pending_ = language_.CalledChapter();
  switch (result) {
    case script_result::kOpen:
      return page_action::kOpen;
    case script_result::kPrint:
      return page_action::kOpenForPrint;
    case script_result::kLoad:
      return page_action::kOpenAndReturn;
    default:
      return page_action::kBack;
  }
}

}  // namespace viewer
