// The PC model: one virtual clock, the CPU's interrupt flag, the vector table, memory, the
// port bus and the devices on it, the BIOS and DOS, and what DOS reaches of the host. Programs see
// it as a Pc (pc.h) and talk to nothing else; the BIOS, DOS, the frontends and the tests use the
// rest of it. Its devices are built and wired in one place, pc/machine_wiring.cpp; this layer knows
// them only by name.
//
// Interrupts are delivered only at platform calls, which are the programs' instruction
// boundaries: after every call has charged its cost, a request the 8259 pair grants while IF
// is set runs its handler, which may itself be interrupted by higher levels once it sets IF.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/host_state.h"
#include "platform/core/instruction_boundary.h"
#include "platform/core/interrupt_controller.h"
#include "platform/core/memory.h"
#include "platform/core/pc.h"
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
class MachineHost;

class Machine final : public Pc, public InstructionBoundary {
 public:
  // Builds the whole PC: defined with the wiring of its devices, BIOS and DOS (pc/).
  explicit Machine(MachineSettings settings = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Brings the machine back to the state its constructor leaves: the clock at zero, memory,
  // ports and vectors as at switch-on, every device, the BIOS and DOS built anew, IF set. The
  // settings and the frontend stay, and so do the large buffers, which is what makes a reset
  // cheaper than a new machine for a harness that runs many short programs. Anything that
  // held on to the old devices (a program's modules) must be built again.
  void Reset();

  // ---- What a program may do. Each call costs emulated time and may let interrupts in. ----

  // (The contracts are Pc's.)
  //
  // A run of reads of one port with no other call in between, all giving the same value, is a
  // polling loop. When the port's value depends on the clock alone, the machine answers the
  // next read at the time of the first poll that would see a change or reach the next
  // scheduled event: the reads skipped would have seen the same value, and the clock moves by
  // as many read costs as they would have taken, so time and results are those of the loop
  // read by read. Pacing still runs every kCallsPerPace calls, skipped reads counted. (A loop
  // that counted its passes would count fewer; it is the one thing that can tell.)
  std::uint8_t In(std::uint16_t port) override;
  // The reads that the port's device foresees cannot give the state are charged and not made,
  // as long as they run no event, reach no pacing point and meet no waiting interrupt; the
  // others are made as In makes them.
  PortPoll InUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t state) override;
  void Out(std::uint16_t port, std::uint8_t value) override;
  void Int(std::uint8_t number, Regs& regs) override;
  void Cli() override;
  void Sti() override;
  bool InterruptsEnabled() const override { return call_.interruptFlag; }
  void Idle() override;
  void Work(Time duration) override;
  // The waits of the polls that follow are kRest until a poll finds input, the program's
  // pacing changes or the machine is reset.
  void RestUntilInput() override { resting_ = true; }
  bool Resting() const { return resting_; }
  std::optional<char32_t> TakeUntypableCharacter() override;
  std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) override;
  void PokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override;
  std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) override;
  void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) override;
  // The words that reach no event, no pacing point and no waiting interrupt are stored in one
  // go, the clock and the call counts moved as by one PokeWord each; the word that does
  // reach one is stored by PokeWord itself.
  void PokeWords(std::uint16_t segment, std::uint16_t offset,
                 std::span<const std::uint16_t> words) override;

  platform::Processor& Processor() override;
  platform::Dos& Dos() override { return *dos_; }
  platform::HostState& HostState() override { return hostState_; }
  platform::HostState& UserState() override { return userState_; }
  // Writes the host states saved since their last write (the book's and the user's): at the
  // frontend's quiet moments, and before a host program or print job starts (it may run
  // long, and take the terminal).
  void WritePendingHostState() {
    hostState_.WritePending();
    userState_.WritePending();
  }
  // True while WritePendingHostState has something to do.
  bool HostStateWorkDue() const { return hostState_.WorkDue() || userState_.WorkDue(); }

  // ---- What devices, the BIOS, DOS and frontends use. ----

  const MachineSettings& Settings() const { return settings_; }
  platform::Clock& Clock() { return call_.clock; }
  Time Now() const { return call_.clock.Now(); }
  platform::Memory& Memory() { return memory_; }
  PortBus& Ports() { return ports_; }
  PicPair& Pic() { return *pic_; }
  VectorTable& Vectors() { return vectors_; }
  void SetInterruptFlag(bool on) override { call_.interruptFlag = on; }

  Pit8254& Pit() { return *pit_; }
  Rtc146818& Rtc() { return *rtc_; }
  platform::Vga& Vga() { return *vga_; }
  SystemControlPort& SystemControl() { return *systemControl_; }
  KeyboardController& Keyboard() { return *keyboard_; }
  platform::Bios& Bios() { return *bios_; }
  platform::BiosTime& BiosTime() { return *biosTime_; }
  MouseDriver& Mouse() { return *mouse_; }
  platform::Cpu& Cpu() { return *cpu_; }

  // Lets `cost` of emulated time pass, then delivers any interrupt that is due. Every platform
  // call comes through here, so the common case (no event due, no pacing, no request) is kept
  // to a few compares inline.
  void Spend(Time cost) override {
    CallState& call = call_;
    ++call.calls;
    call.clock.AdvanceTo(call.clock.Now() + cost);
    if (++call.sincePace >= kCallsPerPace) Pace();
    if (InterruptDue(call)) RunGrantedInterrupts();
  }
  // Delivers granted interrupt requests while IF is set.
  void DeliverInterrupts() {
    if (InterruptDue(call_)) RunGrantedInterrupts();
  }

  // Keyboard and mouse services report each poll here. A run of polls that find nothing, close
  // together, is a program waiting for input: the machine then waits as at HLT, letting the
  // frontend sleep (terminal) or hand over to the test (headless). Polls with real work between
  // them (a print job that checks for a key after each line it sends) are not a wait.
  void InputPolled(bool found);
  // The program did work that a loop waiting for input does not do (it wrote to a file or a
  // device through DOS): the run of empty polls starts again. Emulated time alone cannot tell
  // a line sent to a file (the DOS service and a key test, ~31 us) from a pass of the viewer's
  // own key loop (up to ~35 us).
  void ProgramWorked() { emptyPolls_ = 0; }
  // Polls in a row, close together, that find no input before the machine treats the program
  // as waiting. A platform wait that wants the machine to wait once (a print job waiting for
  // its destination) makes exactly this many.
  static constexpr int kEmptyPollsBeforeWait = 32;

  // A character typed that the PC cannot take, handed over by the frontend's key queue once
  // the keys before it are read. ForgetUntypable drops it (a key typed after it was read, a
  // mouse button, the keyboard emptied). A newer one waits while the one held has not met a
  // keyboard poll (UntypablePolled, from the BIOS), so that a program that asks after each
  // poll gets every one; it takes the place of one the program polled past without taking.
  void HoldUntypable(char32_t codePoint) {
    untypable_ = codePoint;
    untypablePolled_ = false;
  }
  void ForgetUntypable() { untypable_.reset(); }
  void UntypablePolled() { untypablePolled_ = untypable_.has_value(); }
  bool UntypableAwaitsAPoll() const { return untypable_ && !untypablePolled_; }

  // The pacing of the program that runs now (DOS's exec changes it for a child's run).
  platform::Pacing Pacing() const { return pacing_; }
  void SetPacing(platform::Pacing pacing) {
    pacing_ = pacing;
    resting_ = false;  // a program that starts or ends has not said it rests
  }

  void SetFrontend(platform::Frontend* frontend) {
    frontend_ = frontend ? frontend : &nullFrontend_;
  }
  platform::Frontend& Frontend() { return *frontend_; }

 private:
  // Platform calls between two calls of the frontend's pacing.
  static constexpr std::uint32_t kCallsPerPace = 256;

  void Pace();
  void RunGrantedInterrupts();
  void Wait(WaitReason reason);
  // Builds the devices, the BIOS and DOS on the clock, ports and memory, in wiring order;
  // Unwire destroys them in the reverse order.
  void Wire();
  void Unwire();

  // How many calls of `cost` each can follow from now, all ending before `until`, without
  // running an event, reaching the next pacing or meeting an interrupt that is waiting to be
  // served; and letting that many pass, as they would (the clock and the count towards the
  // next pacing move, nothing else).
  std::int64_t QuietCalls(Time cost, Time until) const;
  void PassQuietCalls(std::int64_t calls, Time cost);
  // The reads of `port` that the polling loop in progress may skip; 0 when none is running.
  std::int64_t UnchangedPolls(std::uint16_t port) const;
  void NoteRead(std::uint16_t port, std::uint8_t value, bool followsLastRead);
  // One read of `port` as In makes it (charged, interrupts let in, the run of reads noted).
  std::uint8_t MakeRead(std::uint16_t port);

  // The run of identical reads that ended with the last In.
  struct PollRun {
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    int reads = 0;            // reads of `port` in a row that gave `value`
    Time at = -1;             // when the last one returned
    std::uint64_t calls = 0;  // call_.calls at that moment
  };

  MachineSettings settings_;
  platform::HostState hostState_;
  platform::HostState userState_;
  static constexpr bool kNoIntr = false;
  // What every platform call reads and writes, in one plain member: a fuzzing build checks
  // the dynamic type (UBSan's vptr check) at each access to a member of this polymorphic
  // class, so the path of a call reaches its fields through one access, not one a field.
  struct CallState {
    platform::Clock clock;
    bool interruptFlag = true;
    std::uint32_t sincePace = 0;
    std::uint64_t calls = 0;  // platform calls that let time pass: Spend and Wait
    // The interrupt controller's INTR output, low while no controller is wired.
    const bool* intr = &kNoIntr;
  };
  CallState call_;
  // A request granted and IF set: the interrupt is taken after the call.
  static bool InterruptDue(const CallState& call) { return call.interruptFlag && *call.intr; }
  platform::Memory memory_;
  PortBus ports_;
  VectorTable vectors_;
  platform::Pacing pacing_;
  int emptyPolls_ = 0;
  Time lastEmptyPoll_ = 0;
  bool resting_ = false;               // RestUntilInput, until a poll finds input
  std::optional<char32_t> untypable_;  // HoldUntypable, until taken or forgotten
  bool untypablePolled_ = false;       // a keyboard poll has come since it was held
  PollRun poll_;
  NullFrontend nullFrontend_;
  platform::Frontend* frontend_ = &nullFrontend_;

  // Devices, each one class in its own file, built in pc/machine_wiring.cpp. Construction order
  // is wiring order.
  std::unique_ptr<PicPair> pic_;
  InterruptController* interruptController_ = nullptr;  // the 8259 pair, seen as the CPU sees it
  std::unique_ptr<platform::Cpu> cpu_;
  std::unique_ptr<Pit8254> pit_;
  std::unique_ptr<Rtc146818> rtc_;
  std::unique_ptr<platform::Vga> vga_;
  std::unique_ptr<SystemControlPort> systemControl_;
  std::unique_ptr<KeyboardController> keyboard_;
  std::unique_ptr<MouseDriver> mouse_;
  std::unique_ptr<platform::Bios> bios_;
  std::unique_ptr<platform::BiosTime> biosTime_;
  std::unique_ptr<MachineHost> host_;  // the host's programs and port connections, for DOS
  std::unique_ptr<platform::Dos> dos_;
};

}  // namespace platform
