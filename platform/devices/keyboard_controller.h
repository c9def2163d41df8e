// The keyboard controller: holds the strokes the user typed until the BIOS keyboard handler
// takes them, one at a time. Like the 8042, it raises IRQ 1 when a stroke becomes the one
// waiting, and again for the next as soon as the handler has taken the previous one.
//
// Strokes arrive already decoded into the BIOS's (character, scan code) pair with their shift
// flags, since a terminal reports keys, not key-switch make and break codes.
#pragma once

#include <deque>
#include <optional>

#include "platform/core/input_events.h"

namespace platform {

class Machine;

class KeyboardController {
 public:
  explicit KeyboardController(Machine& machine) : machine_(machine) {}

  // A key typed by the user: raises IRQ 1; the BIOS keyboard handler takes it.
  void Type(const KeyStroke& key);
  // The BIOS keyboard handler takes the waiting stroke; nothing when none waits.
  std::optional<KeyStroke> TakeStroke();
  bool HasStroke() const { return !pending_.empty(); }

 private:
  Machine& machine_;
  std::deque<KeyStroke> pending_;
};

}  // namespace platform
