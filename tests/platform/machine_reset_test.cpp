// A reset machine is a new machine: same memory, vectors, clock and devices, and nothing of
// its earlier run left to happen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/machine.h"
#include "platform/devices/pic.h"

namespace platform {
namespace {

MachineSettings FixedStart() {
  MachineSettings settings;
  settings.startTime = DateTime{};
  return settings;
}

void ExpectSameState(Machine& a, Machine& b) {
  EXPECT_EQ(a.Now(), b.Now());
  EXPECT_EQ(a.InterruptsEnabled(), b.InterruptsEnabled());
  EXPECT_TRUE(
      std::equal(a.Memory().Data(0), a.Memory().Data(0) + Memory::kSize, b.Memory().Data(0)))
      << "the first megabyte differs";
  for (int n = 0; n < 256; ++n) {
    const auto number = static_cast<std::uint8_t>(n);
    EXPECT_EQ(a.Vectors().Get(number).Name(), b.Vectors().Get(number).Name()) << "vector " << n;
  }
}

TEST(MachineReset, LeavesTheStateOfANewMachineThatRunsOnAsANewOneDoes) {
  Machine used(FixedStart());
  used.Vectors().Set(0x08, Vector("test.tick", [](Regs&) {}));
  used.Vectors().Set(0x60, Vector("test.user", [](Regs&) {}));
  used.PokeWord(0x9000, 0x0000, 0x4242);
  used.Out(0x21, 0xFF);  // every IRQ masked
  // An event still pending at the reset: it must never run on what replaced its world.
  bool staleRan = false;
  used.Clock().Schedule(used.Now() + Seconds(5), [&staleRan](Time) { staleRan = true; });
  used.Work(Seconds(2));
  used.Cli();
  used.Reset();

  Machine fresh(FixedStart());
  ExpectSameState(used, fresh);
  // Timer ticks, the clock chip and the BIOS tick count run on as on the new machine.
  used.Work(Seconds(7));
  fresh.Work(Seconds(7));
  used.Idle();
  fresh.Idle();
  ExpectSameState(used, fresh);
  EXPECT_FALSE(staleRan);
}

}  // namespace
}  // namespace platform
