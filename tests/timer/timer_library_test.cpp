// The timing library: counter reads, stamps, elapsed times, pauses, the analysis of the
// counters and the identification of the processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/devices/cpu.h"
#include "platform/devices/pit.h"
#include "tests/support/param_names.h"
#include "tests/timer/console_capture.h"
#include "tests/timer/port_trace.h"
#include "timer/timer.h"

namespace timer_test {
namespace {

using platform::Machine;
using Trace = std::vector<std::string>;

// Seconds per count of the 1.193 MHz timer clock; 65536 counts make one period of about 54.93 ms.
constexpr double kTick = 8.381058807e-7;

// Lets the program run its own instructions for `duration`, in steps short enough for every
// interrupt to be taken when it comes.
void RunFor(Machine& machine, platform::Time duration) {
  // The end is fixed before the loop, so time that passes inside interrupt handlers counts towards
  // the duration instead of extending it. The last step may overrun the end.
  const platform::Time end = machine.Now() + duration;
  while (machine.Now() < end) machine.Work(platform::Microseconds(10));
}

// Counter 0 giving a scripted series of latched counts.
class ScriptedCounter0 : public platform::PortDevice {
 public:
  explicit ScriptedCounter0(std::deque<std::uint16_t> counts) : counts_(std::move(counts)) {}
  std::uint8_t ReadPort(std::uint16_t) override {
    const std::uint8_t byte = highNext_ ? latched_ >> 8 : latched_ & 0xFF;
    highNext_ = !highNext_;
    return byte;
  }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    if (port == 0x43 && value == 0x00 && !counts_.empty()) {
      latched_ = counts_.front();
      counts_.pop_front();
      highNext_ = false;
    }
  }

 private:
  std::deque<std::uint16_t> counts_;
  std::uint16_t latched_ = 0;
  bool highNext_ = false;
};

struct CounterCase {
  std::uint16_t first, second, elapsed;
};
class LitTimer0 : public ::testing::TestWithParam<CounterCase> {};
TEST_P(LitTimer0, CountsUpFromTheStartOfThePeriod) {
  Machine machine;
  timer::TIMER program{machine};
  ScriptedCounter0 counter({GetParam().first, GetParam().second});
  machine.Ports().Map(0x40, 0x43, &counter);
  EXPECT_EQ(program.LitTimer0(), GetParam().elapsed);
}
INSTANTIATE_TEST_SUITE_P(
    Readings, LitTimer0,
    ::testing::Values(CounterCase{40000, 39990, 65535 - 40000},  // counting down: the first
                      CounterCase{3, 65530, 65535 - 3},          // reloaded between the reads
                      CounterCase{5, 5, 65535 - 5},              // about to reload
                      CounterCase{100, 200, 65535 - 200 - 4},    // a late second reading
                      CounterCase{6, 6, 65535 - 6 - 4}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index,
                                    std::to_string(c.first) + " then " + std::to_string(c.second));
    });

TEST(LitTimer0Trace, LatchesAndReadsTwice) {
  Machine machine;
  timer::TIMER program{machine};
  PortLog log;
  PortTrace pit{machine, 0x40, 0x43, machine.Pit(), log};
  program.LitTimer0();
  EXPECT_EQ(log.entries, (Trace{"out 43 00", "in 40", "in 40", "out 43 00", "in 40", "in 40"}));
}

// A machine with the library initialised.
struct Initialised : ::testing::Test {
  // The machine is declared before the program because members are built in that order and the
  // program is built on the machine.
  Machine machine;
  timer::TIMER program{machine};
  void SetUp() override { program.TimerInit(); }
  // Runs `body` with interrupts off, as the program's own critical sections do.
  template <typename Body>
  void WithInterruptsOff(Body body) {
    // The library's own count is kept in step with the interrupt flag: set once interrupts are
    // off, cleared before they come back. The values are set, not added, so calls must not be
    // nested: an inner one would turn interrupts on under the outer.
    machine.Cli();
    program.CliCpt = 1;
    body();
    program.CliCpt = 0;
    machine.Sti();
  }
  // Counter 0's status byte by the read-back command.
  std::uint8_t StatusOfCounter0() {
    // E2h is 11 1 0 001 0 in binary: read back, leave the count unlatched, latch the status,
    // counter 0. The next read of port 40h then gives the status byte instead of a count byte.
    machine.Out(0x43, 0xE2);
    return machine.In(0x40);
  }
};

TEST_F(Initialised, RunsCounter0InMode2AndCountsPeriodsThroughTheUserTick) {
  EXPECT_EQ(StatusOfCounter0() & 0x3F, 0x34);
  EXPECT_EQ(machine.Vectors().Get(0x1C).Name(), "TIMER.TickPerso");
  const std::uint32_t before = program.Pcpt;
  const std::uint32_t biosBefore = machine.Memory().Read32(0x46C);
  RunFor(machine, platform::Milliseconds(549));  // ten periods of 54.925 ms
  EXPECT_EQ(program.Pcpt - before, 10u);
  EXPECT_EQ(machine.Memory().Read32(0x46C) - biosBefore, 10u) << "chains to the BIOS's 1Ch";
}

TEST_F(Initialised, RestoreBringsBackMode3AndTheUserTickVector) {
  Machine fresh;
  const platform::Vector bios1c = fresh.Vectors().Get(0x1C);
  EXPECT_NE(machine.Vectors().Get(0x1C), program.OldTick);
  program.TimerRestore();
  EXPECT_EQ(machine.Vectors().Get(0x1C), program.OldTick);
  EXPECT_EQ(machine.Vectors().Get(0x1C).Name(), bios1c.Name());
  EXPECT_EQ(StatusOfCounter0() & 0x3F, 0x36);
}

TEST_F(Initialised, StampsInOnePeriodDifferOnlyInTheLowPart) {
  timer::CPT48B a, b;
  WithInterruptsOff([&] {
    program.PTimer(a);
    machine.Work(platform::Microseconds(1000));
    program.PTimer(b);
  });
  EXPECT_EQ(a.msb, b.msb);
  // 1000 us is about 1193 counts. The 20 us of tolerance leave room for the time the stamps
  // themselves take.
  EXPECT_NEAR((b.lsb - a.lsb) * kTick, 1000e-6, 20e-6);
}

TEST_F(Initialised, AStampAfterAnUnservedReloadCountsThePeriod) {
  timer::CPT48B stamp, after;
  std::uint32_t periods = 0;
  WithInterruptsOff([&] {
    // Wait for the period's end: its request stays pending while interrupts are off.
    machine.Out(0x20, 0x0A);
    // 0Ah makes the interrupt controller show its pending requests, of which bit 0 is the timer's.
    // No work is needed in the loop: each port read costs emulated time, so the period does run
    // out.
    while (!(machine.In(0x20) & 0x01)) {
    }
    // The tick handler cannot run here, so Pcpt still lacks the finished period. The stamp has to
    // notice the pending reload and add one itself.
    program.PTimer(stamp);
    periods = program.Pcpt;
  });
  EXPECT_EQ(stamp.msb, periods + 1);
  // 100 counts are about 84 us, so the stamp was taken just after the reload.
  EXPECT_LT(stamp.lsb, 100);
  // With interrupts back on, the handler has added the period to Pcpt. The high part must stay the
  // same: the period may not be counted twice.
  program.PTimer(after);  // the tick has been served now
  EXPECT_EQ(program.Pcpt, periods + 1);
  EXPECT_EQ(after.msb, stamp.msb);
  EXPECT_GT(after.lsb, stamp.lsb);
}

TEST_F(Initialised, TimerFinRightAfterTimerDebGivesTheStampCostOrNothing) {
  EXPECT_GT(program.TiOffsetTimer, 1e-6);
  EXPECT_LT(program.TiOffsetTimer, 50e-6);
  double raw = 0, corrected = 0;
  WithInterruptsOff([&] {
    program.TimerDeb();
    // An argument of 0 leaves the cost of the stamp in the result and 1 takes it off. Hence the
    // first result matches TiOffsetTimer and the second is zero, each to within one count.
    raw = program.TimerFin(0);
    program.TimerDeb();
    corrected = program.TimerFin(1);
  });
  EXPECT_NEAR(raw, program.TiOffsetTimer, kTick);
  EXPECT_NEAR(corrected, 0.0, kTick);
}

TEST_F(Initialised, StampsSpanSeveralPeriodsWithInterruptsOn) {
  const platform::Time start = machine.Now();
  program.TimerDeb();
  // 300 ms is about 5.5 periods, so the result depends on the ticks counted in between as well as
  // on the two counter readings.
  RunFor(machine, platform::Milliseconds(300));
  const double t = program.TimerFin(1);
  EXPECT_NEAR(t, platform::ToSeconds(machine.Now() - start), 30e-6);
}

// The fixture is already a Test, so it takes its parameter through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Pause : public Initialised, public ::testing::WithParamInterface<double> {};
TEST_P(Pause, LastsWhatWasAskedWithinAFewMicroseconds) {
  const double asked = GetParam();
  platform::Time start = 0, end = 0;
  WithInterruptsOff([&] {
    start = machine.Now();
    program.Pdelay(static_cast<float>(asked));
    end = machine.Now();
  });
  EXPECT_NEAR(platform::ToSeconds(end - start), asked, 3e-6);
}
// The delays cover both ways of waiting, the busy loop and the polled timer. All are shorter than
// one 54.9 ms period, so with interrupts off no more than one reload can go unserved.
INSTANTIATE_TEST_SUITE_P(Delays, Pause,
                         ::testing::Values(0.00002, 0.0001, 0.0005, 0.0009, 0.0011, 0.002, 0.02),
                         [](const auto& info) {
                           // The half rounds to the nearest microsecond; a product just under 1100
                           // would otherwise be cut to 1099.
                           const auto us = static_cast<long>(info.param * 1e6 + 0.5);
                           return marqelot_test::RowName(info.index, std::to_string(us) + " us");
                         });

TEST_F(Initialised, ShortPausesAreBusyLoopsAndLongerOnesPollTheTimer) {
  PortLog log;
  PortTrace pit{machine, 0x40, 0x43, machine.Pit(), log};
  auto latches = [&] { return std::count(log.entries.begin(), log.entries.end(), "out 43 00"); };
  WithInterruptsOff([&] { program.Pdelay(0.0005f); });
  EXPECT_EQ(latches(), 0);
  WithInterruptsOff([&] { program.Pdelay(0.0011f); });
  EXPECT_GT(latches(), 2);
}

TEST_F(Initialised, CalibrationFindsTheLoopRateOfTheEmptyCall) {
  // One pass is one empty call of 250 ns: four million passes a second.
  EXPECT_NEAR(program.PDelayFact, 4'000'000, 40'000);
  EXPECT_GT(program.PDelayOffset1, 0.0f);
  EXPECT_LT(program.PDelayOffset1, 10e-6f);
}

// ---- Processor identification ----

struct CpuCase {
  platform::CpuModel model;
  int code;
};
class CpuIdentification : public ::testing::TestWithParam<CpuCase> {};
TEST_P(CpuIdentification, NamesTheGeneration) {
  // The processor model is passed in when the machine is built, so the settings are filled in
  // first.
  platform::MachineSettings settings;
  settings.cpu = GetParam().model;
  Machine machine{settings};
  timer::TIMER program{machine};
  EXPECT_EQ(program.CpuId(), GetParam().code);
  // The identification must leave the library's count and the machine's interrupt flag balanced.
  EXPECT_EQ(program.CliCpt, 0);
  EXPECT_TRUE(machine.InterruptsEnabled());
}
INSTANTIATE_TEST_SUITE_P(Models, CpuIdentification,
                         ::testing::Values(CpuCase{platform::CpuModel::k8086, 0},
                                           CpuCase{platform::CpuModel::k80286, 2},
                                           CpuCase{platform::CpuModel::k80386, 3},
                                           CpuCase{platform::CpuModel::k80486, 4},
                                           CpuCase{platform::CpuModel::k80486WithCpuid, 4},
                                           CpuCase{platform::CpuModel::kPentium, 5},
                                           CpuCase{platform::CpuModel::kP6, 6}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return marqelot_test::RowName(info.index,
                                                         "generation " + std::to_string(c.code));
                         });

TEST(LitTimerPentium, GivesTheTimeStampCounterAsANumber) {
  platform::MachineSettings settings;
  settings.cpu = platform::CpuModel::kPentium;
  Machine machine{settings};
  timer::TIMER program{machine};
  machine.Work(platform::Seconds(2));
  const double first = program.LitTimerPentium();
  machine.Work(platform::Milliseconds(1));
  const double second = program.LitTimerPentium();
  const double hz = static_cast<double>(machine.Cpu().CoreFrequency());
  EXPECT_NEAR(first / hz, 2.0, 0.001);
  EXPECT_NEAR((second - first) / hz, 0.001, 0.00001);
}

// A memory manager that keeps programs from reprogramming counter 0: control words for it
// never reach the timer.
class CounterGuard : public platform::PortDevice {
 public:
  explicit CounterGuard(platform::PortDevice& pit) : pit_(pit) {}
  std::uint8_t ReadPort(std::uint16_t port) override { return pit_.ReadPort(port); }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    const bool counter0Control = port == 0x43 && (value & 0xC0) == 0 && (value & 0x30) != 0;
    if (port == 0x40 || counter0Control) return;
    pit_.WritePort(port, value);
  }

 private:
  platform::PortDevice& pit_;
};

TEST(TesteTimerPentium, InRealModeAnswers0WithoutTouchingTheTimer) {
  platform::MachineSettings settings;
  settings.cpu = platform::CpuModel::kPentium;
  Machine machine{settings};
  timer::TIMER program{machine};
  PortLog log;
  PortTrace pit{machine, 0x40, 0x43, machine.Pit(), log};
  EXPECT_EQ(program.TesteTimerPentium(), 0);
  EXPECT_TRUE(log.entries.empty());
}

TEST(TesteTimerPentium, InV86ModeTriesTheChangeAndPutsTheModeBack) {
  platform::MachineSettings settings;
  settings.cpu = platform::CpuModel::kPentium;
  settings.protectedMode = true;
  Machine machine{settings};
  timer::TIMER program{machine};
  EXPECT_EQ(program.TesteTimerPentium(), 0);
  machine.Out(0x43, 0xE2);
  EXPECT_EQ(machine.In(0x40) & 0x3F, 0x36) << "mode 3, binary, as the BIOS had it";
}

TEST(TesteTimerPentium, AnswersWhenTheEnvironmentKeepsTheTimer) {
  platform::MachineSettings settings;
  settings.cpu = platform::CpuModel::kPentium;
  settings.protectedMode = true;
  Machine machine{settings};
  timer::TIMER program{machine};
  CounterGuard guard(machine.Pit());
  machine.Ports().Map(0x40, 0x43, &guard);
  EXPECT_EQ(program.TesteTimerPentium(), 1);
}

// ---- Analysis of the counters ----

const char* const kBiosAnalysis =
    "Etat du compteur n°0\n"
    "********************\n"
    "Le compteur est en mode binaire\n"
    "Le compteur est programmé en mode 3\n"
    "Le dernier mode d'accés programmé est le poids faible puis fort\n"
    "\n"
    "Etat du compteur n°1\n"
    "********************\n"
    "Le compteur est en mode binaire\n"
    "Le compteur est programmé en mode 2\n"
    "Le dernier mode d'accés programmé est le poids faible seulement\n"
    "\n"
    "Etat du compteur n°2\n"
    "********************\n"
    "Le compteur est en mode binaire\n"
    "Le compteur est programmé en mode 3\n"
    "Le dernier mode d'accés programmé est le poids faible puis fort\n"
    "\n"
    "la valeur maximale lue dans le compteur n°1 est 18\n"
    "Il est possible de changer le mode de fonctionnement du compteur n°0\n";

TEST(TimerAnalyseMode, ReportsTheCountersAsTheBiosLeavesThem) {
  Machine machine;
  timer::TIMER program{machine};
  ConsoleCapture console(machine);
  PortLog log;
  PortTrace pit{machine, 0x40, 0x43, machine.Pit(), log};
  program.TimerAnalyseMode();
  EXPECT_EQ(console.Text(), kBiosAnalysis);

  Trace expected = {"out 43 EE", "in 40", "in 41", "in 42"};
  for (int i = 0; i < 10000; ++i) {
    expected.push_back("out 43 40");
    expected.push_back("in 41");
  }
  for (const char* access : {"out 43 E2", "in 40", "out 43 37", "out 40 00", "out 40 00",
                             "out 43 E2", "in 40", "out 43 36", "out 40 00", "out 40 00"})
    expected.push_back(access);
  EXPECT_EQ(log.entries, expected);
}

struct AnalysisCase {
  std::uint8_t control;  // programmed into counter 2 before the analysis
  const char* lines;     // what is said of counter 2
};
class CounterReport : public ::testing::TestWithParam<AnalysisCase> {};
TEST_P(CounterReport, FollowsTheStatusByte) {
  Machine machine;
  timer::TIMER program{machine};
  machine.Out(0x43, GetParam().control);
  machine.Out(0x42, 0x10);
  // Bits 5-4 both set mean low then high byte, so the count is complete only after a second write.
  // B1h needs it; 94h (low only) and ABh (high only) take a single byte.
  if ((GetParam().control & 0x30) == 0x30) machine.Out(0x42, 0x00);
  ConsoleCapture console(machine);
  program.TimerAnalyseMode();
  const std::string text = console.Text();
  const std::size_t at = text.find("Etat du compteur n°2\n");
  // Stops here if the heading is missing, because substr would throw on npos.
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(at, std::string(GetParam().lines).size()), GetParam().lines);
}
// The control words differ in every field the report names. B1h is 10 11 000 1: counter 2, low
// then high, mode 0, BCD. 94h is 10 01 010 0: low only, mode 2, binary. ABh is 10 10 101 1: high
// only, mode 5, BCD.
INSTANTIATE_TEST_SUITE_P(
    Counter2, CounterReport,
    ::testing::Values(
        AnalysisCase{0xB1,
                     "Etat du compteur n°2\n********************\n"
                     "Le compteur est en mode BCD\nLe compteur est programmé en mode 0\n"
                     "Le dernier mode d'accés programmé est le poids faible puis fort\n"},
        AnalysisCase{0x94,
                     "Etat du compteur n°2\n********************\n"
                     "Le compteur est en mode binaire\n"
                     "Le compteur est programmé en mode 2\n"
                     "Le dernier mode d'accés programmé est le poids faible seulement\n"},
        AnalysisCase{0xAB,
                     "Etat du compteur n°2\n********************\n"
                     "Le compteur est en mode BCD\nLe compteur est programmé en mode 5\n"
                     "Le dernier mode d'accés programmé est le poids fort seulement\n"}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, "control " + marqelot_test::Hex(c.control));
    });

TEST(TimerAnalyseModeGuarded, SaysWhenCounter0CannotChangeMode) {
  Machine machine;
  timer::TIMER program{machine};
  CounterGuard guard(machine.Pit());
  machine.Ports().Map(0x40, 0x43, &guard);
  ConsoleCapture console(machine);
  program.TimerAnalyseMode();
  const std::string text = console.Text();
  EXPECT_NE(text.find("\nIl n'est pas possible de changer le mode de fonctionnement du "
                      "compteur n°0\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace timer_test
