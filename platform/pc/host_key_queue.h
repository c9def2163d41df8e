// The keys a frontend took from its host that the machine has not: a paste, or keys typed
// faster than the program reads them. The PC's type-ahead buffer holds 15 keys and drops the
// rest with a beep; a host terminal hands over a whole paste at once. So the keys wait here
// and go to the keyboard only as the buffer has room for them: every key arrives, in order.
//
// A program that empties the buffer on purpose (DOS's flush, or reading until nothing is
// left) polls the keyboard at each key it reads, and every poll tops the buffer up from here:
// the flush takes the queued keys too. They were all typed before the flush, and on a PC no key
// typed before a flush reaches the program after it (it is in the buffer and flushed, or was
// lost to the full buffer when it was typed).
#pragma once

#include <cstddef>
#include <deque>

#include "platform/core/input_events.h"

namespace platform {

class Machine;

class HostKeyQueue {
 public:
  // A paste of a few thousand keys arrives whole; beyond that keys are refused.
  static constexpr std::size_t kCapacity = 4096;

  // Queues `key`; false when the queue is full and the key is refused.
  bool Add(const KeyStroke& key);
  // Hands the keyboard as many queued keys as the type-ahead buffer has room for, counting
  // those the keyboard still holds. True when a key went.
  bool Feed(Machine& machine);
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<KeyStroke> keys_;
};

}  // namespace platform
