#include "viewer/page/memv_page.h"

namespace viewer {

MemvPage::MemvPage(platform::Pc& machine, Screen& screen, Dialogs& dialogs, Virtual& virtualScreen)
    : machine_(machine), screen_(screen), dialogs_(dialogs), virtual_(virtualScreen) {}

void MemvPage::ClearVirtualScreen(std::uint8_t attribute) {
  virtual_.ClearVirtualScreen(attribute);
}

}  // namespace viewer
