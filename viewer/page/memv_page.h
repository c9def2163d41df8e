// The page procedures of module MEMV: the page window (frame, rendering from the stored
// lines, scrolling, status and title lines), the link selection on the rendered page, the
// button bar and the input reader that turns clicks into keys. It holds the chapter on screen
// (its entry, window, lines and reading place: a PageView), which the other modules get
// through Current(). Chapter loading draws through it (PageDisplay); the page's command loop
// in MEMV drives it.
//
// Invariant after each page-window operation: topNode is on window row 1, currentNode on
// the current row (the text view's cursorRow), and virtual rows 1..height hold the lines from
// topNode on.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/core/pc.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/page_display.h"
#include "viewer/document/virtual.h"
#include "viewer/page/mouse_maps.h"
#include "viewer/screen/screen.h"
#include "viewer/state/page_view.h"

namespace viewer {

class MemvPage final : public PageDisplay {
 public:
  MemvPage(platform::Pc& machine, Screen& screen, Dialogs& dialogs, Virtual& virtualScreen);
  MemvPage(const MemvPage&) = delete;
  MemvPage& operator=(const MemvPage&) = delete;

  // ---- The chapter on screen, and the page below a note ----
  PageView& Current() { return current_; }
  const PageView& Current() const { return current_; }
  // The page on screen goes below the note about to open, whole, lines and all. A move takes
  // only the lines away (every other field is a value, copied): the page on screen keeps its
  // window, entry and reading place for the note to open from.
  void PutPageBelowNote() { belowNote_.emplace(std::move(current_)); }
  // The note goes, and the page below it is on screen again (an empty page for a book that
  // opened on a note).
  void ReturnToPageBelowNote() {
    current_ = belowNote_ ? std::move(*belowNote_) : PageView{};
    belowNote_.reset();
  }
  // The page below the note on screen, while there is one.
  const std::optional<PageView>& BelowNote() const { return belowNote_; }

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
  // Re-renders the window rows from topNode, the selection highlight included: of the chapter
  // on screen, or of `page` (a background chapter shown before it).
  void RedrawPage() { RedrawPage(current_); }
  void RedrawPage(PageView& page) override;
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
  void DrawPageFrame() { DrawPageFrame(current_); }
  void DrawPageFrame(const PageView& page) override;
  // A frame as DrawBox draws it, without writing its interior.
  void DrawFrame(std::uint16_t row, std::uint16_t column, std::uint16_t height, std::uint16_t width,
                 std::uint8_t upperAttr, std::uint8_t fillAttr, std::uint8_t lowerAttr,
                 std::uint16_t style, std::uint16_t shadow);
  // The line number at the status place of the chapter on screen, or of `chapter`.
  void ShowLineNumber(std::uint32_t n) { ShowLineNumber(current_.chapter, n); }
  void ShowLineNumber(const ChapterDescriptor& chapter, std::uint32_t n) override;
  // Line number, "/", line count and the printable mark; then the title line.
  void ShowPosition(std::uint32_t current, std::uint32_t total);
  void ToggleMonochrome();

  // ---- Links ----
  // Gives the link whose opening character is at `offset` (bytes from cell (1, 1)) a new
  // attribute, up to its closing character; the link characters and colours are those of
  // `chapter`, or of the chapter on screen.
  void RecolourLink(std::uint32_t offset, std::uint8_t attribute) {
    RecolourLink(current_.chapter, offset, attribute);
  }
  void RecolourLink(const ChapterDescriptor& chapter, std::uint32_t offset, std::uint8_t attribute);
  void ClearSelection();
  // The next (or previous) link of the window, wrapping around.
  void SelectLink(bool backward);

  // ---- Button bar and mouse ----
  // The button bar, when the page's chapter asked for it.
  void DrawButtonBar() { DrawButtonBar(current_); }
  void DrawButtonBar(const PageView& page) override;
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
  Screen& screen_;
  Dialogs& dialogs_;
  Virtual& virtual_;
  PageView current_;
  std::optional<PageView> belowNote_;
  LoadPurpose purpose_ = LoadPurpose::kShow;
  bool forceDisplay_ = false;
  bool shiftHeld_ = false;
};

}  // namespace viewer
