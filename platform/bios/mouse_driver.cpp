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
    : machine_(machine), present_(machine.settings().mouse_present) {
  if (present_) {
    machine_.vectors().Set(0x33, Vector("mouse.int33", [this](Regs& r) { Service(r); }));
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
      SetLimits(min_x_, max_x_, static_cast<std::int16_t>(regs.cx),
                static_cast<std::int16_t>(regs.dx), kWidth);
      MoveTo(x_, y_);
      break;
    case 0x08:
      SetLimits(min_y_, max_y_, static_cast<std::int16_t>(regs.cx),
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
  show_counter_ = -1;
  min_x_ = 0;
  max_x_ = kWidth - 1;
  min_y_ = 0;
  max_y_ = kHeight - 1;
  x_ = kWidth / 2;
  y_ = kHeight / 2;
  latched_ = 0;
  screen_mask_ = kDefaultScreenMask;
  cursor_mask_ = kDefaultCursorMask;
  hardware_pointer_ = false;
  const int buttons = machine_.settings().mouse_buttons;
  regs.ax = 0xFFFF;
  regs.bx = buttons == 2 ? 0xFFFF : static_cast<std::uint16_t>(buttons);
}

void MouseDriver::Show() {
  if (show_counter_ < 0 && ++show_counter_ == 0) DrawPointer();
}

void MouseDriver::Hide() {
  if (show_counter_ == 0) ErasePointer();
  if (show_counter_ > -32768) --show_counter_;
}

[[gnu::hot]] void MouseDriver::ReadButtonsAndPosition(Regs& regs) {
  machine_.frontend().PollInput(machine_);
  const std::uint8_t buttons = held_ | latched_;
  latched_ = 0;
  regs.bx = buttons;
  // Positions are reported in whole cells of the text screen.
  regs.cx = static_cast<std::uint16_t>(x_ / kUnitsPerCell * kUnitsPerCell);
  regs.dx = static_cast<std::uint16_t>(y_ / kUnitsPerCell * kUnitsPerCell);
  const bool found = buttons != 0 || event_arrived_;
  if (event_arrived_) {
    // The terminal tells Shift only with the mouse event: the program reads it from [17].
    machine_.memory().Write8(bda::kSegment, bda::kShiftFlags, event_shift_ ? shift::kLeftShift : 0);
    event_arrived_ = false;
  }
  machine_.InputPolled(found);
}

void MouseDriver::SetLimits(int& low, int& high, int a, int b, int size) {
  if (a > b) std::swap(a, b);
  // The pointer stays on the virtual screen whatever the program asks: a pointer beyond it
  // would be drawn into memory that is not on the screen.
  low = std::clamp(a, 0, size - 1);
  high = std::clamp(b, 0, size - 1);
}

void MouseDriver::SetTextPointer(const Regs& regs) {
  ErasePointer();
  hardware_pointer_ = regs.bx != 0;
  if (!hardware_pointer_) {
    screen_mask_ = regs.cx;
    cursor_mask_ = regs.dx;
  }
  if (show_counter_ == 0) DrawPointer();
}

void MouseDriver::MoveTo(int x, int y) {
  x = std::clamp(x, min_x_, max_x_);
  y = std::clamp(y, min_y_, max_y_);
  const bool moves_cell =
      x / kUnitsPerCell != x_ / kUnitsPerCell || y / kUnitsPerCell != y_ / kUnitsPerCell;
  if (moves_cell) ErasePointer();
  x_ = x;
  y_ = y;
  if (moves_cell && show_counter_ == 0) DrawPointer();
}

void MouseDriver::HandleEvent(const MouseEvent& event) {
  if (!present_) return;
  std::uint8_t button = event.button;
  if (machine_.settings().mouse_buttons < 3) button &= ~button::kMiddle;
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
  event_arrived_ = true;
  event_shift_ = event.shift;
}

std::uint32_t MouseDriver::PointerAddress() {
  Memory& memory = machine_.memory();
  const bool monochrome = memory.Read8(bda::kSegment, bda::kVideoMode) == 7;
  const std::uint16_t page_start = memory.Read16(bda::kSegment, bda::kPageStart);
  const int cell = PointerRow() * kColumns + PointerColumn();
  return Memory::Linear(monochrome ? 0xB000 : 0xB800,
                        static_cast<std::uint16_t>(page_start + cell * kCellBytes));
}

void MouseDriver::DrawPointer() {
  if (drawn_ || hardware_pointer_) return;
  Memory& memory = machine_.memory();
  drawn_address_ = PointerAddress();
  saved_word_ = memory.Read16(drawn_address_);
  memory.Write16(drawn_address_,
                 static_cast<std::uint16_t>((saved_word_ & screen_mask_) ^ cursor_mask_));
  drawn_ = true;
}

void MouseDriver::ErasePointer() {
  if (!drawn_) return;
  machine_.memory().Write16(drawn_address_, saved_word_);
  drawn_ = false;
}

}  // namespace platform
