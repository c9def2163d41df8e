// The MC146818 real-time clock and its CMOS memory, at index port 70h and data port 71h.
//
// Registers 0-9 hold the time, alarm and date, in BCD or binary and in 12- or 24-hour form as
// register B says; 0Ah-0Dh are the control and status registers A-D; 0Eh-3Fh are CMOS RAM
// (the century at 32h by the BIOS's convention). The chip runs from a 32.768 kHz crystal:
// one update per second, announced by UIP at least 244 us ahead and lasting 1984 us, and a
// periodic interrupt at the rate register A selects. Its IRQ pin is IRQ 8 on the slave 8259
// and stays asserted while register C's IRQF is set, so a handler that never reads C gets no
// further interrupt.
//
// Not modelled: register B's DSE bit (the automatic daylight-saving switch) is stored and read
// back, but the April and October changes are not made; PCs leave it off.
//
// The time at switch-on comes from the machine's settings, or else from the host's local time,
// read once: the only place host time enters the emulated PC.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/port_bus.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/devices/pic.h"

namespace platform {

class Rtc146818 : public PortDevice {
 public:
  // Maps ports 70h/71h on `ports`, keeps its time on `clock`, drives IRQ 8 through `irq8`, and
  // starts at `startTime` (unset: the host's local time, read now).
  Rtc146818(Clock& clock, PortBus& ports, IrqLine irq8, const std::optional<DateTime>& startTime);
  ~Rtc146818() override;
  Rtc146818(const Rtc146818&) = delete;
  Rtc146818& operator=(const Rtc146818&) = delete;

  std::uint8_t ReadPort(std::uint16_t port) override;
  void WritePort(std::uint16_t port, std::uint8_t value) override;
  // Register A's UIP bit follows the divider chain alone; other registers are left unforeseen.
  Time ReadStableUntil(std::uint16_t port, Time now) override;

  // The date and time the clock was set to at switch-on (the BIOS derives its tick count and
  // DOS its clock from it).
  const DateTime& PowerOnTime() const { return powerOn_; }
  // Port 70h bit 7 as last written: NMI masked.
  bool NmiDisabled() const { return nmiDisabled_; }

 private:
  enum Register : std::uint8_t {
    kSeconds = 0x00,
    kSecondsAlarm = 0x01,
    kMinutes = 0x02,
    kMinutesAlarm = 0x03,
    kHours = 0x04,
    kHoursAlarm = 0x05,
    kWeekday = 0x06,
    kDay = 0x07,
    kMonth = 0x08,
    kYear = 0x09,
    kA = 0x0A,
    kB = 0x0B,
    kC = 0x0C,
    kD = 0x0D,
    kCentury = 0x32,
  };
  // Register A.
  static constexpr std::uint8_t kUip = 0x80;
  static constexpr std::uint8_t kDividerMask = 0x70;
  static constexpr std::uint8_t kDividerNormal = 0x20;  // 32.768 kHz time base
  static constexpr std::uint8_t kRateMask = 0x0F;
  // Register B.
  static constexpr std::uint8_t kSet = 0x80;
  static constexpr std::uint8_t kPie = 0x40;
  static constexpr std::uint8_t kAie = 0x20;
  static constexpr std::uint8_t kUie = 0x10;
  static constexpr std::uint8_t kBinary = 0x04;
  static constexpr std::uint8_t kHours24 = 0x02;
  // Register C.
  static constexpr std::uint8_t kIrqf = 0x80;
  static constexpr std::uint8_t kPf = 0x40;
  static constexpr std::uint8_t kAf = 0x20;
  static constexpr std::uint8_t kUf = 0x10;

  std::uint8_t ReadRegister(int index);
  void WriteRegister(int index, std::uint8_t value);
  void WriteRegisterA(std::uint8_t value);

  void LoadPowerOnState();
  void LoadCmosDefaults();

  // The divider chain: updates end at origin + 500 ms + k s; periodic edges fall every
  // 2^(rate-1) crystal cycles counted from the origin.
  bool DividerRunning() const { return (ram_[kA] & kDividerMask) == kDividerNormal; }
  Time NextUpdateEnd(Time now) const;
  // Updates run when something can see them: at every access of a register and, while an
  // update or alarm interrupt is enabled, at an event at each update's end. A clock nobody
  // looks at schedules nothing.
  void ScheduleUpdate();
  // Applies, in order, the updates that ended by `now` and were not applied yet.
  void CatchUpUpdates(Time now);
  void EndOfUpdate();
  bool UpdateInProgress(Time now) const;
  // Crystal cycles between periodic edges; 0 when the periodic interrupt is off.
  std::int64_t PeriodicCycles() const;
  std::int64_t PeriodicEdgesBy(Time t) const;
  Time PeriodicEdgeTime(std::int64_t edge) const;
  // Folds the periodic edges seen so far into PF, before the rate or the divider changes.
  void LatchPeriodicFlag();
  std::uint8_t Flags();

  // IRQ 8 follows IRQF; while it is low and PIE is set, an event waits for the next edge.
  void UpdateIrq();

  // The calendar, kept in the registers' own format.
  int Decode(std::uint8_t raw) const;
  std::uint8_t Encode(int value) const;
  int DecodeHours(std::uint8_t raw) const;
  std::uint8_t EncodeHours(int hours) const;
  void AdvanceOneSecond();
  bool AlarmMatches() const;

  Clock& clock_;
  IrqLine irq8_;
  DateTime powerOn_;
  std::array<std::uint8_t, 64> ram_{};
  std::uint8_t index_ = 0;
  bool nmiDisabled_ = false;

  Time dividerOrigin_ = 0;
  Clock::EventId updateEvent_ = 0;
  Time updatesAppliedUntil_ = 0;  // every update that ended by then has been applied
  Clock::EventId periodicEvent_ = 0;
  bool pf_ = false, af_ = false, uf_ = false;
  std::int64_t pfEpoch_ = 0;  // periodic edges already folded into PF or cleared
  bool irqLine_ = false;
};

// Days in `month` (1-12) of a year whose last two digits are `year`: the chip's own leap rule.
int RtcDaysInMonth(int month, int year);
// Day of the week of a calendar date, 1 = Sunday ... 7 = Saturday, as register 6 counts.
int RtcWeekday(int year, int month, int day);

}  // namespace platform
