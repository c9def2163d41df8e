// The BIOS's time services and the interrupt handlers behind them:
//   int 08h  IRQ 0: counts [6C] (18.2 a second), wraps at a BIOS day setting [70], runs the
//            floppy motor timeout [40], calls int 1Ch, then ends the interrupt (after 1Ch, so
//            IRQ 0 stays in service while a user tick hook runs);
//   int 1Ch  the user tick: an IRET, but a handler of its own that programs save and restore;
//   int 70h  IRQ 8: reads the clock's register C, counts down the event wait of [98]/[9C]/[A0]
//            and calls int 4Ah at the alarm, then ends the interrupt on both 8259s;
//   int 4Ah  the user alarm: an IRET of its own;
//   int 1Ah  00h-07h: tick count and midnight flag, the clock chip's time and date in BCD, the
//            alarm;
//   int 15h  83h (event wait) and 86h (wait); other functions go to the handler installed
//            before these.
// Every handler reaches the chips through the machine's In and Out, so each access costs
// what it costs a program.
#pragma once

#include <cstdint>

#include "platform/core/regs.h"
#include "platform/core/vectors.h"

namespace platform {

class Machine;
class Rtc146818;

// Ticks of the BIOS clock from midnight to the given time of day (about 18.2 a second).
std::uint32_t BiosTicksSinceMidnight(int hour, int minute, int second, int hundredths);
inline constexpr std::uint32_t kBiosTicksPerDay = 0x1800B0;

class BiosTime {
 public:
  // Starts the tick count from the time `rtc` was set to at switch-on.
  BiosTime(Machine& machine, const Rtc146818& rtc);
  BiosTime(const BiosTime&) = delete;
  BiosTime& operator=(const BiosTime&) = delete;

 private:
  void TimerInterrupt();
  void ClockInterrupt();
  void TimeOfDay(Regs& regs);
  void SystemServices(Regs& regs);

  void ReadTicks(Regs& regs);
  void ReadClockTime(Regs& regs);
  void SetClockTime(Regs& regs);
  void ReadClockDate(Regs& regs);
  void SetClockDate(Regs& regs);
  void SetAlarm(Regs& regs);
  void StartEventWait(Regs& regs);
  void Wait(Regs& regs);
  // Counts down the event wait by one 976 us periodic interrupt; ends it when it runs out.
  void CountDownWait();

  // The clock chip through ports 70h/71h, with NMI masked during the access.
  std::uint8_t ReadCmos(std::uint8_t index);
  void WriteCmos(std::uint8_t index, std::uint8_t value);
  void ReleaseCmos();
  // Waits for the clock chip's update to finish; false when the clock does not run.
  bool WaitForStableClock();
  void SetPeriodicInterrupt(bool on);
  void UnmaskClockIrq();

  Machine& machine_;
  Vector previousInt15_;
};

}  // namespace platform
