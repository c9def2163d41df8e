// What the benchmarks that run the viewer's key wait on its own share: the mouse set up as
// the viewer's start sets it (reset, limits of the whole screen, the text pointer shown).
#pragma once

#include "viewer/screen/souris.h"

namespace bench {

inline void SetUpMouseAsTheViewerStarts(viewer::SOURIS& souris) {
  souris.MouseReset();
  souris.SetHorizontalLimits(0, 639);
  souris.SetVerticalLimits(0, 199);
  souris.SetTextPointer(0, 0xFFFF, 0x7000);
}

}  // namespace bench
