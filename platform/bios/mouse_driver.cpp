#include "platform/bios/mouse_driver.h"

#include <algorithm>
#include <utility>

#include "platform/core/costs.h"
#include "platform/core/machine.h"

namespace platform {

namespace {
constexpr std::uint16_t kDefaultScreenMask = 0x77FF;  // colours inverted, blink and bright off
constexpr std::uint16_t kDefaultCursorMask = 0x7700;
constexpr std::uint16_t kCellBytes = 2;
constexpr int kColumns = 80;
}  // namespace

MouseDriver::MouseDriver(Machine& machine)
    : machine_(machine), present_(machine.Settings().mousePresent) {
  if (present_) {
    machine_.Vectors().Set(0x33, Vector("mouse.int33", [this](Regs& r) { Service(r); }));
  }
}

void MouseDriver::Service(Regs& regs) {
  machine_.Spend(cost::kMouseService);
  switch (regs.ax) {
    case 0x00:
      Reset(regs);
      break;
    case 0x01:
      Show();
      break;
    case 0x02:
      Hide();
      break;
    case 0x03:
      ReadButtonsAndPosition(regs);
      break;
    case 0x04:
      MoveTo(static_cast<std::int16_t>(regs.cx), static_cast<std::int16_t>(regs.dx));
      break;
    case 0x07:
      SetLimits(minX_, maxX_, static_cast<std::int16_t>(regs.cx),
                static_cast<std::int16_t>(regs.dx), kWidth);
      MoveTo(x_, y_);
      break;
    case 0x08:
      SetLimits(minY_, maxY_, static_cast<std::int16_t>(regs.cx),
                static_cast<std::int16_t>(regs.dx), kHeight);
      MoveTo(x_, y_);
      break;
    case 0x0A:
      SetTextPointer(regs);
      break;
    default:
      break;
  }
}

void MouseDriver::Reset(Regs& regs) {
  ErasePointer();
  showCounter_ = -1;
  minX_ = 0;
  maxX_ = kWidth - 1;
  minY_ = 0;
  maxY_ = kHeight - 1;
  x_ = kWidth / 2;
  y_ = kHeight / 2;
  latched_ = 0;
  screenMask_ = kDefaultScreenMask;
  cursorMask_ = kDefaultCursorMask;
  hardwarePointer_ = false;
  const int buttons = machine_.Settings().mouseButtons;
  regs.ax = 0xFFFF;
  regs.bx = buttons == 2 ? 0xFFFF : static_cast<std::uint16_t>(buttons);
}

void MouseDriver::Show() {
  if (showCounter_ < 0 && ++showCounter_ == 0) DrawPointer();
}

void MouseDriver::Hide() {
  if (showCounter_ == 0) ErasePointer();
  if (showCounter_ > -32768) --showCounter_;
}

[[gnu::hot]] void MouseDriver::ReadButtonsAndPosition(Regs& regs) {
  machine_.Frontend().PollInput(machine_);
  const std::uint8_t buttons = held_ | latched_;
  latched_ = 0;
  regs.bx = buttons;
  // Positions are reported in whole cells of the text screen.
  regs.cx = static_cast<std::uint16_t>(x_ / kUnitsPerCell * kUnitsPerCell);
  regs.dx = static_cast<std::uint16_t>(y_ / kUnitsPerCell * kUnitsPerCell);
  const bool found = buttons != 0 || eventArrived_;
  if (eventArrived_) {
    // The terminal tells Shift only with the mouse event: the program reads it from [17].
    machine_.Memory().Write8(bda::kSegment, bda::kShiftFlags, eventShift_ ? shift::kLeftShift : 0);
    eventArrived_ = false;
  }
  machine_.InputPolled(found);
}

void MouseDriver::SetLimits(int& low, int& high, int a, int b, int size) {
  // Ordered bounds keep low <= high, which std::clamp in MoveTo requires: 700 and 100 become 100
  // to 639 horizontally.
  if (a > b) std::swap(a, b);
  // The pointer stays on the virtual screen whatever the program asks: a pointer beyond it
  // would be drawn into memory that is not on the screen.
  low = std::clamp(a, 0, size - 1);
  high = std::clamp(b, 0, size - 1);
}

void MouseDriver::SetTextPointer(const Regs& regs) {
  ErasePointer();
  hardwarePointer_ = regs.bx != 0;
  if (!hardwarePointer_) {
    screenMask_ = regs.cx;
    cursorMask_ = regs.dx;
  }
  if (showCounter_ == 0) DrawPointer();
}

void MouseDriver::MoveTo(int x, int y) {
  x = std::clamp(x, minX_, maxX_);
  y = std::clamp(y, minY_, maxY_);
  const bool movesCell =
      x / kUnitsPerCell != x_ / kUnitsPerCell || y / kUnitsPerCell != y_ / kUnitsPerCell;
  if (movesCell) ErasePointer();
  x_ = x;
  y_ = y;
  if (movesCell && showCounter_ == 0) DrawPointer();
}

void MouseDriver::HandleEvent(const MouseEvent& event) {
  if (!present_) return;
  std::uint8_t button = event.button;
  if (machine_.Settings().mouseButtons < 3) button &= ~button::kMiddle;
  MoveTo(event.column * kUnitsPerCell, event.row * kUnitsPerCell);
  switch (event.kind) {
    case MouseEvent::Kind::kMove:
      break;
    case MouseEvent::Kind::kPress:
      held_ |= button;
      latched_ |= button;
      machine_.ForgetUntypable();  // the reader has moved on to the mouse
      break;
    case MouseEvent::Kind::kRelease:
      held_ = 0;
      machine_.ForgetUntypable();
      break;
  }
  eventArrived_ = true;
  eventShift_ = event.shift;
}

std::uint32_t MouseDriver::PointerAddress() {
  Memory& memory = machine_.Memory();
  const bool monochrome = memory.Read8(bda::kSegment, bda::kVideoMode) == 7;
  const std::uint16_t pageStart = memory.Read16(bda::kSegment, bda::kPageStart);
  const int cell = PointerRow() * kColumns + PointerColumn();
  return Memory::Linear(monochrome ? 0xB000 : 0xB800,
                        static_cast<std::uint16_t>(pageStart + cell * kCellBytes));
}

void MouseDriver::DrawPointer() {
  if (drawn_ || hardwarePointer_) return;
  Memory& memory = machine_.Memory();
  drawnAddress_ = PointerAddress();
  savedWord_ = memory.Read16(drawnAddress_);
  memory.Write16(drawnAddress_,
                 static_cast<std::uint16_t>((savedWord_ & screenMask_) ^ cursorMask_));
  drawn_ = true;
}

void MouseDriver::ErasePointer() {
  if (!drawn_) return;
  machine_.Memory().Write16(drawnAddress_, savedWord_);
  drawn_ = false;
}

}  // namespace platform
