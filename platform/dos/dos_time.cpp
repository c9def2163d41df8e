// Date and time, 2Ah-2Dh, on the emulated clock only. DOS keeps the date itself and moves it
// on when the BIOS reports that midnight passed; the time of day is the BIOS tick count at
// 0040:006C. From DOS 3.30 on, setting the date or time also sets the clock chip.
#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/dos/dos_state.h"

namespace platform {

namespace {

// The PIT ticks 1 193 180 times a second and the BIOS counts one tick per 65 536 of them.
constexpr std::uint64_t kPitHertz = 1'193'180;
constexpr std::uint64_t kPitCountsPerTick = 65'536;
constexpr std::uint64_t kHundredthsPerDay = 24ull * 60 * 60 * 100;

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// 0 = Sunday.
int WeekdayOf(int year, int month, int day) {
  static constexpr int kMonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
}

std::uint8_t ToBcd(int value) {
  return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

bool IsBcd(std::uint8_t value) {
  return (value & 0x0F) < 10 && (value >> 4) < 10;
}
int FromBcd(std::uint8_t value) {
  return (value >> 4) * 10 + (value & 0x0F);
}

// Clock chip registers.
constexpr std::uint8_t kRtcSeconds = 0x00, kRtcMinutes = 0x02, kRtcHours = 0x04;
constexpr std::uint8_t kRtcDay = 0x07, kRtcMonth = 0x08, kRtcYear = 0x09;
constexpr std::uint8_t kRtcStatusB = 0x0B, kRtcCentury = 0x32;
constexpr std::uint8_t kStatusBSet = 0x80, kStatusBBinary = 0x04, kStatusB24Hour = 0x02;

std::uint8_t ReadRtc(PortBus& ports, std::uint8_t index) {
  ports.Write(0x70, index);
  return ports.Read(0x71);
}

void WriteRtc(PortBus& ports, std::uint8_t index, std::uint8_t value) {
  ports.Write(0x70, index);
  ports.Write(0x71, value);
}

}  // namespace

void Dos::State::StartCalendar() {
  // At boot DOS takes the date from the clock chip. Without one (the floating bus answers
  // FFh), the machine's start time gives it.
  PortBus& ports = machine.Ports();
  const std::uint8_t statusB = ReadRtc(ports, kRtcStatusB);
  const std::uint8_t rawDay = ReadRtc(ports, kRtcDay);
  const std::uint8_t rawMonth = ReadRtc(ports, kRtcMonth);
  const std::uint8_t rawYear = ReadRtc(ports, kRtcYear);
  const std::uint8_t rawCentury = ReadRtc(ports, kRtcCentury);
  const bool binary = (statusB & kStatusBBinary) != 0;
  const auto decode = [binary](std::uint8_t v) { return binary ? int{v} : FromBcd(v); };
  const bool readable =
      statusB != 0xFF &&
      (binary || (IsBcd(rawDay) && IsBcd(rawMonth) && IsBcd(rawYear) && IsBcd(rawCentury)));
  const int rtcYear = decode(rawCentury) * 100 + decode(rawYear);
  const int rtcMonth = decode(rawMonth);
  const int rtcDay = decode(rawDay);
  if (readable && rtcYear >= 1980 && rtcYear <= 2099 && rtcMonth >= 1 && rtcMonth <= 12 &&
      rtcDay >= 1 && rtcDay <= DaysInMonth(rtcYear, rtcMonth)) {
    year = rtcYear;
    month = rtcMonth;
    day = rtcDay;
    return;
  }
  const DateTime start = machine.Settings().startTime.value_or(DateTime{});
  year = start.year;
  month = start.month;
  day = start.day;
}

void Dos::State::FollowMidnight() {
  // The BIOS sets its midnight flag (to 1, not a count) when the tick count wraps; DOS
  // takes it as one day gone by, as its clock driver does when it reads the time of day.
  Memory& memory = machine.Memory();
  if (memory.Read8(bda::kSegment, bda::kMidnightFlag) == 0) return;
  memory.Write8(bda::kSegment, bda::kMidnightFlag, 0);
  if (++day > DaysInMonth(year, month)) {
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
}

void Dos::State::WriteRtcTime(int hour, int minute, int second) {
  PortBus& ports = machine.Ports();
  const std::uint8_t statusB = ReadRtc(ports, kRtcStatusB);
  if (statusB == 0xFF) return;  // no clock chip on the bus
  const bool binary = (statusB & kStatusBBinary) != 0;
  const auto encode = [binary](int v) { return binary ? static_cast<std::uint8_t>(v) : ToBcd(v); };
  std::uint8_t hours = encode(hour);
  if (!(statusB & kStatusB24Hour)) {
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    hours = static_cast<std::uint8_t>(encode(twelve) | (hour >= 12 ? 0x80 : 0));
  }
  WriteRtc(ports, kRtcStatusB, statusB | kStatusBSet);  // hold updates while setting
  WriteRtc(ports, kRtcSeconds, encode(second));
  WriteRtc(ports, kRtcMinutes, encode(minute));
  WriteRtc(ports, kRtcHours, hours);
  WriteRtc(ports, kRtcStatusB, statusB);
}

void Dos::State::WriteRtcDate(int newYear, int newMonth, int newDay) {
  PortBus& ports = machine.Ports();
  const std::uint8_t statusB = ReadRtc(ports, kRtcStatusB);
  if (statusB == 0xFF) return;
  const bool binary = (statusB & kStatusBBinary) != 0;
  const auto encode = [binary](int v) { return binary ? static_cast<std::uint8_t>(v) : ToBcd(v); };
  WriteRtc(ports, kRtcStatusB, statusB | kStatusBSet);
  WriteRtc(ports, kRtcDay, encode(newDay));
  WriteRtc(ports, kRtcMonth, encode(newMonth));
  WriteRtc(ports, kRtcYear, encode(newYear % 100));
  WriteRtc(ports, kRtcCentury, encode(newYear / 100));
  WriteRtc(ports, kRtcStatusB, statusB);
}

DateTime Dos::GetDateTime() {
  machine_.Spend(cost::kDosService);
  state_->FollowMidnight();
  const std::uint64_t ticks =
      machine_.Memory().Read32(Memory::Linear(bda::kSegment, bda::kTickCount));
  std::uint64_t hundredths = ticks * kPitCountsPerTick * 100 / kPitHertz;
  // The last tick of a BIOS day lies a little past 24:00:00.00.
  if (hundredths >= kHundredthsPerDay) hundredths = kHundredthsPerDay - 1;
  DateTime now;
  now.year = state_->year;
  now.month = state_->month;
  now.day = state_->day;
  now.hundredths = static_cast<int>(hundredths % 100);
  now.second = static_cast<int>(hundredths / 100 % 60);
  now.minute = static_cast<int>(hundredths / 6000 % 60);
  now.hour = static_cast<int>(hundredths / 360000);
  return now;
}

std::uint8_t Dos::DayOfWeek() {
  machine_.Spend(cost::kDosService);
  state_->FollowMidnight();
  return static_cast<std::uint8_t>(WeekdayOf(state_->year, state_->month, state_->day));
}

bool Dos::SetDate(int year, int month, int day) {
  machine_.Spend(cost::kDosService);
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  state_->year = year;
  state_->month = month;
  state_->day = day;
  if (machine_.Settings().dosVersion >= 330) state_->WriteRtcDate(year, month, day);
  return true;
}

bool Dos::SetTime(int hour, int minute, int second, int hundredths) {
  machine_.Spend(cost::kDosService);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      hundredths < 0 || hundredths > 99) {
    return false;
  }
  const std::uint64_t total =
      ((static_cast<std::uint64_t>(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
  // Rounded up, so that reading the time back gives the hundredth that was set or the few
  // after it (one tick is 5.49 hundredths), never an earlier one.
  const std::uint64_t scale = kPitCountsPerTick * 100;
  const std::uint64_t ticks = (total * kPitHertz + scale - 1) / scale;
  machine_.Memory().Write32(Memory::Linear(bda::kSegment, bda::kTickCount),
                            static_cast<std::uint32_t>(ticks));
  machine_.Memory().Write8(bda::kSegment, bda::kMidnightFlag, 0);
  if (machine_.Settings().dosVersion >= 330) state_->WriteRtcTime(hour, minute, second);
  return true;
}

}  // namespace platform
