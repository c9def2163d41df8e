#include "platform/core/machine.h"

#include <algorithm>

#include "platform/core/costs.h"

namespace platform {

namespace {
// The most emulated time that one pass of a loop waiting for input spends between two polls:
// the viewer's loops (a keyboard and a mouse service call and a little of its own work) take
// up to ~35 us. A print job's line sent through DOS takes ~31 us when its progress bar does not
// move, ~96 us when it does: its write, not its time, tells it from a wait (ProgramWorked).
constexpr Time kPollLoopPass = Microseconds(50);
// Identical reads in a row of one port before the next read is taken as a poll of a loop.
constexpr int kReadsBeforeSkip = 2;
}  // namespace

[[gnu::hot]] void Machine::Pace() {
  call_.sincePace = 0;
  frontend_->Pace(*this);
}

[[gnu::hot]] void Machine::RunGrantedInterrupts() {
  while (InterruptDue(call_)) {
    const std::uint8_t number = interruptController_->Acknowledge();
    call_.interruptFlag = false;
    call_.clock.AdvanceTo(call_.clock.Now() + cost::kHardwareInterrupt);
    Regs regs;
    vectors_.Call(number, regs);
    call_.interruptFlag = true;  // IRET restores the flags pushed with IF set
  }
}

std::uint8_t Machine::In(std::uint16_t port) {
  emptyPolls_ = 0;
  const bool followsLastRead =
      poll_.port == port && poll_.at == call_.clock.Now() && poll_.calls == call_.calls;
  if (followsLastRead && settings_.skipUnchangedPolls) {
    // The skipped reads change nothing but the clock and the count towards the next pacing.
    PassQuietCalls(UnchangedPolls(port), cost::kPortAccess);
  }
  Spend(cost::kPortAccess);
  const std::uint8_t value = ports_.Read(port);
  NoteRead(port, value, followsLastRead);
  return value;
}

[[gnu::hot]] std::uint8_t Machine::MakeRead(std::uint16_t port) {
  const bool followsLastRead =
      poll_.port == port && poll_.at == call_.clock.Now() && poll_.calls == call_.calls;
  Spend(cost::kPortAccess);
  const std::uint8_t value = ports_.Read(port);
  NoteRead(port, value, followsLastRead);
  return value;
}

[[gnu::hot]] PortPoll Machine::InUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t state) {
  emptyPolls_ = 0;
  const bool skip = settings_.skipUnchangedPolls;
  PortPoll poll;
  for (;;) {
    if (skip) {
      // The next read is at now + cost; the search goes no further than the next event or
      // the pacing point, where the reads are made again.
      const Time now = call_.clock.Now();
      const Time limit = std::min(call_.clock.NextEventTime(kNever),
                                  now + (kCallsPerPace - call_.sincePace) * cost::kPortAccess);
      const Time first = ports_.FirstReadGiving(port, now + cost::kPortAccess, limit, mask, state);
      const std::int64_t skipped = QuietCalls(cost::kPortAccess, first);
      PassQuietCalls(skipped, cost::kPortAccess);
      poll.reads += skipped;
    }
    poll.value = MakeRead(port);
    ++poll.reads;
    if ((poll.value & mask) == state) return poll;
    if (skip) {
      // A port that cannot say when it gives the state may say how long its value holds.
      const std::int64_t unchanged =
          QuietCalls(cost::kPortAccess, ports_.ReadStableUntil(port, call_.clock.Now()));
      PassQuietCalls(unchanged, cost::kPortAccess);
      poll.reads += unchanged;
    }
  }
}

std::int64_t Machine::UnchangedPolls(std::uint16_t port) const {
  if (poll_.reads < kReadsBeforeSkip) return 0;
  // A poll sees the value of the last read if it ends before the port's next change (and
  // before the next event, which may change it); the pacing stays with the read that would
  // have made it.
  return QuietCalls(cost::kPortAccess, ports_.ReadStableUntil(port, call_.clock.Now()));
}

std::int64_t Machine::QuietCalls(Time cost, Time until) const {
  if (InterruptDue(call_)) return 0;
  // Call k ends at now + k * cost; it runs the next event when that reaches the event's time.
  const Time now = call_.clock.Now();
  const Time limit = std::min(until, call_.clock.NextEventTime(kNever));
  const std::int64_t beforeLimit = limit <= now ? 0 : (limit - now - 1) / cost;
  // The call that brings the count since the last pacing to kCallsPerPace is the one that paces.
  const std::int64_t beforePace = kCallsPerPace - 1 - call_.sincePace;
  return std::max<std::int64_t>(0, std::min(beforeLimit, beforePace));
}

void Machine::PassQuietCalls(std::int64_t calls, Time cost) {
  if (calls <= 0) return;
  call_.clock.AdvanceTo(call_.clock.Now() + calls * cost);
  call_.sincePace += static_cast<std::uint32_t>(calls);
}

void Machine::NoteRead(std::uint16_t port, std::uint8_t value, bool followsLastRead) {
  const bool same = followsLastRead && poll_.value == value;
  poll_ = PollRun{port, value, same ? poll_.reads + 1 : 1, call_.clock.Now(), call_.calls};
}

[[gnu::hot]] void Machine::Out(std::uint16_t port, std::uint8_t value) {
  emptyPolls_ = 0;
  Spend(cost::kPortAccess);
  ports_.Write(port, value);
  DeliverInterrupts();  // a write (an EOI, a mask) may open the way for a waiting request
}

[[gnu::hot]] void Machine::Int(std::uint8_t number, Regs& regs) {
  Spend(cost::kSoftwareInterrupt);
  CallState& call = call_;
  const bool saved = call.interruptFlag;
  call.interruptFlag = false;
  vectors_.Call(number, regs);
  call.interruptFlag = saved;
  if (InterruptDue(call)) RunGrantedInterrupts();
}

[[gnu::hot]] void Machine::Cli() {
  Spend(cost::kFlagInstruction);
  call_.interruptFlag = false;
}

[[gnu::hot]] void Machine::Sti() {
  call_.interruptFlag = true;
  Spend(cost::kFlagInstruction);
}

void Machine::Idle() {
  emptyPolls_ = 0;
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

void Machine::PokeWords(std::uint16_t segment, std::uint16_t offset,
                        std::span<const std::uint16_t> words) {
  std::size_t done = 0;
  while (done < words.size()) {
    const auto quiet = std::min(static_cast<std::size_t>(QuietCalls(cost::kMemoryAccess, kNever)),
                                words.size() - done);
    memory_.WriteWords(segment, static_cast<std::uint16_t>(offset + 2 * done),
                       words.subspan(done, quiet));
    done += quiet;
    PassQuietCalls(static_cast<std::int64_t>(quiet), cost::kMemoryAccess);
    call_.calls += quiet;
    if (done < words.size()) {
      PokeWord(segment, static_cast<std::uint16_t>(offset + 2 * done), words[done]);
      ++done;
    }
  }
}

std::uint16_t Machine::PeekWord(std::uint16_t segment, std::uint16_t offset) {
  Spend(cost::kMemoryAccess);
  return memory_.Read16(segment, offset);
}

void Machine::PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  Spend(cost::kMemoryAccess);
  memory_.Write16(segment, offset, value);
}

[[gnu::hot]] std::optional<char32_t> Machine::TakeUntypableCharacter() {
  frontend_->PollInput(*this);
  Spend(cost::kBiosKeyboardService);
  const std::optional<char32_t> taken = untypable_;
  untypable_.reset();
  // Only a find counts as a poll: the keyboard poll that comes with each ask counts the
  // empty ones, and the wait it leads to is the one that the character ends.
  if (taken) InputPolled(true);
  return taken;
}

[[gnu::hot]] void Machine::InputPolled(bool found) {
  if (found) {
    emptyPolls_ = 0;
    resting_ = false;
    return;
  }
  // More emulated time between two polls than a loop that only polls spends: the program is
  // working, and the run of empty polls starts again.
  const Time now = call_.clock.Now();
  if (now - lastEmptyPoll_ > kPollLoopPass) emptyPolls_ = 0;
  lastEmptyPoll_ = now;
  if (++emptyPolls_ >= kEmptyPollsBeforeWait) {
    emptyPolls_ = 0;
    Wait(resting_ ? WaitReason::kRest : WaitReason::kInput);
  }
}

[[gnu::hot]] void Machine::Wait(WaitReason reason) {
  ++call_.calls;
  const Time now = call_.clock.Now();
  const Time deadline = call_.clock.NextEventTime(now + Seconds(1));
  const Time until = frontend_->Wait(*this, deadline, reason);
  call_.clock.AdvanceTo(until > now ? until : now);
  DeliverInterrupts();
}

}  // namespace platform
