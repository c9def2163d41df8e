/*
 * Wraps the calls of the mouse driver, each of which passes its function number in AX and its
 * values in BX, CX and DX. The reset decides whether a mouse is present, and the functions that
 * test for one depend on it, so it has to run first. Showing and hiding also record the pointer's
 * state, which the output bracket uses to put the pointer back as it was.
 */
#include "viewer/screen/souris.h"

#include "platform/dos/dos.h"

namespace viewer {

namespace {
constexpr std::uint8_t kMouseInterrupt = 0x33;

enum DriverFunction : std::uint16_t {
  kReset = 0x00,
  kShow = 0x01,
  kHide = 0x02,
  kReadState = 0x03,
  kSetPosition = 0x04,
  kSetHorizontalRange = 0x07,
  kSetVerticalRange = 0x08,
  kDefineTextPointer = 0x0A,
};
}  // namespace

void SOURIS::CallDriver(platform::Regs& regs) {
  machine_.Int(kMouseInterrupt, regs);
}

void SOURIS::MouseReset() {
  // Calling an empty vector 33h would jump to address 0000:0000 on a PC: ask DOS first.
  if (machine_.dos().GetVector(kMouseInterrupt).IsEmpty()) {
    MousePresent = false;
    return;
  }
  platform::Regs regs;
  regs.ax = kReset;
  CallDriver(regs);
  // The driver answers the reset with a nonzero AX when it is installed and leaves 0 when there is
  // none.
  MousePresent = regs.ax != 0;
}

void SOURIS::ShowPointer() {
  platform::Regs regs;
  regs.ax = kShow;
  CallDriver(regs);
  PointerVisible = true;
}

void SOURIS::HidePointer() {
  platform::Regs regs;
  regs.ax = kHide;
  CallDriver(regs);
  PointerVisible = false;
}

void SOURIS::SetPointerVisible(bool on) {
  if (!MousePresent) return;
  if (on) {
    ShowPointer();
  } else {
    HidePointer();
  }
}

// The driver counts its hide calls, and each one needs a show call to undo it. Hiding only a
// visible pointer keeps that count balanced.
void SOURIS::HidePointerForOutput() {
  if (!MousePresent) return;
  visibleBeforeOutput_ = PointerVisible;
  if (PointerVisible) HidePointer();
}

void SOURIS::RestorePointerAfterOutput() {
  if (MousePresent && visibleBeforeOutput_) ShowPointer();
}

void SOURIS::ReadMouse(bool& left, bool& right, std::uint16_t& x, std::uint16_t& y) {
  platform::Regs regs;
  regs.ax = kReadState;
  CallDriver(regs);
  // Bit 0 is the left button and bit 1 the right one, so 3 means both.
  switch (regs.bx) {
    case 0:
      left = false;
      right = false;
      break;
    case 1:
      left = true;
      right = false;
      break;
    case 2:
      left = false;
      right = true;
      break;
    case 3:
      left = true;
      right = true;
      break;
    default:  // the middle button is part of it: the caller's values stand
      break;
  }
  x = regs.cx;
  y = regs.dx;
}

void SOURIS::SetPointerPosition(std::uint16_t x, std::uint16_t y) {
  platform::Regs regs;
  regs.ax = kSetPosition;
  regs.cx = x;
  regs.dx = y;
  CallDriver(regs);
}

void SOURIS::SetHorizontalLimits(std::uint16_t min, std::uint16_t max) {
  platform::Regs regs;
  regs.ax = kSetHorizontalRange;
  regs.cx = min;
  regs.dx = max;
  CallDriver(regs);
}

void SOURIS::SetVerticalLimits(std::uint16_t min, std::uint16_t max) {
  platform::Regs regs;
  regs.ax = kSetVerticalRange;
  regs.cx = min;
  regs.dx = max;
  CallDriver(regs);
}

void SOURIS::SetTextPointer(std::uint16_t kind, std::uint16_t screenMask,
                            std::uint16_t pointerMask) {
  platform::Regs regs;
  regs.ax = kDefineTextPointer;
  regs.bx = kind;
  regs.cx = screenMask;
  regs.dx = pointerMask;
  CallDriver(regs);
}

void SOURIS::UpdateMouseCell() {
  // (x + 1) div 8: an x on a cell's last unit (7, 15, ...) already counts as the next column.
  MouseColumn = static_cast<std::uint16_t>((MouseX + 1) / 8 + 1);
  // Rows have no such shift: y 7 is still row 1 and y 8 is row 2.
  MouseRow = static_cast<std::uint16_t>(MouseY / 8 + 1);
}

void SOURIS::WaitButtonsReleased() {
  if (!MousePresent) return;
  do {
    // Both flags are cleared before each read because ReadMouse leaves them alone when the middle
    // button is held. Without this an earlier press would stay set, and the loop would go on until
    // that button was let go too.
    LeftButton = false;
    RightButton = false;
    ReadMouse(LeftButton, RightButton, MouseX, MouseY);
  } while (LeftButton || RightButton);
}

}  // namespace viewer
