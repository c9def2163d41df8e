// What the processor's own instructions need of the machine they run on: the time each one
// takes, charged at the instruction boundary (where interrupts come in), and the interrupt
// flag, which the machine keeps since it decides when an interrupt is delivered.
#pragma once

#include "platform/core/time.h"

namespace platform {

class InstructionBoundary {
 public:
  // Lets `cost` of emulated time pass, then delivers any interrupt that is due.
  virtual void Spend(Time cost) = 0;
  // The interrupt flag (IF).
  virtual bool InterruptsEnabled() const = 0;
  virtual void SetInterruptFlag(bool on) = 0;

 protected:
  ~InstructionBoundary() = default;
};

}  // namespace platform
