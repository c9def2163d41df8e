// Virtual: the off-screen page. Lines are rendered once into 27 rows of 132 cells; scrolling
// moves whole rows; the visible part is copied into the page window at the sideways offset,
// each cell inside a horizontal retrace when "/CGA" asks for it.
#pragma once

#include <cstdint>

#include "platform/core/pc.h"
#include "viewer/screen/screen.h"
#include "viewer/state/memv_vars.h"

namespace viewer {

class Virtual {
 public:
  Virtual(platform::Pc& machine, MemvVars& vars, Screen& screen);
  Virtual(const Virtual&) = delete;
  Virtual& operator=(const Virtual&) = delete;

  // Every cell of the 27 rows becomes a blank in `attribute` (07h under "/NB").
  void ClearVirtualScreen(std::uint8_t attribute);
  // Moves rows by n (up: rows n+1..25 to 1..25-n; down: the reverse); the rows left behind
  // keep their cells. n = 0 or n > 50 clears instead.
  void ScrollVirtualScreen(std::uint16_t n, std::uint8_t attribute, bool up);
  // Renders TextView.currentNode (or, with blank, nothing) into row 1..25.
  void RenderLine(std::uint16_t row, bool blank);
  // Copies rows 1..height into the page window from column horizontalOffset + 1.
  void ShowVirtualScreen();
  // Copies `count` cells from the virtual cell at byte index `source` to the display at
  // byte offset `offset`.
  void CopyCells(std::size_t source, std::uint16_t offset, std::uint16_t count);

 private:
  platform::Pc& machine_;
  MemvVars& vars_;
  Screen& screen_;
};

}  // namespace viewer
