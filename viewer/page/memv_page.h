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
#include "viewer/dialog/dialogs.h"
#include "viewer/document/page_display.h"
#include "viewer/document/virtual.h"
#include "viewer/page/mouse_maps.h"
#include "viewer/screen/screen.h"
#include "viewer/state/memv_vars.h"

namespace viewer {

class MemvPage final : public PageDisplay {
 public:
  MemvPage(platform::Pc& machine, MemvVars& vars, Screen& screen, Dialogs& dialogs,
           Virtual& virtualScreen);
  MemvPage(const MemvPage&) = delete;
  MemvPage& operator=(const MemvPage&) = delete;

  // ---- What the page may draw ----
  // The purpose of the chapter trip under way: set when a chapter is opened, kShow again
  // once the viewer is back from a trip for a script.
  void SetLoadPurpose(LoadPurpose purpose) { purpose_ = purpose; }
  LoadPurpose Purpose() const { return purpose_; }
  // A script's ECRAN switch: a trip for a script is drawn too.
  void SetForceDisplay(bool on) { forceDisplay_ = on; }
  bool ForceDisplay() const { return forceDisplay_; }
  // Drawing is allowed for a chapter opened to be read, or when a script forces it.
  bool DisplayAllowed() const override { return forceDisplay_ || purpose_ == LoadPurpose::kShow; }

  // ---- Page window ----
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
  // Where the input is read: on the page, or in a pick list, whose bar the clicks may hit
  // and whose lines are no links.
  enum class InputArea : std::uint8_t { kPage, kList };
  // The next input event: a click as the key it stands for, or the next key.
  Key WaitInputEvent(InputArea area);
  void ReadShiftState();
  // A Shift key was held at the last input event.
  bool ShiftHeld() const { return shiftHeld_; }

 private:
  // Each gives the key that the click stands for, or Key::kNone.
  Key EdgeScroll(const MouseState& mouse, InputArea area);
  Key LinkClick(const MouseState& mouse);
  Key DeliverClick(const ClickKey& key);

  platform::Pc& machine_;
  MemvVars& vars_;
  Screen& screen_;
  Dialogs& dialogs_;
  Virtual& virtual_;
  LoadPurpose purpose_ = LoadPurpose::kShow;
  bool forceDisplay_ = false;
  bool shiftHeld_ = false;
};

}  // namespace viewer
