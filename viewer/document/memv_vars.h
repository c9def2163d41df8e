// MemvVars: the viewer's shared state for the whole run. Each record is specified by the part
// of the viewer that writes it; this file grows with them.
#pragma once

#include <array>
#include <cstdint>

#include "viewer/common/fixed_string.h"

namespace viewer {

// Saved text cursor positions (1-based), slots 1..10; slot 0 is never written.
struct CursorStack {
  std::array<std::uint16_t, 11> savedColumns{};
  std::array<std::uint16_t, 11> savedRows{};
  std::uint16_t depth = 0;
};

// The text area of the chapter on screen, in 1-based screen rows and columns.
struct PageWindowRecord {
  std::uint16_t top = 3, bottom = 23, left = 2, right = 79;
  std::uint16_t height = 21, width = 78;
  bool buttons = false;
  CursorStack cursorStack;
};

class MemvVars {
 public:
  PageWindowRecord PageWindow;
};

}  // namespace viewer
