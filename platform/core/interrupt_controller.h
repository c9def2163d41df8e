// What the processor sees of the interrupt controller: its INTR output and the acknowledge
// cycle. The machine delivers interrupts through this and nothing else of the 8259 pair, so the
// core does not depend on the chip (devices/pic.h implements it).
#pragma once

#include <cstdint>

namespace platform {

class InterruptController {
 public:
  virtual ~InterruptController() = default;
  // INTR: a request the controller would grant now. The controller sets the level whenever
  // its state changes, so the check that follows every platform call is a single load.
  bool HasInterrupt() const { return intr_; }
  // The same output as a place to read it from, for the machine's check after every call.
  const bool& IntrLine() const { return intr_; }
  // INTA cycle: takes the granted request into service and returns the vector number to call.
  virtual std::uint8_t Acknowledge() = 0;

 protected:
  void SetIntr(bool level) { intr_ = level; }

 private:
  bool intr_ = false;
};

}  // namespace platform
