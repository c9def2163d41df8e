// What chapter loading asks of the page window: the virtual screen, the frame, the page and
// the button bar, the progress count while long chapters load, and whether the screen may
// be drawn at all. The page window module provides it; chapter loading only decides when
// each is drawn, and of which chapter: the page being loaded, or a background chapter shown
// before it.
#pragma once

#include <cstdint>

#include "viewer/state/page_view.h"

namespace viewer {

// Why a chapter is loaded: to be read; to be printed for a page script, which then goes on;
// or to be loaded and left at once, back to the script that asked (CHARGE). The last two
// stay off the screen, there and back, unless the script switched the screen on (ECRAN).
enum class LoadPurpose : std::uint8_t { kShow, kPrint, kReturnToScript };

class PageDisplay {
 public:
  virtual ~PageDisplay() = default;
  virtual void ClearVirtualScreen(std::uint8_t attribute) = 0;
  virtual void DrawPageFrame(const PageView& page) = 0;
  virtual void RedrawPage(PageView& page) = 0;
  virtual void DrawButtonBar(const PageView& page) = 0;
  virtual void ShowLineNumber(const ChapterDescriptor& chapter, std::uint32_t lineCount) = 0;
  // Whether what a load shows may reach the screen.
  virtual bool DisplayAllowed() const = 0;
};

}  // namespace viewer
