#include "platform/core/machine.h"

#include "platform/core/costs.h"

namespace platform {

namespace {
// Polls in a row that find no input before the machine treats the program as waiting.
constexpr int kEmptyPollsBeforeWait = 32;
// The most emulated time that one pass of a loop waiting for input spends between two polls:
// the viewer's loops (a keyboard and a mouse service call and a little of its own work) take
// up to ~35 us, a print job's line sent through DOS ~70-100 us.
constexpr Time kPollLoopPass = Microseconds(50);
// Platform calls between two calls of the frontend's pacing.
constexpr std::uint32_t kCallsPerPace = 256;
}  // namespace

void Machine::Spend(Time cost) {
  clock_.AdvanceTo(clock_.Now() + cost);
  if (++calls_since_pace_ >= kCallsPerPace) {
    calls_since_pace_ = 0;
    frontend_->Pace(*this);
  }
  DeliverInterrupts();
}

void Machine::DeliverInterrupts() {
  while (interrupt_flag_ && interrupt_controller_->HasInterrupt()) {
    const std::uint8_t number = interrupt_controller_->Acknowledge();
    interrupt_flag_ = false;
    clock_.AdvanceTo(clock_.Now() + cost::kHardwareInterrupt);
    Regs regs;
    vectors_.Get(number)(regs);
    interrupt_flag_ = true;  // IRET restores the flags pushed with IF set
  }
}

std::uint8_t Machine::In(std::uint16_t port) {
  empty_polls_ = 0;
  Spend(cost::kPortAccess);
  return ports_.Read(port);
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
  empty_polls_ = 0;
  Spend(cost::kPortAccess);
  ports_.Write(port, value);
  DeliverInterrupts();  // a write (an EOI, a mask) may open the way for a waiting request
}

void Machine::Int(std::uint8_t number, Regs& regs) {
  Spend(cost::kSoftwareInterrupt);
  const bool saved = interrupt_flag_;
  interrupt_flag_ = false;
  // Copy: the handler may replace its own vector while it runs.
  const Vector handler = vectors_.Get(number);
  handler(regs);
  interrupt_flag_ = saved;
  DeliverInterrupts();
}

void Machine::Cli() {
  Spend(cost::kFlagInstruction);
  interrupt_flag_ = false;
}

void Machine::Sti() {
  interrupt_flag_ = true;
  Spend(cost::kFlagInstruction);
}

void Machine::Idle() {
  empty_polls_ = 0;
  Wait(WaitReason::kHalt);
}

void Machine::Work(Time duration) {
  Spend(duration);
}

std::uint8_t Machine::PeekByte(std::uint16_t segment, std::uint16_t offset) {
  Spend(cost::kMemoryAccess);
  return memory_.Read8(segment, offset);
}

void Machine::PokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  Spend(cost::kMemoryAccess);
  memory_.Write8(segment, offset, value);
}

std::uint16_t Machine::PeekWord(std::uint16_t segment, std::uint16_t offset) {
  Spend(cost::kMemoryAccess);
  return memory_.Read16(segment, offset);
}

void Machine::PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  Spend(cost::kMemoryAccess);
  memory_.Write16(segment, offset, value);
}

void Machine::InputPolled(bool found) {
  if (found) {
    empty_polls_ = 0;
    return;
  }
  // More emulated time between two polls than a loop that only polls spends: the program is
  // working, and the run of empty polls starts again.
  const Time now = clock_.Now();
  if (now - last_empty_poll_ > kPollLoopPass) empty_polls_ = 0;
  last_empty_poll_ = now;
  if (++empty_polls_ >= kEmptyPollsBeforeWait) {
    empty_polls_ = 0;
    Wait(WaitReason::kInput);
  }
}

void Machine::Wait(WaitReason reason) {
  const Time now = clock_.Now();
  const Time deadline = clock_.NextEventTime(now + Seconds(1));
  const Time until = frontend_->Wait(*this, deadline, reason);
  clock_.AdvanceTo(until > now ? until : now);
  DeliverInterrupts();
}

}  // namespace platform
