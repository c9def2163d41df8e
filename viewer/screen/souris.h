// SOURIS: the viewer's side of the mouse driver (int 33h). It resets and detects the driver,
// shows and hides the pointer, reads buttons and position as a MouseState value, and brackets
// every screen output so that the software pointer, which the driver draws into text memory,
// never corrupts what is read or written.
#pragma once

#include <cstdint>

#include "platform/core/pc.h"

namespace viewer {

// The buttons and the position at one read of the driver.
struct MouseState {
  bool left = false;
  bool right = false;
  std::uint16_t x = 0;  // driver units, 8 to a text cell
  std::uint16_t y = 0;

  // The text cell under the pointer, 1-based. (x + 1) div 8: an x on a cell's last unit
  // (7, 15, ...) already counts as the next column.
  std::uint16_t Column() const { return static_cast<std::uint16_t>((x + 1) / 8 + 1); }
  std::uint16_t Row() const { return static_cast<std::uint16_t>(y / 8 + 1); }
  bool AnyButton() const { return left || right; }
};

class SOURIS {
 public:
  explicit SOURIS(platform::Pc& machine) : machine_(machine) {}
  SOURIS(const SOURIS&) = delete;
  SOURIS& operator=(const SOURIS&) = delete;

  // Exported state: the driver answered the reset, and whether the pointer was last asked
  // to show.
  bool MousePresent = false;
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

  // Driver function 03h. Button values 0-3 give both buttons; any other value (a third button
  // is involved) gives them as `held` has them. The position is always the driver's.
  MouseState ReadMouse(MouseState held = {});
  // What the last read gave.
  const MouseState& LastRead() const { return lastRead_; }
  // Driver functions 04h, 07h, 08h and 0Ah.
  void SetPointerPosition(std::uint16_t x, std::uint16_t y);
  void SetHorizontalLimits(std::uint16_t min, std::uint16_t max);
  void SetVerticalLimits(std::uint16_t min, std::uint16_t max);
  void SetTextPointer(std::uint16_t kind, std::uint16_t screenMask, std::uint16_t pointerMask);

  // Reads the mouse until neither button is held, so that one press acts once.
  void WaitButtonsReleased();

 private:
  void CallDriver(platform::Regs& regs);

  platform::Pc& machine_;
  bool visibleBeforeOutput_ = false;
  MouseState lastRead_;
};

}  // namespace viewer
