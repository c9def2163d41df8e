#include "viewer/app/viewer_modules.h"

namespace viewer {

ViewerModules::ViewerModules(platform::Pc& machine, PageDisplay* display)
    : machine(machine),
      screen(machine),
      ticker(machine),
      fonction(machine, screen, ticker),
      error(machine),
      convert(machine),
      dialogs(screen, fonction),
      virtualScreen(machine, vars, screen),
      lectmr3(machine, vars, anallexi, dialogs, lineBlocks),
      fndisque(machine),
      document(machine, vars, screen, dialogs, error, lectmr3),
      page(machine, vars, screen, dialogs, virtualScreen),
      lists(machine, vars, screen, dialogs, document, page),
      finder(machine, vars, screen, dialogs, ticker, lists, document),
      print(machine, vars, screen, dialogs, error),
      language(machine, vars, anallexi, screen, dialogs, fndisque, document, page, print),
      memv(*this) {
  PageDisplay& shown = display != nullptr ? *display : page;
  lectmr3.BindPageDisplay(shown);
  document.BindPageDisplay(shown);
}

}  // namespace viewer
