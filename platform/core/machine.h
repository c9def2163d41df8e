// The PC model: one virtual clock, the CPU's interrupt flag, the vector table, memory, the
// port bus and the devices on it, the BIOS and DOS. Programs talk to nothing else.
//
// Interrupts are delivered only at platform calls, which are the programs' instruction
// boundaries: after every call has charged its cost, a request the 8259 pair grants while IF
// is set runs its handler, which may itself be interrupted by higher levels once it sets IF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/interrupt_controller.h"
#include "platform/core/memory.h"
#include "platform/core/port_bus.h"
#include "platform/core/regs.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/core/vectors.h"

namespace platform {

class Cpu;
class PicPair;
class Pit8254;
class Rtc146818;
class Vga;
class SystemControlPort;
class KeyboardController;
class Bios;
class BiosTime;
class MouseDriver;
class Dos;

// A program's end: DOS's terminate service throws it, the program's entry (or DOS's exec,
// for a child) catches it and hands the exit code back.
struct ProgramExit {
  std::uint8_t code;
  std::uint8_t kind = 0;  // 0 normal, 1 Ctrl-C, 2 critical-error abort, 3 stay resident
};

class Machine {
 public:
  // Builds the whole PC: defined with the wiring of its devices, BIOS and DOS (pc/).
  explicit Machine(MachineSettings settings = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- What a program may do. Each call costs emulated time and may let interrupts in. ----

  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);
  // INT n: calls the handler that vector n holds, with IF cleared as the INT instruction does
  // and restored afterwards as IRET does.
  void Int(std::uint8_t number, Regs& regs);
  void Cli();
  void Sti();
  bool InterruptsEnabled() const { return interrupt_flag_; }
  // HLT: time jumps to the next scheduled event (or to input, on an interactive frontend).
  void Idle();
  // The program runs `duration` worth of its own instructions.
  void Work(Time duration);
  // Direct memory access to fixed PC addresses (text memory, BIOS data, vector table).
  std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);
  void PokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset);
  void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

  Cpu& cpu() { return *cpu_; }
  Dos& dos() { return *dos_; }

  // ---- What devices, the BIOS, DOS and frontends use. ----

  const MachineSettings& settings() const { return settings_; }
  Clock& clock() { return clock_; }
  Time Now() const { return clock_.Now(); }
  Memory& memory() { return memory_; }
  PortBus& ports() { return ports_; }
  PicPair& pic() { return *pic_; }
  VectorTable& vectors() { return vectors_; }
  void SetInterruptFlag(bool on) { interrupt_flag_ = on; }

  Pit8254& pit() { return *pit_; }
  Rtc146818& rtc() { return *rtc_; }
  Vga& vga() { return *vga_; }
  SystemControlPort& system_control() { return *system_control_; }
  KeyboardController& keyboard() { return *keyboard_; }
  Bios& bios() { return *bios_; }
  BiosTime& bios_time() { return *bios_time_; }
  MouseDriver& mouse() { return *mouse_; }

  // Lets `cost` of emulated time pass, then delivers any interrupt that is due.
  void Spend(Time cost);
  // Delivers granted interrupt requests while IF is set.
  void DeliverInterrupts();

  // Keyboard and mouse services report each poll here. A run of polls that find nothing is a
  // program waiting for input: the machine then waits as at HLT, letting the frontend sleep
  // (terminal) or hand over to the test (headless).
  void InputPolled(bool found);

  void SetFrontend(Frontend* frontend) { frontend_ = frontend ? frontend : &null_frontend_; }
  Frontend& frontend() { return *frontend_; }

 private:
  void Wait(WaitReason reason);

  MachineSettings settings_;
  Clock clock_;
  Memory memory_;
  PortBus ports_;
  VectorTable vectors_;
  bool interrupt_flag_ = true;
  int empty_polls_ = 0;
  std::uint32_t calls_since_pace_ = 0;
  NullFrontend null_frontend_;
  Frontend* frontend_ = &null_frontend_;

  // Devices, each one class in its own file. Construction order is wiring order.
  std::unique_ptr<PicPair> pic_;
  InterruptController* interrupt_controller_ = nullptr;  // the 8259 pair, seen as the CPU sees it
  std::unique_ptr<Cpu> cpu_;
  std::unique_ptr<Pit8254> pit_;
  std::unique_ptr<Rtc146818> rtc_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<SystemControlPort> system_control_;
  std::unique_ptr<KeyboardController> keyboard_;
  std::unique_ptr<MouseDriver> mouse_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<BiosTime> bios_time_;
  std::unique_ptr<Dos> dos_;
};

}  // namespace platform
