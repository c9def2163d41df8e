// Not built yet: the class exists so that the machine can be wired; its device comes next.
#pragma once

namespace platform {

class Machine;

class Pit8254 {
 public:
  explicit Pit8254(Machine&) {}
};

}  // namespace platform
