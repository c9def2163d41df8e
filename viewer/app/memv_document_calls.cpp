// MEMV's construction and the document services it calls, forwarded to the modules and the
// parts of the module that hold them.
#include "viewer/app/memv.h"
#include "viewer/app/viewer_modules.h"

namespace viewer {

MEMV::MEMV(ViewerModules& modules)
    : machine_(modules.machine),
      screen_(modules.screen),
      dialogs_(modules.dialogs),
      error_(modules.error),
      virtual_(modules.virtualScreen),
      page_(modules.page),
      lists_(modules.lists),
      lectmr3_(modules.lectmr3),
      fndisque_(modules.fndisque),
      document_(modules.document),
      print_(modules.print),
      language_(modules.language),
      finder_(modules.finder) {}

std::optional<LookedUpChapter> MEMV::FindChapter(std::string_view name, bool showError) {
  return document_.FindChapter(name, showError, page_.Current().chapter);
}
void MEMV::ShowChapter(const LookedUpChapter& chapter) {
  document_.ShowChapter(page_.Current(), chapter);
}
LookedUpChapter MEMV::FindContents() {
  return FindChapter(container::kContentsChapterName, false).value_or(contents_);
}
bool MEMV::FileExists(std::string_view name) {
  return fndisque_.FileExists(name);
}
std::string MEMV::ProgramPath() {
  return document_.FullProgramPath();
}

}  // namespace viewer
