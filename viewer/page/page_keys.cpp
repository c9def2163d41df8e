#include "viewer/page/page_keys.h"

namespace viewer {

bool IsPageKey(Key key) {
  if (IsExtended(key)) return CodeOf(key) != 0 && key != Key::kAltF1 && key != Key::kUntypable;
  switch (key) {
    case Key::kEnter:
    case Key::kTab:
    case Key::kBackspace:
    case Key::kEsc:
    case Key::kCtrlF:
    case Key::kCtrlG:
    case Key::kCtrlR:
    case Key::kCtrlB:
      return true;
    default:
      return IsChapterCharacter(key);
  }
}

}  // namespace viewer
