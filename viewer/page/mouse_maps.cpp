#include "viewer/page/mouse_maps.h"

#include "viewer/screen/key.h"

namespace viewer {

// The literal is split before "Fin" and "Esc" because F and E are hex digits and would be
// swallowed by the \xB3 in front of them. Column n is index n - 1: "Tab+" fills columns 32-35.
const char kButtonBarText[81] =
    " Home\xB3"
    "Fin\xB3\x1E\xB3\x1F\xB3\x18\xB3\x19\xB3 \xB3 \xDB Boutons\xB3Tab+\xB3Tab-\xB3<\xC4\xD9\xB3"
    "Esc\xB3^PgDn\xDB Sommaire\xB3^Home\xDB Aide F1 ";

std::optional<ClickKey> ButtonBarKey(std::uint16_t column) {
  using P = ClickPace;
  if (column >= 1 && column <= 5) return ClickKey{Key::kHome, P::kWaitRelease};
  if (column >= 7 && column <= 9) return ClickKey{Key::kEnd, P::kWaitRelease};
  if (column == 11) return ClickKey{Key::kPgUp, P::kWaitRelease};
  if (column == 13) return ClickKey{Key::kPgDn, P::kWaitRelease};
  if (column == 15) return ClickKey{Key::kUp, P::kPause3};
  if (column == 17) return ClickKey{Key::kDown, P::kPause3};
  if (column == 19) return ClickKey{Key::kLeft, P::kPause3};
  if (column == 21) return ClickKey{Key::kRight, P::kPause3};
  if (column >= 32 && column <= 35) return ClickKey{Key::kTab, P::kWaitRelease};
  if (column >= 37 && column <= 40) return ClickKey{Key::kShiftTab, P::kWaitRelease};
  if (column >= 42 && column <= 44) return ClickKey{Key::kEnter, P::kWaitRelease};
  if (column >= 46 && column <= 48) return ClickKey{Key::kEsc, P::kWaitRelease};
  if (column >= 50 && column <= 54) return ClickKey{Key::kCtrlPgDn, P::kWaitRelease};
  if (column >= 66 && column <= 70) return ClickKey{Key::kCtrlHome, P::kWaitRelease};
  if (column >= 72 && column <= 80) return ClickKey{Key::kF1, P::kWaitRelease};
  return std::nullopt;
}

std::optional<ClickKey> PageEdgeKey(const PageWindowRecord& window, std::uint16_t row, bool left,
                                    bool right) {
  using P = ClickPace;
  const bool leftAlone = left && !right;
  const bool rightAlone = right && !left;
  if (row == window.bottom) {
    if (leftAlone) return ClickKey{Key::kDown, P::kPause3};
    if (rightAlone) return ClickKey{Key::kPgDn, P::kPause3};
  } else if (row == window.top) {
    if (leftAlone) return ClickKey{Key::kUp, P::kPause3};
    if (rightAlone) return ClickKey{Key::kPgUp, P::kPause3};
  }
  return std::nullopt;
}

std::optional<ClickKey> ListBarKey(std::uint16_t row, std::uint16_t column, bool left, bool right) {
  using P = ClickPace;
  if (row == 21 && left) {
    if (column >= 34 && column <= 38) return ClickKey{Key::kEsc, P::kWaitRelease};
    if (column == 40) return ClickKey{Key::kPgUp, P::kPause5};
    if (column == 42) return ClickKey{Key::kUp, P::kPause2};
    if (column == 44) return ClickKey{Key::kDown, P::kPause2};
    if (column == 46) return ClickKey{Key::kPgDn, P::kPause5};
    if (column >= 48 && column <= 52) return ClickKey{Key::kEnter, P::kWaitRelease};
    return std::nullopt;
  }
  if (right) return ClickKey{Key::kEsc, P::kWaitRelease};
  return std::nullopt;
}

}  // namespace viewer
