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
  if (machine_.Dos().GetVector(kMouseInterrupt).IsEmpty()) {
    MousePresent = false;
    return;
  }
  platform::Regs regs;
  regs.ax = kReset;
  CallDriver(regs);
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

MouseState SOURIS::ReadMouse(MouseState held) {
  platform::Regs regs;
  regs.ax = kReadState;
  CallDriver(regs);
  MouseState state = held;
  // Bit 0 the left button, bit 1 the right; a value with the middle button's bit keeps the
  // buttons as they were held.
  if (regs.bx <= 3) {
    state.left = (regs.bx & 1) != 0;
    state.right = (regs.bx & 2) != 0;
  }
  state.x = regs.cx;
  state.y = regs.dx;
  lastRead_ = state;
  return state;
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

void SOURIS::WaitButtonsReleased() {
  if (!MousePresent) return;
  while (ReadMouse().AnyButton()) {
  }
}

}  // namespace viewer
