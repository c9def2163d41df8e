// Not built yet: the class exists so that the machine can be wired; its device comes next.
#pragma once

namespace platform {

class Machine;

class Vga {
 public:
  explicit Vga(Machine&) {}
};

}  // namespace platform
