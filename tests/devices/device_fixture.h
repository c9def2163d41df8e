// A machine with a fixed start time and processor, for device tests that drive ports directly
// at chosen emulated times or through the machine's own (costed) In and Out.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/pit.h"

namespace platform::testing {

inline MachineSettings FixedSettings(CpuModel cpu = CpuModel::kPentium) {
  MachineSettings s;
  s.cpu = cpu;
  s.start_time = DateTime{1994, 1, 1, 12, 34, 56, 0};
  return s;
}

// Moves the clock to the start of PIT input tick k (running whatever falls due before).
inline void AdvanceToTick(Machine& m, std::int64_t k) {
  m.clock().AdvanceTo(PitTickTime(k));
}

}  // namespace platform::testing
