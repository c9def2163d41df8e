// What each platform call costs in emulated time: the one table that makes programs' timing
// measurements come out as on a PC of the early 1990s (a 486 on an ISA bus).
#pragma once

#include "platform/core/time.h"

namespace platform::cost {

// An IN or OUT to an ISA device: about one microsecond of bus cycles.
inline constexpr Time kPortAccess = Microseconds(1);
// A read or write of a word of adapter or BIOS-data memory by the program.
inline constexpr Time kMemoryAccess = 100 * kNanosecond;
// INT n and the matching IRET, before the service does any work.
inline constexpr Time kSoftwareInterrupt = Microseconds(2);
// A hardware interrupt: acknowledge cycles, the push of flags and return address, the IRET.
inline constexpr Time kHardwareInterrupt = Microseconds(2);
// CLI, STI, PUSHF/POPF and the like.
inline constexpr Time kFlagInstruction = 50 * kNanosecond;
// One BIOS video service (int 10h) call: cursor, character, scroll bookkeeping.
inline constexpr Time kBiosVideoService = Microseconds(10);
// A scroll moves many cells: charged per cell moved or blanked, on top of the service.
inline constexpr Time kBiosScrollPerCell = 20 * kNanosecond;
// Writing characters (int 10h 09h/0Ah) is charged per cell written, on top of the service.
inline constexpr Time kBiosWritePerCell = 20 * kNanosecond;
// The BIOS keyboard handler's own work at IRQ 1 (int 09h), beyond its EOI.
inline constexpr Time kBiosKeyboardInterruptWork = Microseconds(5);
// One BIOS keyboard (int 16h) or time-of-day (int 1Ah) service call.
inline constexpr Time kBiosKeyboardService = Microseconds(4);
inline constexpr Time kBiosTimeService = Microseconds(8);
// One mouse driver (int 33h) call; drawing or removing the text pointer included.
inline constexpr Time kMouseService = Microseconds(12);
// One DOS (int 21h) service call, and the transfer of file data per byte.
inline constexpr Time kDosService = Microseconds(25);
inline constexpr Time kDosTransferPerByte = 40 * kNanosecond;
// Loading and starting a program through DOS, before it runs.
inline constexpr Time kDosExec = Milliseconds(50);
// A call of a function that does nothing but return (the timer library's io_delay).
inline constexpr Time kEmptyCall = 250 * kNanosecond;
// One pass of a program's tight loop that polls a variable of its own (compare and jump).
inline constexpr Time kPollPass = 100 * kNanosecond;
// One floating-point operation of a program with its loads and stores (about 16 clocks of a
// 33 MHz 486's coprocessor).
inline constexpr Time kFloatOperation = 500 * kNanosecond;

// Processor identification: PUSHF/POPF of the flags cost kFlagInstruction; CPUID, RDTSC,
// RDMSR and SMSW take a few dozen clocks.
inline constexpr Time kCpuid = 300 * kNanosecond;
inline constexpr Time kReadTsc = 100 * kNanosecond;
inline constexpr Time kReadMsr = 300 * kNanosecond;
inline constexpr Time kSmsw = 50 * kNanosecond;
// The BIOS's own work in its timer (int 08h) and clock (int 70h) interrupt handlers, beyond
// the port accesses and the software interrupts they make.
inline constexpr Time kBiosTimerTickWork = Microseconds(6);
inline constexpr Time kBiosClockInterruptWork = Microseconds(4);

}  // namespace platform::cost
