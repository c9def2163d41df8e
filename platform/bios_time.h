// Not built yet: the class exists so that the machine can be wired; its device comes next.
#pragma once

namespace platform {

class Machine;

class BiosTime {
 public:
  explicit BiosTime(Machine&) {}
};

}  // namespace platform
