#include "platform/devices/system_control_port.h"

#include "platform/core/machine.h"
#include "platform/devices/pit.h"

namespace platform {

SystemControlPort::SystemControlPort(Machine& machine) : machine_(machine) {
  machine_.ports().Map(0x61, 0x61, this);
  machine_.pit().SetGate(2, false);
}

std::uint8_t SystemControlPort::ReadPort(std::uint16_t) {
  Pit8254& pit = machine_.pit();
  std::uint8_t value = control_;
  if (pit.RefreshToggle()) value |= kRefreshToggle;
  if (pit.Out(2)) value |= kOut2;
  return value;
}

void SystemControlPort::WritePort(std::uint16_t, std::uint8_t value) {
  const bool was_on = SpeakerOn();
  control_ = value & kWritable;
  machine_.pit().SetGate(2, (control_ & kGate2) != 0);
  const std::uint64_t counts = machine_.pit().CountsWritten(2);
  if (SpeakerOn() && (!was_on || counts != counts_at_last_beep_)) {
    ++beeps_started_;
    counts_at_last_beep_ = counts;
    last_beep_start_ = machine_.Now();
    last_beep_frequency_ = SpeakerFrequency();
  }
}

bool SystemControlPort::SpeakerOn() {
  // GATE2 is part of the counter's own condition: a tone runs only with its gate high.
  return (control_ & kSpeakerData) && machine_.pit().ToneRunning(2);
}

double SystemControlPort::SpeakerFrequency() {
  return SpeakerOn() ? machine_.pit().ToneFrequency(2) : 0.0;
}

}  // namespace platform
