#include "viewer/app/viewer_modules.h"

#include <utility>

namespace viewer {

ViewerModules::ViewerModules(platform::Pc& machine, PageDisplay* display)
    : machine(machine),
      souris(machine),
      qvideo(machine, souris),
      grafik(machine, qvideo, souris),
      ticker(machine),
      fonction(machine, qvideo, grafik, souris, ticker),
      error(machine),
      convert(machine),
      memvMore(vars, qvideo, grafik, souris, fonction),
      saisie(qvideo, grafik),
      inputBox(grafik, souris, saisie),
      virtualScreen(machine, vars, souris),
      lectmr3(machine, vars, anallexi, memvMore),
      fndisque(machine),
      document(machine, vars, qvideo, grafik, souris, fonction, error, memvMore, lectmr3),
      page(machine, vars, qvideo, grafik, souris, fonction, memvMore, virtualScreen),
      lists(machine, vars, qvideo, grafik, fonction, memvMore, document, page),
      finder(machine, vars, qvideo, grafik, fonction, ticker, memvMore, inputBox, lists),
      print(machine, vars, qvideo, grafik, souris, fonction, error, memvMore, inputBox),
      language(machine, vars, anallexi, qvideo, grafik, souris, fonction, memvMore, fndisque,
               document),
      memv(*this) {
  PageDisplay& shown = display != nullptr ? *display : page;
  lectmr3.BindPageDisplay(shown);
  document.BindPageDisplay(shown);
}

ViewerModules::~ViewerModules() {
  if (vars.CurrentChapter.type == ChapterType::kNote) {
    std::swap(vars.TextView, vars.SavedTextView);
    lectmr3.FreeText();
    lectmr3.ResetText();
    std::swap(vars.TextView, vars.SavedTextView);
  }
  lectmr3.FreeText();
  lectmr3.ResetText();
}

}  // namespace viewer
