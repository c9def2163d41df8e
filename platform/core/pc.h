// The PC as a program sees it, and all that the programs (the viewer, TIMER) may touch: the
// instructions that reach the hardware (IN, OUT, INT, CLI, STI, HLT), the program's own work,
// memory at fixed PC addresses, the processor's identification and DOS. Chips, the BIOS's
// internals, the clock and the frontends stay behind it; the Machine implements it.
//
// Every call costs emulated time and may let an interrupt in before it returns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/processor.h"
#include "platform/core/regs.h"
#include "platform/core/time.h"

namespace platform {

class Dos;
class HostState;

// A program's end: DOS's terminate service throws it, the program's entry (or DOS's exec,
// for a child) catches it and hands the exit code back.
struct ProgramExit {
  std::uint8_t code;
  std::uint8_t kind = 0;  // 0 normal, 1 Ctrl-C, 2 critical-error abort, 3 stay resident
};

// How a loop that read a port until it saw a state ended: the value of its last read, and how
// many reads it made.
struct PortPoll {
  std::uint8_t value = 0;
  std::int64_t reads = 0;
  friend bool operator==(const PortPoll&, const PortPoll&) = default;
};

class Pc {
 public:
  // IN: the byte that the device decoding `port` answers (FFh when none does).
  virtual std::uint8_t In(std::uint16_t port) = 0;
  // The loop `do value = In(port); while ((value & mask) != state);` as one call, the same read
  // for read: each read charged as an IN, interrupts let in and pacing run after the reads
  // where the loop's would, the clock left where the loop leaves it. A program's wait for a
  // status bit (a retrace) says it this way so that the machine need not make every read.
  virtual PortPoll InUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t state) = 0;
  // OUT: `value` to the device decoding `port` (lost when none does).
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  // INT n: calls the handler that vector n holds, with IF cleared as the INT instruction does
  // and restored afterwards as IRET does.
  virtual void Int(std::uint8_t number, Regs& regs) = 0;
  // CLI, STI and the interrupt flag they set.
  virtual void Cli() = 0;
  virtual void Sti() = 0;
  virtual bool InterruptsEnabled() const = 0;
  // HLT: time jumps to the next scheduled event (or to input, on an interactive frontend).
  virtual void Idle() = 0;
  // The program runs `duration` worth of its own instructions.
  virtual void Work(Time duration) = 0;
  // The polls that follow wait for input alone: until one of them finds a key or a mouse
  // event, no timer tick leads the program to anything that can be seen (no button held, no
  // repeat, no pause counted in ticks). A frontend may then sleep past the ticks and run them
  // when it wakes, so that every emulated figure is what waking at each one would have given.
  // It costs no emulated time: it is no instruction, only a word to the host about the wait.
  virtual void RestUntilInput() = 0;
  // The character typed on the host that the PC cannot take (UntypableCharacter), as a code
  // point, taken once; none when there is none. The keyboard's buffer holds no trace of it, as
  // on a PC; it waits here in its place among the keys: it comes once the keys typed before
  // it have been read, and goes, untaken, when a key is read from the buffer, a mouse button
  // is pressed or released, DOS empties the keyboard, or a newer one comes after a keyboard
  // poll that did not take it. So a key reader that asks after each keyboard poll, before it
  // reads the key the poll found, meets every one in its place. Its coming ends a wait for
  // input as a key's does; finding it ends a rest. It costs a BIOS keyboard service.
  virtual std::optional<char32_t> TakeUntypableCharacter() = 0;
  // Memory at fixed PC addresses (text memory, BIOS data, vector table).
  virtual std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) = 0;
  virtual void PokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) = 0;
  virtual std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) = 0;
  virtual void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) = 0;
  // A block store (REP MOVSW into memory): `words` to the consecutive words from
  // segment:offset, the offset wrapping round within the segment. It costs, and lets
  // interrupts in, exactly as one PokeWord a word would.
  virtual void PokeWords(std::uint16_t segment, std::uint16_t offset,
                         std::span<const std::uint16_t> words) = 0;
  // The processor's identification instructions (FLAGS, CPUID, RDTSC, MSRs, SMSW).
  virtual platform::Processor& Processor() = 0;
  // DOS's services as direct calls (the int 21h functions the programs use).
  virtual platform::Dos& Dos() = 0;
  // The few bytes the host keeps for the program between its runs (a reader's place).
  virtual platform::HostState& HostState() = 0;
  // The few bytes the host keeps for the user between runs, whatever the book (what the
  // reader looked for).
  virtual platform::HostState& UserState() = 0;

 protected:
  ~Pc() = default;
};

}  // namespace platform
