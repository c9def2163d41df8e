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
      virtualScreen(machine, screen),
      lectmr3(machine, anallexi, dialogs, lineBlocks),
      fndisque(machine),
      document(machine, screen, dialogs, error, lectmr3),
      page(machine, screen, dialogs, virtualScreen),
      lists(machine, screen, dialogs, document, page),
      finder(machine, page, screen, dialogs, ticker, lists, document),
      print(machine, page, screen, dialogs, error),
      language(machine, anallexi, screen, dialogs, fndisque, document, page, print),
      memv(*this) {
  PageDisplay& shown = display != nullptr ? *display : page;
  lectmr3.BindPageDisplay(shown);
  document.BindPageDisplay(shown);
}

}  // namespace viewer
