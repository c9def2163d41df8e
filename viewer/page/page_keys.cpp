#include "viewer/page/page_keys.h"

namespace viewer {

PageKeyTranslation TranslatePageInput(bool extended, std::uint16_t code) {
  const std::uint32_t k = code + (extended ? 1000u : 0u);
  PageKeyTranslation t;
  if (k == 13)
    t.key = page_key::kEnter;
  else if (k == 9)
    t.key = page_key::kTab;
  else if (k == 8)
    t.key = page_key::kBackTab;
  else if (k == 1015)
    t.key = page_key::kBackTab;
  else if (k == 1025)
    t.key = page_key::kAltP;
  else if (k >= 1059 && k <= 1068)
    t.key = k - 750;
  else if (k == 27)
    t.key = page_key::kEsc;
  else if (k == 1104)
    t.toggleMonochrome = true;
  else if (k > 1000)
    t.key = k;
  else if (k > 32 && k < 167)
    t.key = k;
  return t;
}

}  // namespace viewer
