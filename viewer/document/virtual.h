// Virtual: the off-screen page. Lines are rendered once into 27 rows of 132 cells; scrolling
// moves whole rows; the visible part is copied into the page window at the sideways offset,
// each cell inside a horizontal retrace when "/CGA" asks for it.
#pragma once

#include <cstdint>

#include "platform/core/pc.h"
#include "viewer/document/virtual_screen.h"
#include "viewer/screen/screen.h"
#include "viewer/state/page_view.h"

namespace viewer {

class Virtual {
 public:
  Virtual(platform::Pc& machine, Screen& screen);
  Virtual(const Virtual&) = delete;
  Virtual& operator=(const Virtual&) = delete;

  // The cells as rendered, and the two changes others make to them: a link's or a match's
  // colour, and (for tests of the copy) a character placed directly.
  const VirtualScreenRecord& Cells() const { return cells_; }
  void SetAttribute(int row, int column, std::uint8_t attribute) {
    cells_.Attribute(row, column) = attribute;
  }
  void SetCharacter(int row, int column, std::uint8_t character) {
    cells_.Character(row, column) = character;
  }

  // The display options of the command line: "/CGA" waits for a retrace before each cell it
  // copies on a colour adapter, "/NB" renders in black and white; Alt+F1 toggles the latter.
  void SetOptions(bool cga, bool monochrome) {
    cga_ = cga;
    monochrome_ = monochrome;
  }
  bool Monochrome() const { return monochrome_; }
  void ToggleMonochrome() { monochrome_ = !monochrome_; }

  // Every cell of the 27 rows becomes a blank in `attribute` (07h under "/NB").
  void ClearVirtualScreen(std::uint8_t attribute);
  // Moves rows by n (up: rows n+1..25 to 1..25-n; down: the reverse); the rows left behind
  // keep their cells. n = 0 or n > 50 clears instead.
  void ScrollVirtualScreen(std::uint16_t n, std::uint8_t attribute, bool up);
  // Renders `line` (or, when null, nothing) into row 1..25 in the colours of `chapter`.
  void RenderLine(const ChapterDescriptor& chapter, const LineNode* line, std::uint16_t row);
  // Copies rows 1..height into the page's window from column horizontalOffset + 1.
  void ShowVirtualScreen(const PageView& page);
  // Copies `count` cells from the virtual cell at byte index `source` to the display at
  // byte offset `offset`.
  void CopyCells(std::size_t source, std::uint16_t offset, std::uint16_t count);

 private:
  platform::Pc& machine_;
  Screen& screen_;
  VirtualScreenRecord cells_;
  bool cga_ = false;
  bool monochrome_ = false;
};

}  // namespace viewer
