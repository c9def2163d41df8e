#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/devices/pic.h"

namespace platform {
namespace {

// Raises an IRQ line at a given emulated time, as a device does.
void RaiseAt(Machine& m, Time when, int irq) {
  m.Clock().Schedule(when, [&m, irq](Time) { m.Pic().PulseIrq(irq); });
}

TEST(MachineInterrupts, DeliveredAtTheFirstPlatformCallAfterTheRequestWithIfSet) {
  Machine m;
  m.Out(0x21, 0x00);
  std::vector<Time> seen;
  m.Vectors().Set(0x09, Vector("test.irq1", [&](Regs&) {
                    seen.push_back(m.Now());
                    m.Out(0x20, 0x20);
                  }));
  RaiseAt(m, m.Now() + Microseconds(10), 1);
  m.Cli();
  m.Work(Microseconds(20));
  EXPECT_TRUE(seen.empty()) << "IF clear holds the request";
  m.Sti();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_GE(seen[0], Microseconds(20));
  EXPECT_TRUE(m.InterruptsEnabled());
}

TEST(MachineInterrupts, HandlersNestByPriorityOnlyAfterSti) {
  Machine m;
  m.Out(0x21, 0x00);
  std::vector<std::string> trace;
  m.Vectors().Set(0x09, Vector("keyboard", [&](Regs&) {
                    trace.push_back("kbd in");
                    RaiseAt(m, m.Now(), 0);
                    m.Work(Microseconds(5));
                    trace.push_back("kbd still cli");
                    m.Sti();  // now the timer may nest
                    m.Work(Microseconds(5));
                    m.Out(0x20, 0x20);
                    trace.push_back("kbd out");
                  }));
  m.Vectors().Set(0x08, Vector("timer", [&](Regs&) {
                    trace.push_back("timer");
                    m.Out(0x20, 0x20);
                  }));
  RaiseAt(m, m.Now() + Microseconds(1), 1);
  m.Work(Microseconds(10));
  EXPECT_EQ(trace, (std::vector<std::string>{"kbd in", "kbd still cli", "timer", "kbd out"}));
}

TEST(MachineInterrupts, ChainingCallsTheSavedVectorAndSoftwareIntClearsIf) {
  Machine m;
  std::vector<std::string> trace;
  m.Vectors().Set(0x1C, Vector("first", [&](Regs&) { trace.push_back("first"); }));
  const Vector saved = m.Vectors().Get(0x1C);
  m.Vectors().Set(0x1C, Vector("hook", [&, saved](Regs& r) {
                    trace.push_back(m.InterruptsEnabled() ? "hook if=1" : "hook if=0");
                    saved(r);
                  }));
  Regs regs;
  m.Int(0x1C, regs);
  EXPECT_EQ(trace, (std::vector<std::string>{"hook if=0", "first"}));
  EXPECT_TRUE(m.InterruptsEnabled());
  EXPECT_FALSE(saved == m.Vectors().Get(0x1C));
  m.Vectors().Set(0x1C, saved);
  EXPECT_TRUE(saved == m.Vectors().Get(0x1C));
}

TEST(MachineInterrupts, AHandlerThatReplacesItsOwnVectorRunsToItsEnd) {
  // The handler's captures live in its vector: replacing the vector while the handler runs
  // must not free them under it (AddressSanitizer reports it if it does), and the next call
  // finds the new vector.
  Machine m;
  std::vector<std::string> trace;
  const std::string name = "the first handler, a name too long for the string's own buffer";
  m.Vectors().Set(0x60, Vector("replaces itself", [&m, &trace, name](Regs&) {
                    m.Vectors().Set(
                        0x60, Vector("second", [&trace](Regs&) { trace.push_back("second"); }));
                    trace.push_back(name);
                  }));
  Regs regs;
  m.Int(0x60, regs);
  m.Int(0x60, regs);
  EXPECT_EQ(trace, (std::vector<std::string>{name, "second"}));
}

TEST(MachineInterrupts, IdleJumpsToTheNextEvent) {
  Machine m;
  const Time start = m.Now();
  bool fired = false;
  m.Clock().Schedule(start + Milliseconds(40), [&](Time) { fired = true; });
  while (!fired) m.Idle();
  EXPECT_GE(m.Now(), start + Milliseconds(40));
  EXPECT_LT(m.Now(), start + Milliseconds(41));
}

}  // namespace
}  // namespace platform
