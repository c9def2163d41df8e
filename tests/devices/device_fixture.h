// A machine with a fixed start time and processor, for device tests that drive ports directly
// at chosen emulated times or through the machine's own (costed) In and Out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/machine.h"
#include "platform/devices/pit.h"

namespace platform::testing {

inline MachineSettings FixedSettings(CpuModel cpu = CpuModel::kPentium) {
  MachineSettings s;
  s.cpu = cpu;
  s.startTime = DateTime{1994, 1, 1, 12, 34, 56, 0};
  return s;
}

// Moves the clock to `t`, running whatever falls due before. A time already past would leave
// the clock where it is and the test reading at the wrong moment: that is a fault of the test.
inline void AdvanceTo(Machine& m, Time t) {
  EXPECT_GE(t, m.Now()) << "the test asks for a time already past";
  m.Clock().AdvanceTo(t);
}
// Moves the clock to the start of PIT input tick k.
inline void AdvanceToTick(Machine& m, std::int64_t k) {
  AdvanceTo(m, PitTickTime(k));
}

}  // namespace platform::testing
