// Which keys the page reads, and which of them name a chapter of their own.
#pragma once

#include "viewer/screen/key.h"

namespace viewer {

// The printable characters that name a chapter of their own: '!' to 'ª' in code page 437 (the
// space bar is no key).
inline constexpr std::uint8_t kFirstChapterCharacter = '!';
inline constexpr std::uint8_t kLastChapterCharacter = 166;

constexpr bool IsChapterCharacter(Key key) {
  return !IsExtended(key) && CodeOf(key) >= kFirstChapterCharacter &&
         CodeOf(key) <= kLastChapterCharacter;
}

// Whether the page acts on `key`: every extended key but the empty one, Alt+F1 (which
// toggles the colours and is no key of the page) and a character the PC cannot take; Enter, Tab,
// Backspace, Esc; the find keys Ctrl+F, Ctrl+G, Ctrl+R and Ctrl+B; and the chapter characters. The
// space bar, the other control characters and bytes 167-255 are no key.
bool IsPageKey(Key key);

}  // namespace viewer
