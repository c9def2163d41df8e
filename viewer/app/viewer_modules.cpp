#include "viewer/app/viewer_modules.h"

#include <utility>

namespace viewer {

ViewerModules::ViewerModules(platform::Machine& machine, PageDisplay* display)
    : machine(machine),
      souris(machine),
      qvideo(machine, souris),
      grafik(machine, qvideo, souris),
      ticker(machine),
      fonction(machine, qvideo, grafik, souris, ticker),
      error(machine),
      convert(machine),
      memvMore(vars, qvideo, grafik, souris, fonction),
      virtualScreen(machine, vars, souris),
      lectmr3(machine, vars, anallexi, memvMore),
      fndisque(machine),
      document(machine, vars, qvideo, grafik, souris, fonction, error, memvMore, lectmr3),
      page(machine, vars, qvideo, grafik, souris, fonction, memvMore, virtualScreen),
      memv(*this) {
  PageDisplay& shown = display != nullptr ? *display : page;
  lectmr3.BindPageDisplay(shown);
  document.BindPageDisplay(shown);
}

ViewerModules::~ViewerModules() {
  if (vars.CurrentChapter.type == 'N') {
    std::swap(vars.TextView, vars.SavedTextView);
    lectmr3.FreeText();
    lectmr3.ResetText();
    std::swap(vars.TextView, vars.SavedTextView);
  }
  lectmr3.FreeText();
  lectmr3.ResetText();
}

}  // namespace viewer
