// Screen: the text screen as the modules that draw see it, in one piece: the mouse (SOURIS)
// whose pointer every output hides and shows again, the cursor and cell layer (Qvideo) and the
// output vocabulary (Grafik). One per run; a module that draws takes it whole.
#pragma once

#include "platform/core/pc.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"

namespace viewer {

class Screen {
 public:
  // Builds the three in import order: the mouse first, since both others bracket their
  // output with its pointer.
  explicit Screen(platform::Pc& machine)
      : souris(machine), qvideo(machine, souris), grafik(machine, qvideo, souris) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  SOURIS souris;
  Qvideo qvideo;
  Grafik grafik;
};

}  // namespace viewer
