#include "platform/devices/keyboard_controller.h"

#include "platform/core/machine.h"
#include "platform/devices/pic.h"

namespace platform {

namespace {
constexpr int kKeyboardIrq = 1;
}  // namespace

void KeyboardController::Type(const KeyStroke& key) {
  pending_.push_back(key);
  // Only the stroke at the head is offered; the ones behind it wait for it to be taken.
  if (pending_.size() == 1) machine_.pic().PulseIrq(kKeyboardIrq);
}

std::optional<KeyStroke> KeyboardController::TakeStroke() {
  if (pending_.empty()) return std::nullopt;
  const KeyStroke key = pending_.front();
  pending_.pop_front();
  // The next stroke's request is latched in the 8259 and served after the handler's EOI.
  if (!pending_.empty()) machine_.pic().PulseIrq(kKeyboardIrq);
  return key;
}

}  // namespace platform
