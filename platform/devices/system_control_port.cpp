#include "platform/devices/system_control_port.h"

#include <algorithm>

#include "platform/devices/pit.h"

namespace platform {

SystemControlPort::SystemControlPort(const Clock& clock, PortBus& ports, Pit8254& pit)
    : clock_(clock), pit_(pit) {
  ports.Map(0x61, 0x61, this);
  // Counters start with their gate high, so this brings counter 2 into line with the cleared GATE2
  // bit in control_.
  pit_.SetGate(2, false);
}

std::uint8_t SystemControlPort::ReadPort(std::uint16_t) {
  std::uint8_t value = control_;
  if (pit_.RefreshToggle()) value |= kRefreshToggle;
  if (pit_.Out(2)) value |= kOut2;
  return value;
}

Time SystemControlPort::ReadStableUntil(std::uint16_t, Time now) {
  return std::min(pit_.OutStableUntil(1, now), pit_.OutStableUntil(2, now));
}

void SystemControlPort::WritePort(std::uint16_t, std::uint8_t value) {
  const bool wasOn = SpeakerOn();
  control_ = value & kWritable;
  pit_.SetGate(2, (control_ & kGate2) != 0);
  const std::uint64_t counts = pit_.CountsWritten(2);
  if (SpeakerOn() && (!wasOn || counts != countsAtLastBeep_)) {
    ++beepsStarted_;
    countsAtLastBeep_ = counts;
    lastBeepStart_ = clock_.Now();
    lastBeepFrequency_ = SpeakerFrequency();
  }
}

bool SystemControlPort::SpeakerOn() {
  // GATE2 is part of the counter's own condition: a tone runs only with its gate high.
  return (control_ & kSpeakerData) && pit_.ToneRunning(2);
}

double SystemControlPort::SpeakerFrequency() {
  return SpeakerOn() ? pit_.ToneFrequency(2) : 0.0;
}

}  // namespace platform
