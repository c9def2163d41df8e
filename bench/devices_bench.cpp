// Host time the timing hardware costs: how long the machine takes to run loops that lean on
// the PIT, the VGA status register and the clock chip, per emulated second or per access.
#include <benchmark/benchmark.h>

#include "platform/core/machine.h"

namespace platform {
namespace {

MachineSettings Settings() {
  MachineSettings s;
  s.cpu = CpuModel::kPentium;
  s.startTime = DateTime{};
  return s;
}

// A machine halted in a loop: only the BIOS timer tick and the clock chip's updates run.
void BM_IdleSecond(benchmark::State& state) {
  Machine m(Settings());
  for (auto _ : state) {
    const Time end = m.Now() + Seconds(1);
    while (m.Now() < end) m.Idle();
  }
  state.SetLabel("per emulated second");
}
BENCHMARK(BM_IdleSecond);

// The retrace wait of a program: about a million status reads per emulated second.
void BM_RetracePollingSecond(benchmark::State& state) {
  Machine m(Settings());
  for (auto _ : state) {
    const Time end = m.Now() + Seconds(1);
    while (m.Now() < end) benchmark::DoNotOptimize(m.In(0x3DA));
  }
  state.SetLabel("per emulated second");
}
BENCHMARK(BM_RetracePollingSecond);

// A whole-screen copy that moves each of the 2,000 words inside a horizontal retrace, as the
// viewer saves and restores the screen around its boxes: per cell, wait for the end of the
// current retrace, then with interrupts off for the start of the next one.
void BM_RetraceScreenCopyReadByRead(benchmark::State& state) {
  Machine m(Settings());
  for (auto _ : state) {
    for (std::uint16_t cell = 0; cell < 2000; ++cell) {
      while (m.In(0x3DA) & 0x01) {
      }
      m.Cli();
      while (!(m.In(0x3DA) & 0x01)) {
      }
      m.PokeWord(0xB800, static_cast<std::uint16_t>(cell * 2), 0x0741);
      m.Sti();
    }
  }
  state.SetLabel("per copy");
}
BENCHMARK(BM_RetraceScreenCopyReadByRead)->Unit(benchmark::kMicrosecond);

// The same copy with each wait said as one call (Pc::InUntil), as the viewer's copies are.
void BM_RetraceScreenCopyInUntil(benchmark::State& state) {
  Machine m(Settings());
  for (auto _ : state) {
    for (std::uint16_t cell = 0; cell < 2000; ++cell) {
      m.InUntil(0x3DA, 0x01, 0x00);
      m.Cli();
      m.InUntil(0x3DA, 0x01, 0x01);
      m.PokeWord(0xB800, static_cast<std::uint16_t>(cell * 2), 0x0741);
      m.Sti();
    }
  }
  state.SetLabel("per copy");
}
BENCHMARK(BM_RetraceScreenCopyInUntil)->Unit(benchmark::kMicrosecond);

// One latched read of counter 0, as a timing library takes a time stamp.
void BM_LatchAndReadCounter0(benchmark::State& state) {
  Machine m(Settings());
  m.Cli();
  for (auto _ : state) {
    m.Out(0x43, 0x00);
    benchmark::DoNotOptimize(m.In(0x40));
    benchmark::DoNotOptimize(m.In(0x40));
  }
}
BENCHMARK(BM_LatchAndReadCounter0);

// The clock chip interrupting at 8192 Hz with a handler that reads register C.
void BM_PeriodicInterruptSecond(benchmark::State& state) {
  Machine m(Settings());
  m.Vectors().Set(0x70, Vector("bench.irq8", [&m](Regs&) {
                    m.Out(0x70, 0x0C);
                    m.In(0x71);
                    m.Out(0xA0, 0x20);
                    m.Out(0x20, 0x20);
                  }));
  m.Out(0x70, 0x0A);
  m.Out(0x71, 0x23);
  m.Out(0x70, 0x0B);
  m.Out(0x71, 0x42);
  for (auto _ : state) {
    const Time end = m.Now() + Seconds(1);
    while (m.Now() < end) m.Idle();
  }
  state.SetLabel("per emulated second");
}
BENCHMARK(BM_PeriodicInterruptSecond);

}  // namespace
}  // namespace platform
