/*
 * Binds the page to the screen, mouse, keyboard and state objects it works on, which it refers to
 * without owning, and passes virtual-screen clearing to Virtual.
 */
#include "viewer/page/memv_page.h"

namespace viewer {

MemvPage::MemvPage(platform::Pc& machine, MemvVars& vars, Qvideo& qvideo, Grafik& grafik,
                   SOURIS& souris, Fonction& fonction, MemvMore& memvMore, Virtual& virtualScreen)
    : machine_(machine),
      vars_(vars),
      qvideo_(qvideo),
      grafik_(grafik),
      souris_(souris),
      fonction_(fonction),
      memvMore_(memvMore),
      virtual_(virtualScreen) {}

void MemvPage::ClearVirtualScreen(std::uint8_t attribute) {
  virtual_.ClearVirtualScreen(attribute);
}

}  // namespace viewer
