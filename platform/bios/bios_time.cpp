#include "platform/bios/bios_time.h"

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/devices/rtc.h"

namespace platform {

namespace {

constexpr std::uint16_t kMotorStatus = 0x3F;  // BIOS data: floppy motors running, bits 0-3

// Register numbers and bits of the clock chip as the BIOS uses them.
constexpr std::uint8_t kRegA = 0x0A, kRegB = 0x0B, kRegC = 0x0C, kRegD = 0x0D;
constexpr std::uint8_t kCenturyByte = 0x32;
constexpr std::uint8_t kUip = 0x80;
constexpr std::uint8_t kSet = 0x80, kPie = 0x40, kAie = 0x20, kHours24 = 0x02, kDse = 0x01;

// The wait services count down 976 us per periodic interrupt (the 1024 Hz rate).
constexpr std::uint32_t kMicrosecondsPerPeriodic = 976;
// Polls of register A before the clock is declared stopped: longer than the 2228 us an update
// keeps UIP set, at two port accesses per poll.
constexpr int kUipPolls = 1500;

int FromBcd(std::uint8_t v) {
  return (v >> 4) * 10 + (v & 0x0F);
}
std::uint8_t ToBcd(int v) {
  return static_cast<std::uint8_t>((v / 10) << 4 | v % 10);
}

std::uint32_t Linear(std::uint16_t offset) {
  return Memory::Linear(bda::kSegment, offset);
}

}  // namespace

std::uint32_t BiosTicksSinceMidnight(int hour, int minute, int second, int hundredths) {
  // The BIOS day is 1800B0h ticks, a little less than 24 hours at the true 18.2065 Hz; the
  // time of day is scaled to it, so that 23:59:59.99 is still within the day.
  const std::int64_t centiseconds =
      ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
  return static_cast<std::uint32_t>(centiseconds * kBiosTicksPerDay / 8'640'000);
}

BiosTime::BiosTime(Machine& machine, const Rtc146818& rtc) : machine_(machine) {
  VectorTable& vectors = machine_.Vectors();
  vectors.Set(0x08, Vector("bios.int08", [this](Regs&) { TimerInterrupt(); }));
  vectors.Set(0x1C, Vector("bios.int1c", [](Regs&) {}));
  vectors.Set(0x70, Vector("bios.int70", [this](Regs&) { ClockInterrupt(); }));
  vectors.Set(0x4A, Vector("bios.int4a", [](Regs&) {}));
  vectors.Set(0x1A, Vector("bios.int1a", [this](Regs& r) { TimeOfDay(r); }));
  previousInt15_ = vectors.Get(0x15);
  vectors.Set(0x15, Vector("bios.int15", [this](Regs& r) { SystemServices(r); }));

  const DateTime& start = rtc.PowerOnTime();
  machine_.Memory().Write32(
      Linear(bda::kTickCount),
      BiosTicksSinceMidnight(start.hour, start.minute, start.second, start.hundredths));
}

// ---- int 08h ----

[[gnu::hot]] void BiosTime::TimerInterrupt() {
  Memory& memory = machine_.Memory();
  machine_.Sti();
  machine_.Spend(cost::kBiosTimerTickWork);
  std::uint32_t ticks = memory.Read32(Linear(bda::kTickCount)) + 1;
  if (ticks >= kBiosTicksPerDay) {
    ticks = 0;
    memory.Write8(Linear(bda::kMidnightFlag), 1);  // the AT BIOS sets the flag, it does not count
  }
  memory.Write32(Linear(bda::kTickCount), ticks);
  std::uint8_t motor = memory.Read8(Linear(bda::kFloppyMotorTimeout));
  if (motor != 0) {
    memory.Write8(Linear(bda::kFloppyMotorTimeout), --motor);
    if (motor == 0) {
      memory.Write8(Linear(kMotorStatus), memory.Read8(Linear(kMotorStatus)) & 0xF0);
      machine_.Out(0x3F2, 0x0C);  // all motors off, controller enabled
    }
  }
  Regs user;
  machine_.Int(0x1C, user);
  machine_.Cli();
  machine_.Out(0x20, 0x20);  // end of interrupt only now that the user tick has run
}

// ---- int 70h ----

void BiosTime::ClockInterrupt() {
  machine_.Spend(cost::kBiosClockInterruptWork);
  for (;;) {
    const std::uint8_t flags = ReadCmos(kRegC);
    const std::uint8_t enabled = ReadCmos(kRegB);
    const std::uint8_t pending = flags & enabled & (kPie | kAie);
    if (pending == 0) break;
    if (pending & kPie) CountDownWait();
    if (pending & kAie) {
      ReleaseCmos();
      machine_.Sti();
      Regs user;
      machine_.Int(0x4A, user);
      machine_.Cli();
    }
  }
  ReleaseCmos();
  machine_.Out(0xA0, 0x20);
  machine_.Out(0x20, 0x20);
}

void BiosTime::CountDownWait() {
  Memory& memory = machine_.Memory();
  const std::uint8_t status = memory.Read8(Linear(bda::kWaitStatus));
  if (!(status & 0x01)) {
    SetPeriodicInterrupt(false);  // nobody waits: the periodic interrupt is not needed
    return;
  }
  const std::uint32_t left = memory.Read32(Linear(bda::kWaitMicroseconds));
  memory.Write32(Linear(bda::kWaitMicroseconds), left - kMicrosecondsPerPeriodic);
  if (left >= kMicrosecondsPerPeriodic) return;
  // The count went below zero: the wait is over. Mark the caller's flag byte and stop.
  memory.Write8(Linear(bda::kWaitStatus), status & 0xFE);
  const std::uint16_t offset = memory.Read16(Linear(bda::kUserWaitFlag));
  const std::uint16_t segment = memory.Read16(Linear(bda::kUserWaitFlag + 2));
  memory.Write8(segment, offset, memory.Read8(segment, offset) | 0x80);
  SetPeriodicInterrupt(false);
}

// ---- int 1Ah ----

void BiosTime::TimeOfDay(Regs& regs) {
  machine_.Spend(cost::kBiosTimeService);
  Memory& memory = machine_.Memory();
  regs.carry = false;
  switch (regs.Ah()) {
    case 0x00:
      ReadTicks(regs);
      return;
    case 0x01:
      memory.Write32(Linear(bda::kTickCount), static_cast<std::uint32_t>(regs.cx) << 16 | regs.dx);
      memory.Write8(Linear(bda::kMidnightFlag), 0);
      return;
    case 0x02:
      ReadClockTime(regs);
      return;
    case 0x03:
      SetClockTime(regs);
      return;
    case 0x04:
      ReadClockDate(regs);
      return;
    case 0x05:
      SetClockDate(regs);
      return;
    case 0x06:
      SetAlarm(regs);
      return;
    case 0x07:
      WriteCmos(kRegB, ReadCmos(kRegB) & static_cast<std::uint8_t>(~kAie));
      ReleaseCmos();
      return;
    default:
      regs.carry = true;  // not a time-of-day function
  }
}

void BiosTime::ReadTicks(Regs& regs) {
  Memory& memory = machine_.Memory();
  const std::uint32_t ticks = memory.Read32(Linear(bda::kTickCount));
  regs.cx = static_cast<std::uint16_t>(ticks >> 16);
  regs.dx = static_cast<std::uint16_t>(ticks);
  regs.SetAl(memory.Read8(Linear(bda::kMidnightFlag)));
  memory.Write8(Linear(bda::kMidnightFlag), 0);  // reading the flag clears it
}

bool BiosTime::WaitForStableClock() {
  for (int poll = 0; poll < kUipPolls; ++poll) {
    const std::uint8_t a = ReadCmos(kRegA);
    if ((a & 0x70) != 0x20) return false;  // divider off or in reset: the clock is stopped
    if (!(a & kUip)) return true;
  }
  return false;
}

void BiosTime::ReadClockTime(Regs& regs) {
  if (!WaitForStableClock()) {
    ReleaseCmos();
    regs.carry = true;
    return;
  }
  regs.SetDh(ReadCmos(0x00));
  regs.SetCl(ReadCmos(0x02));
  regs.SetCh(ReadCmos(0x04));
  regs.SetDl(ReadCmos(kRegB) & kDse);
  ReleaseCmos();
}

void BiosTime::ReadClockDate(Regs& regs) {
  if (!WaitForStableClock()) {
    ReleaseCmos();
    regs.carry = true;
    return;
  }
  regs.SetDl(ReadCmos(0x07));
  regs.SetDh(ReadCmos(0x08));
  regs.SetCl(ReadCmos(0x09));
  regs.SetCh(ReadCmos(kCenturyByte));
  ReleaseCmos();
}

void BiosTime::SetClockTime(Regs& regs) {
  if (!WaitForStableClock()) WriteCmos(kRegA, 0x26);  // a stopped clock is started first
  const std::uint8_t b = ReadCmos(kRegB);
  // BCD, 24 hours, the caller's daylight-saving choice; the enables are kept.
  const std::uint8_t set =
      static_cast<std::uint8_t>((b & (kPie | kAie)) | kHours24 | (regs.Dl() & kDse));
  WriteCmos(kRegB, set | kSet);
  WriteCmos(0x00, regs.Dh());
  WriteCmos(0x02, regs.Cl());
  WriteCmos(0x04, regs.Ch());
  WriteCmos(kRegB, set);
  ReleaseCmos();
}

void BiosTime::SetClockDate(Regs& regs) {
  if (!WaitForStableClock()) WriteCmos(kRegA, 0x26);
  const std::uint8_t b = ReadCmos(kRegB);
  const int year = FromBcd(regs.Ch()) * 100 + FromBcd(regs.Cl());
  const int weekday = RtcWeekday(year, FromBcd(regs.Dh()), FromBcd(regs.Dl()));
  WriteCmos(kRegB, b | kSet);
  WriteCmos(0x06, ToBcd(weekday));
  WriteCmos(0x07, regs.Dl());
  WriteCmos(0x08, regs.Dh());
  WriteCmos(0x09, regs.Cl());
  WriteCmos(kCenturyByte, regs.Ch());
  WriteCmos(kRegB, b & static_cast<std::uint8_t>(~kSet));
  ReleaseCmos();
}

void BiosTime::SetAlarm(Regs& regs) {
  const std::uint8_t b = ReadCmos(kRegB);
  if ((b & kAie) || !WaitForStableClock()) {
    ReleaseCmos();
    regs.carry = true;  // an alarm is already set, or the clock does not run
    return;
  }
  WriteCmos(0x01, regs.Dh());
  WriteCmos(0x03, regs.Cl());
  WriteCmos(0x05, regs.Ch());
  WriteCmos(kRegB, (ReadCmos(kRegB) | kAie) & static_cast<std::uint8_t>(~kSet));
  ReleaseCmos();
  UnmaskClockIrq();
}

// ---- int 15h ----

void BiosTime::SystemServices(Regs& regs) {
  switch (regs.Ah()) {
    case 0x83:
      machine_.Spend(cost::kBiosTimeService);
      StartEventWait(regs);
      return;
    case 0x86:
      machine_.Spend(cost::kBiosTimeService);
      Wait(regs);
      return;
    default:
      if (!previousInt15_.IsEmpty()) {
        previousInt15_(regs);
        return;
      }
      regs.SetAh(0x86);  // function not supported
      regs.carry = true;
  }
}

void BiosTime::StartEventWait(Regs& regs) {
  Memory& memory = machine_.Memory();
  regs.carry = false;
  if (regs.Al() == 0x01) {  // cancel
    memory.Write8(Linear(bda::kWaitStatus), 0);
    SetPeriodicInterrupt(false);
    return;
  }
  if (memory.Read8(Linear(bda::kWaitStatus)) & 0x01) {
    regs.carry = true;  // a wait is already running
    return;
  }
  memory.Write16(Linear(bda::kUserWaitFlag), regs.bx);
  memory.Write16(Linear(bda::kUserWaitFlag + 2), regs.es);
  memory.Write32(Linear(bda::kWaitMicroseconds),
                 static_cast<std::uint32_t>(regs.cx) << 16 | regs.dx);
  memory.Write8(Linear(bda::kWaitStatus), 0x01);
  SetPeriodicInterrupt(true);
  UnmaskClockIrq();
}

void BiosTime::Wait(Regs& regs) {
  Memory& memory = machine_.Memory();
  if (memory.Read8(Linear(bda::kWaitStatus)) & 0x01) {
    regs.carry = true;
    return;
  }
  // The wait's own flag byte is [A0]: the countdown sets its bit 7 at the end.
  memory.Write16(Linear(bda::kUserWaitFlag), bda::kWaitStatus);
  memory.Write16(Linear(bda::kUserWaitFlag + 2), bda::kSegment);
  memory.Write32(Linear(bda::kWaitMicroseconds),
                 static_cast<std::uint32_t>(regs.cx) << 16 | regs.dx);
  memory.Write8(Linear(bda::kWaitStatus), 0x01);
  SetPeriodicInterrupt(true);
  UnmaskClockIrq();
  machine_.Sti();
  while (!(memory.Read8(Linear(bda::kWaitStatus)) & 0x80)) machine_.Idle();
  machine_.Cli();
  memory.Write8(Linear(bda::kWaitStatus), 0);
  regs.carry = false;
}

// ---- The clock chip ----

std::uint8_t BiosTime::ReadCmos(std::uint8_t index) {
  machine_.Out(0x70, index | 0x80);
  return machine_.In(0x71);
}

void BiosTime::WriteCmos(std::uint8_t index, std::uint8_t value) {
  machine_.Out(0x70, index | 0x80);
  machine_.Out(0x71, value);
}

void BiosTime::ReleaseCmos() {
  machine_.Out(0x70, kRegD);
}  // index on D, NMI enabled again

void BiosTime::SetPeriodicInterrupt(bool on) {
  const std::uint8_t b = ReadCmos(kRegB);
  WriteCmos(kRegB, on ? b | kPie : b & static_cast<std::uint8_t>(~kPie));
  ReleaseCmos();
}

void BiosTime::UnmaskClockIrq() {
  machine_.Out(0xA1, machine_.In(0xA1) & 0xFE);
}

}  // namespace platform
