#include "platform/pc/host_key_queue.h"

#include "platform/bios/bios.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"

namespace platform {

bool HostKeyQueue::Add(const KeyStroke& key) {
  if (keys_.size() >= kCapacity) return false;
  keys_.emplace_back(key);
  return true;
}

bool HostKeyQueue::Add(const UntypableCharacter& character) {
  if (keys_.size() >= kCapacity) return false;
  keys_.emplace_back(character);
  return true;
}

[[gnu::hot]] bool HostKeyQueue::Feed(Machine& machine) {
  if (keys_.empty()) return false;
  KeyboardController& keyboard = machine.Keyboard();
  const auto held = static_cast<int>(keyboard.StrokesHeld());
  int room = machine.Bios().TypeAheadRoom() - held;
  bool fed = false;
  while (!keys_.empty()) {
    if (const auto* character = std::get_if<UntypableCharacter>(&keys_.front())) {
      // The keys typed before it are read first: it waits for an empty buffer, and for the
      // character before it to have been offered to a poll.
      if (room < Bios::kTypeAheadKeys || machine.UntypableAwaitsAPoll()) break;
      machine.HoldUntypable(character->codePoint);
    } else {
      if (room <= 0) break;
      keyboard.Type(std::get<KeyStroke>(keys_.front()));
      --room;
    }
    keys_.pop_front();
    fed = true;
  }
  return fed;
}

}  // namespace platform
