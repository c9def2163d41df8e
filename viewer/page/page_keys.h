// The page's own key codes, and how a key pair (extended flag, code) becomes one.
//
// An extended key is 1000 + its scan code (PageKey); a few keys have codes of their own
// (Enter, Tab, Backspace and Shift+Tab, Alt+P, the function keys), and a printable
// character is its own code. Shift+Up and Shift+Down become the previous and next chapter
// keys, which sit just past the scan codes.
#pragma once

#include <cstdint>

#include "viewer/input/key_codes.h"

namespace viewer {

namespace page_key {

// The page code of an extended key.
constexpr std::uint32_t PageKey(std::uint16_t scanCode) {
  return 1000u + scanCode;
}

inline constexpr std::uint32_t kEsc = key::kEsc;
inline constexpr std::uint32_t kEnter = 300;
inline constexpr std::uint32_t kAltP = 303;
inline constexpr std::uint32_t kTab = 304;
inline constexpr std::uint32_t kBackTab = 305;  // Shift+Tab and Backspace
// F1-F10 are 309-318: their scan codes, 59-68, moved down by 750 from their page codes.
inline constexpr std::uint32_t kFunctionKeyShift = 750;
constexpr std::uint32_t FunctionKey(int n) {
  return PageKey(key::F(n)) - kFunctionKeyShift;
}
inline constexpr std::uint32_t kF1 = FunctionKey(1);
inline constexpr std::uint32_t kF2 = FunctionKey(2);
inline constexpr std::uint32_t kF10 = FunctionKey(10);
// Finding text: Ctrl+F in the chapter, Ctrl+G the next match, Ctrl+R the previous one,
// Ctrl+B in the whole book. They are control characters, which name no chapter, so their
// codes sit past the function keys.
inline constexpr std::uint32_t kFindInChapter = 320;
inline constexpr std::uint32_t kFindNext = 321;
inline constexpr std::uint32_t kFindInBook = 322;
inline constexpr std::uint32_t kFindPrevious = 323;
// The printable characters that name a chapter of their own ('!' to 'ª' in code page 437;
// the space bar is no key).
inline constexpr std::uint32_t kFirstChapterCharacter = '!';
inline constexpr std::uint32_t kLastChapterCharacter = 166;

inline constexpr std::uint32_t kAltI = PageKey(key::kAltI);
inline constexpr std::uint32_t kAltX = PageKey(key::kAltX);
inline constexpr std::uint32_t kHome = PageKey(key::kHome);
inline constexpr std::uint32_t kUp = PageKey(key::kUp);
inline constexpr std::uint32_t kPgUp = PageKey(key::kPgUp);
inline constexpr std::uint32_t kLeft = PageKey(key::kLeft);
inline constexpr std::uint32_t kRight = PageKey(key::kRight);
inline constexpr std::uint32_t kEnd = PageKey(key::kEnd);
inline constexpr std::uint32_t kDown = PageKey(key::kDown);
inline constexpr std::uint32_t kPgDn = PageKey(key::kPgDn);
inline constexpr std::uint32_t kCtrlPgDn = PageKey(key::kCtrlPgDn);
inline constexpr std::uint32_t kCtrlHome = PageKey(key::kCtrlHome);
inline constexpr std::uint32_t kCtrlPgUp = PageKey(key::kCtrlPgUp);
inline constexpr std::uint32_t kF12 = PageKey(key::kF12);
inline constexpr std::uint32_t kPreviousChapter = PageKey(key::kLeftClickElsewhere);
inline constexpr std::uint32_t kNextChapter = PageKey(key::kRightClickElsewhere);

}  // namespace page_key

struct PageKeyTranslation {
  std::uint32_t key = 0;          // 0: no page key
  bool toggleMonochrome = false;  // Alt+F1
};

// One input event as the page reads it: Enter, Tab, Backspace and Shift+Tab, Alt+P and the
// function keys get their own codes; other extended keys are PageKey(scan code); the space
// bar, the other control characters and bytes 167-255 are no key; Ctrl+F, Ctrl+G, Ctrl+R
// and Ctrl+B are the find keys.
PageKeyTranslation TranslatePageInput(bool extended, std::uint16_t code);

}  // namespace viewer
