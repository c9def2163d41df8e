// What chapter loading asks of the page window: the virtual screen, the frame, the page and
// the button bar, and the progress count while long chapters load. The page window module
// provides it; chapter loading only decides when each is drawn.
#pragma once

#include <cstdint>

namespace viewer {

class PageDisplay {
 public:
  virtual ~PageDisplay() = default;
  virtual void ClearVirtualScreen(std::uint8_t attribute) = 0;
  virtual void DrawPageFrame() = 0;
  virtual void RedrawPage() = 0;
  virtual void DrawButtonBar() = 0;
  virtual void ShowLineNumber(std::uint32_t lineCount) = 0;
};

}  // namespace viewer
