// Not built yet: the class exists so that the machine can be wired; its device comes next.
#pragma once

#include "platform/input_events.h"

namespace platform {

class Machine;

class KeyboardController {
 public:
  explicit KeyboardController(Machine&) {}
  // A key typed by the user: raises IRQ 1; the BIOS keyboard handler takes it.
  void Type(const KeyStroke&) {}
};

}  // namespace platform
