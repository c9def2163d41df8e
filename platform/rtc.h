// Not built yet: the class exists so that the machine can be wired; its device comes next.
#pragma once

namespace platform {

class Machine;

class Rtc146818 {
 public:
  explicit Rtc146818(Machine&) {}
};

}  // namespace platform
