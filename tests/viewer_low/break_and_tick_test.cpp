// Ticker and Error: the interrupt hooks, and that every end of the program puts the vectors
// 08h, 1Bh, 23h and 24h back as the program found them.
#include <array>

#include "platform/dos/dos.h"
#include "tests/viewer_low/low_fixture.h"

namespace viewer::testing {
namespace {

using platform::Milliseconds;
using platform::Regs;
using platform::Vector;

constexpr std::array<std::uint8_t, 4> kHookedVectors = {0x08, 0x1B, 0x23, 0x24};

std::array<Vector, 4> VectorsOf(platform::Machine& machine) {
  std::array<Vector, 4> vectors;
  for (std::size_t i = 0; i < kHookedVectors.size(); ++i) {
    vectors[i] = machine.Vectors().Get(kHookedVectors[i]);
  }
  return vectors;
}

// The program running its own code for `duration`, instruction boundaries every millisecond.
void RunFor(platform::Machine& machine, platform::Time duration) {
  // The time is cut into steps because one long piece of work would offer no boundaries in between
  // at which the timer could interrupt. A duration that isn't a whole number of milliseconds is
  // rounded up.
  for (platform::Time t = 0; t < duration; t += Milliseconds(1)) machine.Work(Milliseconds(1));
}

std::uint32_t BiosTicks(platform::Machine& machine) {
  return machine.Memory().Read32(platform::Memory::Linear(0x40, platform::bda::kTickCount));
}

TEST(TickerTest, CountsEveryTimerInterruptAndChainsToTheBios) {
  platform::Machine machine;
  Ticker ticker(machine);
  EXPECT_EQ(machine.Vectors().Get(0x08).Name(), "Ticker.hook");
  const std::uint32_t before = BiosTicks(machine);
  RunFor(machine, Milliseconds(1000));
  EXPECT_EQ(ticker.TickCount, 18);
  EXPECT_EQ(BiosTicks(machine) - before, 18u) << "the time of day goes on";
  // The end-of-interrupt is the BIOS handler's: without it the second tick would never come.
  RunFor(machine, Milliseconds(1000));
  EXPECT_EQ(ticker.TickCount, 36);
}

TEST(TickerTest, TickCountWrapsAround) {
  platform::Machine machine;
  Ticker ticker(machine);
  ticker.TickCount = 65535;
  // A tick comes about every 54.9 ms, so 56 ms hold exactly one, and the 16-bit count goes from
  // 65535 to 0.
  RunFor(machine, Milliseconds(56));
  EXPECT_EQ(ticker.TickCount, 0);
}

TEST(TickerTest, HookRunsWithInterruptsEnabled) {
  platform::Machine machine;
  bool enabledInChain = false;
  machine.Vectors().Set(0x08, Vector("test.previous", [&](Regs& r) {
                          enabledInChain = machine.InterruptsEnabled();
                          machine.Out(0x20, 0x20);
                          (void)r;
                        }));
  Ticker ticker(machine);
  RunFor(machine, Milliseconds(60));
  EXPECT_GE(ticker.TickCount, 1);
  EXPECT_TRUE(enabledInChain);
}

TEST(TickerTest, GoingAwayUnhooksItself) {
  platform::Machine machine;
  const Vector bios = machine.Vectors().Get(0x08);
  { Ticker ticker(machine); }
  EXPECT_EQ(machine.Vectors().Get(0x08), bios);
  RunFor(machine, Milliseconds(200));  // ticks after it went away reach nothing freed
}

TEST(ErrorTest, HandlersAnswerIgnoreAndTouchNothingElse) {
  platform::Machine machine;
  Error error(machine);
  error.InstallBreakHandlers();
  Regs regs;
  regs.ax = 0x1A02;
  regs.bx = 0x1234;
  regs.cx = 0x5678;
  regs.dx = 0x9ABC;
  regs.di = 0x0002;
  Regs expected = regs;
  expected.SetAl(0);
  machine.Int(0x24, regs);
  EXPECT_EQ(regs.ax, expected.ax);
  EXPECT_EQ(regs.bx, expected.bx);
  EXPECT_EQ(regs.cx, expected.cx);
  EXPECT_EQ(regs.dx, expected.dx);
  EXPECT_EQ(regs.di, expected.di);
  for (std::uint8_t n : {0x23, 0x1B}) {
    Regs r = expected;
    machine.Int(n, r);
    EXPECT_EQ(r.ax, expected.ax) << int(n);
    EXPECT_EQ(r.bx, expected.bx) << int(n);
    EXPECT_EQ(r.cx, expected.cx) << int(n);
    EXPECT_EQ(r.dx, expected.dx) << int(n);
  }
  EXPECT_FALSE(machine.Vectors().Get(0x23).IsEmpty());
  EXPECT_FALSE(machine.Vectors().Get(0x1B).IsEmpty());
}

TEST(ErrorTest, DeviceNotReadyIsIgnoredWithoutAskingTheReader) {
  platform::Machine machine;  // no printer connected: PRN is never ready
  Error error(machine);
  error.InstallBreakHandlers();
  const auto printer = machine.Dos().Open("PRN", 1);
  ASSERT_TRUE(printer.Ok());
  const std::array<std::uint8_t, 3> line = {'a', 'b', '\n'};
  const auto written = machine.Dos().Write(printer.value, line);
  EXPECT_TRUE(written.Ok()) << "ignored: the call goes on as if it had worked";
  EXPECT_EQ(written.value, 3);
  error.RestoreBreakHandlers();
  const auto refused = machine.Dos().Write(printer.value, line);
  EXPECT_FALSE(refused.Ok()) << "DOS's own answer again once the handlers are out";
}

TEST(ErrorTest, BreakCheckOffSwitchesDosCheckingOff) {
  platform::Machine machine;
  machine.Dos().SetBreakCheck(true);
  Error error(machine);
  error.BreakCheckOff();
  EXPECT_FALSE(machine.Dos().BreakCheck());
}

TEST(ErrorTest, RestoreWithoutInstallLeavesDosHandlersAlone) {
  platform::Machine machine;
  const auto before = VectorsOf(machine);
  Error error(machine);
  // Nothing was installed, so there is no earlier state to put back, and the call has to leave all
  // four vectors as they are.
  error.RestoreBreakHandlers();
  EXPECT_EQ(VectorsOf(machine), before);
}

// The viewer's way of ending: the break handlers restored by the program, then DOS's
// terminate service, whose exit procedures put the tick vector back.
struct EndCase {
  const char* name;
  std::uint8_t exitCode;
};

class ProgramEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEndTest, RestoresTheVectorsTheProgramFound) {
  platform::Machine machine;
  const auto before = VectorsOf(machine);
  std::array<Vector, 4> atLastExitProcedure;
  bool installedWhileRunning = false;
  try {
    // Registered first, so it runs last: it sees what the exit path left.
    machine.Dos().AddExitProcedure([&] { atLastExitProcedure = VectorsOf(machine); });
    Ticker ticker(machine);
    Error error(machine);
    error.InstallBreakHandlers();
    error.BreakCheckOff();
    const auto running = VectorsOf(machine);
    installedWhileRunning = true;
    for (std::size_t i = 0; i < running.size(); ++i) {
      installedWhileRunning = installedWhileRunning && !(running[i] == before[i]);
    }
    RunFor(machine, Milliseconds(300));
    error.RestoreBreakHandlers();
    machine.Dos().Terminate(GetParam().exitCode);
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, GetParam().exitCode);
  }
  EXPECT_TRUE(installedWhileRunning);
  EXPECT_EQ(atLastExitProcedure, before);
  EXPECT_EQ(VectorsOf(machine), before);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEndTest,
                         ::testing::Values(EndCase{"Normal", 0}, EndCase{"Fatal101", 101},
                                           EndCase{"Fatal102", 102}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer::testing
