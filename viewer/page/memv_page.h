// The page procedures of module MEMV: the page window (frame, rendering from the stored
// lines, scrolling, status and title lines), the link selection on the rendered page, the
// button bar and the input reader that turns clicks into keys. Chapter loading draws
// through it (PageDisplay); the page's command loop in MEMV drives it.
//
// Invariant after each page-window operation: topNode is on window row 1, currentNode on
// the current row (TextView.cursorRow), and virtual rows 1..height hold the lines from
// topNode on.
#pragma once

#include <cstdint>

#include "platform/core/pc.h"
#include "viewer/dialog/memv_more.h"
#include "viewer/document/page_display.h"
#include "viewer/document/virtual.h"
#include "viewer/input/fonction.h"
#include "viewer/page/mouse_maps.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"
#include "viewer/state/memv_vars.h"

namespace viewer {

class MemvPage final : public PageDisplay {
 public:
  MemvPage(platform::Pc& machine, MemvVars& vars, Qvideo& qvideo, Grafik& grafik, SOURIS& souris,
           Fonction& fonction, MemvMore& memvMore, Virtual& virtualScreen);
  MemvPage(const MemvPage&) = delete;
  MemvPage& operator=(const MemvPage&) = delete;

  // ---- Page window ----
  // ForceDisplay, or neither a load for printing nor a load-and-return.
  bool DisplayAllowed() const;
  void ClearVirtualScreen(std::uint8_t attribute) override;
  // Re-renders the window rows from topNode, the selection highlight included.
  void RedrawPage() override;
  // Walks currentNode down to the bottom row, then scrolls up by one line.
  void LineDown(bool show, bool render);
  // Walks currentNode up to the top row, then scrolls down by one line.
  void LineUp(bool show);
  void PageDown();
  void PageUp();
  void GoToFirstLine();
  void GoToLastLine();
  void ScrollLeft();
  void ScrollRight();
  // The chapter's frame and, when enabled, the button bar.
  void DrawPageFrame() override;
  // A frame as DrawBox draws it, without writing its interior.
  void DrawFrame(std::uint16_t row, std::uint16_t column, std::uint16_t height, std::uint16_t width,
                 std::uint8_t upperAttr, std::uint8_t fillAttr, std::uint8_t lowerAttr,
                 std::uint16_t style, std::uint16_t shadow);
  void ShowLineNumber(std::uint32_t n) override;
  // Line number, "/", line count and the printable mark; then the title line.
  void ShowPosition(std::uint32_t current, std::uint32_t total);
  void ToggleMonochrome();

  // ---- Links ----
  // Gives the link whose opening character is at `offset` (bytes from cell (1, 1)) a new
  // attribute, up to its closing character.
  void RecolourLink(std::uint32_t offset, std::uint8_t attribute);
  void ClearSelection();
  // The next (or previous) link of the window, wrapping around.
  void SelectLink(bool backward);

  // ---- Button bar and mouse ----
  void DrawButtonBar() override;
  // The next input event: a click as the key it stands for, or the next key.
  Key WaitInputEvent();
  void ReadShiftState();

 private:
  // Each gives the key that the click stands for, or Key::kNone.
  Key EdgeScroll();
  Key LinkClick();
  Key DeliverClick(const ClickKey& key);

  platform::Pc& machine_;
  MemvVars& vars_;
  Qvideo& qvideo_;
  Grafik& grafik_;
  SOURIS& souris_;
  Fonction& fonction_;
  MemvMore& memvMore_;
  Virtual& virtual_;
};

}  // namespace viewer
