#include "platform/devices/rtc.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

// UIP rises this long before an update and the update itself lasts 1984 us.
constexpr Time kUipLead = Microseconds(244);
constexpr Time kUpdateCycle = Microseconds(1984);
// After the divider leaves reset the first update comes half a second later.
constexpr Time kFirstUpdateDelay = Milliseconds(500);

// One crystal cycle is 10^12 / 32768 ps = 244 140 625 / 8 ps.
constexpr std::int64_t kCycleNumerator = 244'140'625;
constexpr std::int64_t kCycleDenominator = 8;

std::uint8_t ToBcd(int value) {
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}
int FromBcd(std::uint8_t value) {
  return (value >> 4) * 10 + (value & 0x0F);
}

// The host's local time, read once when the settings give no start time.
DateTime HostLocalTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceEpoch = now.time_since_epoch();
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000 / 10;
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.hundredths = static_cast<int>(hundredths);
  return t;
}

}  // namespace

int RtcDaysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[month - 1];
}

int RtcWeekday(int year, int month, int day) {
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  const int sundayBased =
      (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
  return sundayBased + 1;
}

Rtc146818::Rtc146818(Clock& clock, PortBus& ports, IrqLine irq8,
                     const std::optional<DateTime>& startTime)
    : clock_(clock), irq8_(irq8) {
  ports.Map(0x70, 0x71, this);
  powerOn_ = startTime ? *startTime : HostLocalTime();
  LoadPowerOnState();
  LoadCmosDefaults();
  pfEpoch_ = PeriodicEdgesBy(clock_.Now());  // flags start clear
  updatesAppliedUntil_ = clock_.Now();
  ScheduleUpdate();
}

Rtc146818::~Rtc146818() {
  clock_.Cancel(updateEvent_);
  clock_.Cancel(periodicEvent_);
}

void Rtc146818::LoadPowerOnState() {
  // The BIOS's setting: A = 26h (normal divider, 1024 Hz), B = 02h (BCD, 24-hour), D = 80h.
  ram_[kA] = 0x26;
  ram_[kB] = kHours24;
  ram_[kD] = 0x80;
  const DateTime& t = powerOn_;
  ram_[kSeconds] = Encode(t.second);
  ram_[kMinutes] = Encode(t.minute);
  ram_[kHours] = EncodeHours(t.hour);
  ram_[kWeekday] = Encode(RtcWeekday(t.year, t.month, t.day));
  ram_[kDay] = Encode(t.day);
  ram_[kMonth] = Encode(t.month);
  ram_[kYear] = Encode(t.year % 100);
  ram_[kCentury] = ToBcd(t.year / 100 % 100);
  // The seconds turn over when the start time's hundredths have run out.
  const Time firstUpdate = Milliseconds(10) * (100 - t.hundredths);
  dividerOrigin_ = firstUpdate - kFirstUpdateDelay - Seconds(1);
}

void Rtc146818::LoadCmosDefaults() {
  // What an AT's setup leaves in CMOS: a 1.44 MB drive A, no hard disk recorded, VGA and a
  // coprocessor, 640 KB base and 3 MB extended memory, with the checksum over 10h-2Dh.
  ram_[0x10] = 0x40;
  ram_[0x14] = 0x03;
  ram_[0x15] = 0x80;
  ram_[0x16] = 0x02;
  ram_[0x17] = 0x00;
  ram_[0x18] = 0x0C;
  ram_[0x30] = 0x00;
  ram_[0x31] = 0x0C;
  unsigned sum = 0;
  for (int i = 0x10; i <= 0x2D; ++i) sum += ram_[i];
  ram_[0x2E] = static_cast<std::uint8_t>(sum >> 8);
  ram_[0x2F] = static_cast<std::uint8_t>(sum);
}

// ---- Ports ----

std::uint8_t Rtc146818::ReadPort(std::uint16_t port) {
  if (port == 0x70) return 0xFF;  // the index register is write-only
  CatchUpUpdates(clock_.Now());
  return ReadRegister(index_);
}

Time Rtc146818::ReadStableUntil(std::uint16_t port, Time now) {
  if (port != 0x71 || index_ != kA) return now;
  if (!DividerRunning() || (ram_[kB] & kSet)) return kNever;
  // UIP rises kUipLead + kUpdateCycle ahead of each update's end and falls at that end.
  const Time end = NextUpdateEnd(now);
  return UpdateInProgress(now) ? end : end - (kUipLead + kUpdateCycle);
}

void Rtc146818::WritePort(std::uint16_t port, std::uint8_t value) {
  if (port == 0x70) {
    nmiDisabled_ = (value & 0x80) != 0;
    index_ = value & 0x3F;  // 64 bytes; the index's sixth bit is not decoded
    return;
  }
  CatchUpUpdates(clock_.Now());
  WriteRegister(index_, value);
}

std::uint8_t Rtc146818::ReadRegister(int index) {
  switch (index) {
    case kA:
      return static_cast<std::uint8_t>((ram_[kA] & ~kUip) |
                                       (UpdateInProgress(clock_.Now()) ? kUip : 0));
    case kC: {
      // Reading C returns the flags and clears them all, which drops IRQ 8.
      const std::uint8_t flags = Flags();
      pf_ = af_ = uf_ = false;
      pfEpoch_ = PeriodicEdgesBy(clock_.Now());
      UpdateIrq();
      return flags;
    }
    case kD:
      return 0x80;  // VRT: the battery is good
    default:
      return ram_[index];
  }
}

void Rtc146818::WriteRegister(int index, std::uint8_t value) {
  switch (index) {
    case kA:
      WriteRegisterA(value);
      return;
    case kB:
      // SET halts updates and clears UIE.
      if (value & kSet) value &= static_cast<std::uint8_t>(~kUie);
      ram_[kB] = value;
      ScheduleUpdate();  // an update or alarm interrupt needs the update's end as an event
      UpdateIrq();       // enabling an interrupt whose flag is already set asserts IRQ at once
      return;
    case kC:
    case kD:
      return;  // read-only
    default:
      ram_[index] = value;
  }
}

void Rtc146818::WriteRegisterA(std::uint8_t value) {
  const bool wasRunning = DividerRunning();
  LatchPeriodicFlag();
  ram_[kA] = static_cast<std::uint8_t>(value & ~kUip);
  const Time now = clock_.Now();
  if (DividerRunning() && !wasRunning) {
    // Leaving reset (or another time base) restarts the chain: first update in 500 ms.
    dividerOrigin_ = now;
    updatesAppliedUntil_ = now;
  }
  pfEpoch_ = PeriodicEdgesBy(now);
  ScheduleUpdate();
  UpdateIrq();
}

// ---- The divider chain ----

Time Rtc146818::NextUpdateEnd(Time now) const {
  const Time first = dividerOrigin_ + kFirstUpdateDelay;
  if (now < first) return first;
  return first + ((now - first) / Seconds(1) + 1) * Seconds(1);
}

bool Rtc146818::UpdateInProgress(Time now) const {
  if (!DividerRunning() || (ram_[kB] & kSet)) return false;
  return NextUpdateEnd(now) - now <= kUipLead + kUpdateCycle;
}

void Rtc146818::ScheduleUpdate() {
  clock_.Cancel(updateEvent_);
  updateEvent_ = 0;
  if (!DividerRunning() || !(ram_[kB] & (kUie | kAie))) return;
  updateEvent_ = clock_.Schedule(NextUpdateEnd(clock_.Now()), [this](Time) { EndOfUpdate(); });
}

void Rtc146818::CatchUpUpdates(Time now) {
  if (!DividerRunning()) {
    updatesAppliedUntil_ = now;
    return;
  }
  bool applied = false;
  for (Time end = NextUpdateEnd(updatesAppliedUntil_); end <= now; end = NextUpdateEnd(end)) {
    // SET holds the update; B changes only at writes, which catch up first.
    if (!(ram_[kB] & kSet)) {
      AdvanceOneSecond();
      uf_ = true;
      if (AlarmMatches()) af_ = true;
      applied = true;
    }
    updatesAppliedUntil_ = end;
  }
  if (now > updatesAppliedUntil_) updatesAppliedUntil_ = now;
  if (applied) UpdateIrq();
}

void Rtc146818::EndOfUpdate() {
  CatchUpUpdates(clock_.Now());
  ScheduleUpdate();
}

std::int64_t Rtc146818::PeriodicCycles() const {
  if (!DividerRunning()) return 0;
  int rate = ram_[kA] & kRateMask;
  if (rate == 0) return 0;
  if (rate <= 2) rate += 7;  // at 32.768 kHz rates 1 and 2 give 256 and 128 Hz
  return std::int64_t{1} << (rate - 1);
}

std::int64_t Rtc146818::PeriodicEdgesBy(Time t) const {
  const std::int64_t cycles = PeriodicCycles();
  if (cycles == 0 || t < dividerOrigin_) return 0;
  const __int128 elapsed = t - dividerOrigin_;
  const auto crystal = static_cast<std::int64_t>(elapsed * kCycleDenominator / kCycleNumerator);
  return crystal / cycles;
}

Time Rtc146818::PeriodicEdgeTime(std::int64_t edge) const {
  const __int128 crystal = static_cast<__int128>(edge) * PeriodicCycles();
  const __int128 ps = (crystal * kCycleNumerator + kCycleDenominator - 1) / kCycleDenominator;
  return dividerOrigin_ + static_cast<Time>(ps);
}

void Rtc146818::LatchPeriodicFlag() {
  if (PeriodicEdgesBy(clock_.Now()) > pfEpoch_) pf_ = true;
}

std::uint8_t Rtc146818::Flags() {
  LatchPeriodicFlag();
  const std::uint8_t b = ram_[kB];
  const bool irqf = (pf_ && (b & kPie)) || (af_ && (b & kAie)) || (uf_ && (b & kUie));
  return static_cast<std::uint8_t>((irqf ? kIrqf : 0) | (pf_ ? kPf : 0) | (af_ ? kAf : 0) |
                                   (uf_ ? kUf : 0));
}

void Rtc146818::UpdateIrq() {
  const bool irqf = (Flags() & kIrqf) != 0;
  if (irqf != irqLine_) {
    irqLine_ = irqf;
    irq8_.Set(irqf);
  }
  clock_.Cancel(periodicEvent_);
  periodicEvent_ = 0;
  if (irqf || !(ram_[kB] & kPie) || PeriodicCycles() == 0) return;
  const Time next = PeriodicEdgeTime(PeriodicEdgesBy(clock_.Now()) + 1);
  periodicEvent_ = clock_.Schedule(next, [this](Time) { UpdateIrq(); });
}

// ---- The calendar ----

int Rtc146818::Decode(std::uint8_t raw) const {
  return (ram_[kB] & kBinary) ? raw : FromBcd(raw);
}

std::uint8_t Rtc146818::Encode(int value) const {
  return (ram_[kB] & kBinary) ? static_cast<std::uint8_t>(value) : ToBcd(value);
}

int Rtc146818::DecodeHours(std::uint8_t raw) const {
  if (ram_[kB] & kHours24) return Decode(raw);
  const int hour12 = Decode(raw & 0x7F);
  return hour12 % 12 + ((raw & 0x80) ? 12 : 0);
}

std::uint8_t Rtc146818::EncodeHours(int hours) const {
  if (ram_[kB] & kHours24) return Encode(hours);
  const int hour12 = hours % 12 == 0 ? 12 : hours % 12;
  return static_cast<std::uint8_t>(Encode(hour12) | (hours >= 12 ? 0x80 : 0));
}

void Rtc146818::AdvanceOneSecond() {
  int second = Decode(ram_[kSeconds]) + 1;
  int minute = Decode(ram_[kMinutes]);
  int hour = DecodeHours(ram_[kHours]);
  int weekday = Decode(ram_[kWeekday]);
  int day = Decode(ram_[kDay]);
  int month = Decode(ram_[kMonth]);
  int year = Decode(ram_[kYear]);
  if (second >= 60) {
    second = 0;
    if (++minute >= 60) {
      minute = 0;
      if (++hour >= 24) {
        hour = 0;
        weekday = weekday % 7 + 1;
        if (++day > RtcDaysInMonth(month, year)) {
          day = 1;
          if (++month > 12) {
            month = 1;
            year = (year + 1) % 100;  // the chip keeps no century
          }
        }
      }
    }
  }
  ram_[kSeconds] = Encode(second);
  ram_[kMinutes] = Encode(minute);
  ram_[kHours] = EncodeHours(hour);
  ram_[kWeekday] = Encode(weekday);
  ram_[kDay] = Encode(day);
  ram_[kMonth] = Encode(month);
  ram_[kYear] = Encode(year);
}

bool Rtc146818::AlarmMatches() const {
  // An alarm byte of C0h-FFh matches any value.
  const auto matches = [this](Register alarm, Register time) {
    return (ram_[alarm] & 0xC0) == 0xC0 || ram_[alarm] == ram_[time];
  };
  return matches(kSecondsAlarm, kSeconds) && matches(kMinutesAlarm, kMinutes) &&
         matches(kHoursAlarm, kHours);
}

}  // namespace platform
