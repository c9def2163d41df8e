// Not built yet: the class exists so that the machine can be wired; its device comes next.
#pragma once

#include "platform/input_events.h"

namespace platform {

class Machine;

class MouseDriver {
 public:
  explicit MouseDriver(Machine&) {}
  // A move, press or release by the user.
  void HandleEvent(const MouseEvent&) {}
};

}  // namespace platform
