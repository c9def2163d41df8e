#include "platform/pc/host_key_queue.h"

#include "platform/bios/bios.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"

namespace platform {

bool HostKeyQueue::Add(const KeyStroke& key) {
  if (keys_.size() >= kCapacity) return false;
  keys_.push_back(key);
  return true;
}

[[gnu::hot]] bool HostKeyQueue::Feed(Machine& machine) {
  if (keys_.empty()) return false;
  KeyboardController& keyboard = machine.keyboard();
  const auto held = static_cast<int>(keyboard.StrokesHeld());
  int room = machine.bios().TypeAheadRoom() - held;
  bool fed = false;
  while (room > 0 && !keys_.empty()) {
    keyboard.Type(keys_.front());
    keys_.pop_front();
    --room;
    fed = true;
  }
  return fed;
}

}  // namespace platform
