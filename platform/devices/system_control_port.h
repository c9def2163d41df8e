// Port 61h, the AT's system control port B. Writes: bit 0 GATE2 (the PIT's counter 2), bit 1
// speaker data enable, bits 2-3 parity and channel check enables. Reads give those bits back
// with bit 4 (the refresh request toggle, from counter 1) and bit 5 (counter 2's OUT).
//
// The speaker sounds while OUT2, bit 1 and GATE2 all let the wave through. The port keeps a
// record of the sound for the frontends: whether it sounds now, at what pitch, and how many
// beeps have started, so that a terminal can ring its bell.
#pragma once

#include <cstdint>

#include "platform/core/clock.h"
#include "platform/core/port_bus.h"
#include "platform/core/time.h"

namespace platform {

class Pit8254;

class SystemControlPort : public PortDevice {
 public:
  // Maps port 61h on `ports`; its bits 0, 4 and 5 are wired to `pit` (GATE2, counter 1's
  // refresh toggle, OUT2); `clock` dates the beeps.
  SystemControlPort(const Clock& clock, PortBus& ports, Pit8254& pit);

  std::uint8_t ReadPort(std::uint16_t port) override;
  void WritePort(std::uint16_t port, std::uint8_t value) override;
  // Bits 4 and 5 follow counters 1 and 2 alone; the written bits hold until the next write.
  Time ReadStableUntil(std::uint16_t port, Time now) override;

  // The speaker's state, read without bus cost.
  bool SpeakerOn();
  // Counter 2's tone in Hz while the speaker sounds; 0 when silent.
  double SpeakerFrequency();
  // Beeps started since switch-on, counted at writes of port 61h (the way programs switch a
  // tone on once counter 2 is set): the speaker going from silent to sounding, or sounding a
  // count written to counter 2 since the last beep began.
  std::uint64_t BeepsStarted() const { return beepsStarted_; }
  // When the last beep started (-1: never) and its pitch then, in Hz.
  Time LastBeepStart() const { return lastBeepStart_; }
  double LastBeepFrequency() const { return lastBeepFrequency_; }

 private:
  static constexpr std::uint8_t kGate2 = 0x01;
  static constexpr std::uint8_t kSpeakerData = 0x02;
  static constexpr std::uint8_t kWritable = 0x0F;
  static constexpr std::uint8_t kRefreshToggle = 0x10;
  static constexpr std::uint8_t kOut2 = 0x20;

  const Clock& clock_;
  Pit8254& pit_;
  std::uint8_t control_ = 0;
  std::uint64_t beepsStarted_ = 0;
  std::uint64_t countsAtLastBeep_ = 0;
  Time lastBeepStart_ = -1;
  double lastBeepFrequency_ = 0.0;
};

}  // namespace platform
