#include "platform/devices/keyboard_controller.h"

namespace platform {

KeyboardController::KeyboardController(PortBus& ports, IrqLine irq1) : irq1_(irq1) {
  ports.Map(0x60, 0x60, this);
  ports.Map(0x64, 0x64, this);
}

std::uint8_t KeyboardController::ReadPort(std::uint16_t port) {
  if (port == 0x64) {
    return static_cast<std::uint8_t>(kSystemFlag | kNotInhibited |
                                     (outputFull_ ? kOutputBufferFull : 0));
  }
  const std::uint8_t scan = output_.scan;
  if (outputFull_) OutputBufferRead();
  return scan;
}

void KeyboardController::WritePort(std::uint16_t, std::uint8_t) {}

void KeyboardController::Type(const KeyStroke& key) {
  if (outputFull_) {
    waiting_.push_back(key);
  } else {
    Load(key);
  }
}

std::optional<KeyStroke> KeyboardController::TakeStroke() {
  if (!outputFull_) return std::nullopt;
  const KeyStroke key = output_;
  OutputBufferRead();
  return key;
}

void KeyboardController::OutputBufferRead() {
  outputFull_ = false;
  irq1_.Set(false);
  if (waiting_.empty()) return;
  const KeyStroke next = waiting_.front();
  waiting_.pop_front();
  Load(next);
}

void KeyboardController::Load(const KeyStroke& key) {
  output_ = key;
  outputFull_ = true;
  irq1_.Set(true);  // held until port 60h is read
}

}  // namespace platform
