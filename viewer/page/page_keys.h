// The page's own key codes, and how a key pair (extended flag, code) becomes one.
#pragma once

#include <cstdint>

namespace viewer {

namespace page_key {
inline constexpr std::uint32_t kEsc = 27;
inline constexpr std::uint32_t kEnter = 300;
inline constexpr std::uint32_t kAltP = 303;
inline constexpr std::uint32_t kTab = 304;
inline constexpr std::uint32_t kBackTab = 305;  // Shift+Tab and Backspace
inline constexpr std::uint32_t kF1 = 309;
inline constexpr std::uint32_t kF2 = 310;
inline constexpr std::uint32_t kF10 = 318;
inline constexpr std::uint32_t kAltI = 1023;
inline constexpr std::uint32_t kAltX = 1045;
inline constexpr std::uint32_t kHome = 1071;
inline constexpr std::uint32_t kUp = 1072;
inline constexpr std::uint32_t kPgUp = 1073;
inline constexpr std::uint32_t kLeft = 1075;
inline constexpr std::uint32_t kRight = 1077;
inline constexpr std::uint32_t kEnd = 1079;
inline constexpr std::uint32_t kDown = 1080;
inline constexpr std::uint32_t kPgDn = 1081;
inline constexpr std::uint32_t kCtrlPgDn = 1118;
inline constexpr std::uint32_t kCtrlHome = 1119;
inline constexpr std::uint32_t kCtrlPgUp = 1132;
inline constexpr std::uint32_t kPreviousChapter = 1254;
inline constexpr std::uint32_t kNextChapter = 1255;
}  // namespace page_key

struct PageKeyTranslation {
  std::uint32_t key = 0;          // 0: no page key
  bool toggleMonochrome = false;  // Alt+F1
};

// One input event as the page reads it: Enter, Tab, Backspace and Shift+Tab, Alt+P and the
// function keys get their own codes; other extended keys are 1000 + scan code; the space
// bar, control characters and bytes 167-255 are no key.
PageKeyTranslation TranslatePageInput(bool extended, std::uint16_t code);

}  // namespace viewer
