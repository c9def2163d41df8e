// SOURIS: the viewer's side of the mouse driver (int 33h). It resets and detects the driver,
// shows and hides the pointer, reads buttons and position into exported variables that other
// modules read directly, and brackets every screen output so that the software pointer,
// which the driver draws into text memory, never corrupts what is read or written.
#pragma once

#include <cstdint>

#include "platform/core/machine.h"

namespace viewer {

class SOURIS {
 public:
  explicit SOURIS(platform::Machine& machine) : machine_(machine) {}
  SOURIS(const SOURIS&) = delete;
  SOURIS& operator=(const SOURIS&) = delete;

  // Exported state: the driver answered the reset, the buttons and position at the last
  // read, the pointer's text cell (1-based) and whether the pointer was last asked to show.
  bool MousePresent = false;
  bool LeftButton = false;
  bool RightButton = false;
  std::uint16_t MouseX = 0;
  std::uint16_t MouseY = 0;
  std::uint16_t MouseColumn = 0;
  std::uint16_t MouseRow = 0;
  bool PointerVisible = false;

  // Driver function 00h. A vector that points nowhere is not called: no driver, no mouse.
  void MouseReset();
  // Driver functions 01h and 02h; they do not test MousePresent (their callers do).
  void ShowPointer();
  void HidePointer();
  // Shows or hides the pointer when a mouse is present.
  void SetPointerVisible(bool on);

  // The bracket around one screen output: hides a visible pointer, then shows it again.
  // Brackets are never nested; one slot keeps the visibility in between.
  void HidePointerForOutput();
  void RestorePointerAfterOutput();

  // Driver function 03h. Button values 0-3 set both flags; any other value (a third button
  // is involved) leaves them as the caller had them. The position is always taken.
  void ReadMouse(bool& left, bool& right, std::uint16_t& x, std::uint16_t& y);
  // Driver functions 04h, 07h, 08h and 0Ah.
  void SetPointerPosition(std::uint16_t x, std::uint16_t y);
  void SetHorizontalLimits(std::uint16_t min, std::uint16_t max);
  void SetVerticalLimits(std::uint16_t min, std::uint16_t max);
  void SetTextPointer(std::uint16_t kind, std::uint16_t screenMask, std::uint16_t pointerMask);

  // MouseColumn and MouseRow from MouseX and MouseY, at 8 units per text cell.
  void UpdateMouseCell();
  // Reads the mouse until neither button is held, so that one press acts once.
  void WaitButtonsReleased();

 private:
  void CallDriver(platform::Regs& regs);

  platform::Machine& machine_;
  bool visibleBeforeOutput_ = false;
};

}  // namespace viewer
