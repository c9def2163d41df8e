// TIMER: the PC timing demonstration. A library of timing routines built on the interval
// timer's counter 0 (48-bit time stamps, calibrated pauses, the counters' analysis, processor
// identification), the real-time clock routines, the demonstration's interrupt handlers and
// the program itself. Everything reaches the hardware through the emulated PC only.
#pragma once

#include <cstdint>

#include "platform/core/regs.h"
#include "platform/core/vectors.h"

namespace platform {
class Pc;
}

namespace timer {

// A 48-bit time stamp: `lsb` ticks elapsed in the current timer period (counting up), `msb`
// whole periods of 65536 ticks.
struct CPT48B {
  std::uint16_t lsb = 0;
  std::uint32_t msb = 0;
};

// The alarm's seconds register for an alarm 20 seconds after the BCD seconds `seconds`:
// BCD seconds + 20 modulo 60, computed on the BCD byte as the program does.
std::uint8_t AlarmSecondsIn20(std::uint8_t seconds);

// The frame interrupt's figures from `sixteenFrames`, the measured time of 16 frames in
// seconds: counter 0's one-shot count (a frame's ticks less the 119 the handler takes to re-arm
// it) and the BIOS clock's share per frame in 1/256 ticks; both truncated, as the program does.
struct VblCalibration {
  std::uint16_t dureeVbl = 0;
  std::int32_t incVbl = 0;
};
VblCalibration CalibrateVbl(double sixteenFrames);

// The module's routines and its data. The program's globals are the members below; one object
// is one run of the program on one machine.
class TIMER {
 public:
  explicit TIMER(platform::Pc& machine);

  // ---- Timer library ----
  void io_delay();
  std::uint16_t LitTimer0();
  void TickPerso(platform::Regs& regs);
  void PTimer(CPT48B& cpt);
  void TimerDeb();
  double TimerFin(char mode);
  void Pdelay(float delai);
  void TimerInit();
  void TimerRestore();
  void TimerAnalyseMode();
  std::uint8_t CpuId();
  double LitTimerPentium();
  std::uint8_t TesteTimerPentium();

  // ---- Real-time clock and the demonstration ----
  std::uint8_t LitRTC(std::uint8_t registre);
  void EcritRTC(std::uint8_t registre, std::uint8_t val);
  int remise_a_l_heure();
  void fct_vbl();
  void ItVbl(platform::Regs& regs);
  void ItUserTick(platform::Regs& regs);
  void ItRTC(platform::Regs& regs);
  void ItUF();
  void ItAF();
  void ItPF();
  int main();

  // ---- The program's globals ----
  int CliCpt = 0;
  std::uint32_t Pcpt = 0;
  CPT48B TiDeb, TiFin;
  float TiOffsetTimer = 0;
  std::int32_t PDelayFact = 0;
  float PDelayOffset1 = 0;
  float PDelayOffset2 = 0;
  platform::Vector OldTick;

  platform::Vector OldRTC;
  platform::Vector OldUserTick;
  std::uint16_t CptSound = 0;
  std::uint16_t DemoFlag = 0;
  std::uint16_t DureeDemo = 0;
  std::uint16_t CoulFond = 0;
  std::uint16_t DureeVbl = 0;
  std::int32_t AccVBL = 0;
  std::int32_t IncVBL = 0;
  std::uint16_t pos = 1;

 private:
  // Interrupt-disabled sections that nest through CliCpt.
  void EnterCritical();
  void LeaveCritical();
  template <typename Body>
  void Critical(Body body) {
    EnterCritical();
    body();
    LeaveCritical();
  }

  // Elapsed seconds from stamp a to stamp b.
  double Elapsed(const CPT48B& a, const CPT48B& b);
  // The program's own floating-point work, which costs time like any of its instructions.
  void FloatWork(int operations);
  // The busy loop of Pdelay: `n` passes of io_delay, counted as the original 16-bit loop.
  void BusyLoop(std::int32_t n);
  // Counter 0's mode-change probe shared by TimerAnalyseMode and TesteTimerPentium: status
  // before, then status after asking for BCD counting in the same mode.
  std::uint8_t ReadStatusCounter0();
  void ProgramCounter0(std::uint8_t control);

  // Waits on the video status register.
  void WaitStatusBit(std::uint8_t bit, bool set);
  void WaitVerticalRetrace();
  void WaitLine();

  // The steps of main: the measurements printed before the first pause, the processor's
  // report, the demonstration's announcement, and the demonstration set up, run and undone.
  void MeasureTimerInterrupt();
  void MeasureFrameRate();
  void MeasureLineRate();
  void MeasurePause();
  void MeasurePrintf();
  void ReportProcessor();
  void AnnounceDemo();
  void StartDemo();
  void RunDemo();
  void EndDemo();

  // The C run time: formatted console output ("\n" becomes CR LF), a key without echo, the
  // text cursor's shape, the interrupt vectors through DOS.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int Getch();
  void SetCursorShape(std::uint16_t shape);
  platform::Vector Getvect(std::uint8_t number);
  void Setvect(std::uint8_t number, platform::Vector vector);

  // One BIOS time service call with the tick check of remise_a_l_heure: false when the tick
  // count moved away from `t0`.
  bool ClockService(std::uint8_t function, std::uint32_t t0, platform::Regs& regs);
  std::uint32_t BiosTicks();

  platform::Pc& machine_;
};

}  // namespace timer

// The program's entry as DOS starts it ("TIMER.EXE"): runs it and ends it through DOS with
// the exit code main returns.
void TimerMain(platform::Pc& machine);
