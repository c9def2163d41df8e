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
//
// A character typed that the PC cannot take (UntypableCharacter) waits in the same order and
// goes to the machine, not to the buffer, once every key typed before it has been read (the
// buffer and the keyboard empty) and the machine's character before it has met a keyboard
// poll. The keys after it go on at once.
#pragma once

#include <cstddef>
#include <deque>
#include <variant>

#include "platform/core/input_events.h"

namespace platform {

class Machine;

class HostKeyQueue {
 public:
  // A paste of a few thousand keys arrives whole; beyond that keys are refused.
  static constexpr std::size_t kCapacity = 4096;

  // Queues `key` (or the character); false when the queue is full and it is refused.
  bool Add(const KeyStroke& key);
  bool Add(const UntypableCharacter& character);
  // Hands the keyboard as many queued keys as the type-ahead buffer has room for, counting
  // those the keyboard still holds, and the machine a character it cannot type once the keys
  // before it are read. True when a key or a character went.
  bool Feed(Machine& machine);
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<std::variant<KeyStroke, UntypableCharacter>> keys_;
};

}  // namespace platform
