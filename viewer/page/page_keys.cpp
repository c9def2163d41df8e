#include "viewer/page/page_keys.h"

namespace viewer {

namespace {

PageKeyTranslation Key(std::uint32_t k) {
  return PageKeyTranslation{k, false};
}

PageKeyTranslation TranslateExtended(std::uint16_t scanCode) {
  switch (scanCode) {
    case key::kShiftTab:
      return Key(page_key::kBackTab);
    case key::kAltP:
      return Key(page_key::kAltP);
    case key::kAltF1:
      return PageKeyTranslation{0, true};
    case 0:
      return Key(0);
    default:
      if (scanCode >= key::kF1 && scanCode <= key::kF10)
        return Key(page_key::FunctionKey(scanCode - key::kF1 + 1));
      return Key(page_key::PageKey(scanCode));
  }
}

PageKeyTranslation TranslateCharacter(std::uint16_t character) {
  switch (character) {
    case key::kEnter:
      return Key(page_key::kEnter);
    case key::kTab:
      return Key(page_key::kTab);
    case key::kBackspace:
      return Key(page_key::kBackTab);
    case key::kEsc:
      return Key(page_key::kEsc);
    case key::kCtrlF:
      return Key(page_key::kFindInChapter);
    case key::kCtrlG:
      return Key(page_key::kFindNext);
    case key::kCtrlR:
      return Key(page_key::kFindPrevious);
    case key::kCtrlB:
      return Key(page_key::kFindInBook);
    default:
      if (character >= page_key::kFirstChapterCharacter &&
          character <= page_key::kLastChapterCharacter)
        return Key(character);
      return Key(0);
  }
}

}  // namespace

PageKeyTranslation TranslatePageInput(bool extended, std::uint16_t code) {
  return extended ? TranslateExtended(code) : TranslateCharacter(code);
}

}  // namespace viewer
