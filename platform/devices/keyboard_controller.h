// The keyboard controller (the AT's 8042) at ports 60h and 64h. It holds the strokes the user
// typed: one in its output buffer, the rest waiting behind it. A byte in the output buffer
// holds IRQ 1 asserted until it is read from port 60h (the BIOS keyboard handler does that);
// the read drops the line, and the next waiting stroke moves into the buffer at once and
// raises it again, which the 8259 latches and serves after the handler's EOI.
//
// Strokes arrive already decoded into the BIOS's (character, scan code) pair with their shift
// flags, since a terminal reports keys, not key-switch make and break codes: port 60h gives
// the scan code, and the BIOS handler takes the whole pair. Commands written to 60h and 64h
// (LEDs, typematic rate, self-test) are not modelled and are ignored.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/core/input_events.h"
#include "platform/core/port_bus.h"
#include "platform/devices/pic.h"

namespace platform {

class KeyboardController : public PortDevice {
 public:
  // Status register (port 64h) bits.
  static constexpr std::uint8_t kOutputBufferFull = 0x01;
  static constexpr std::uint8_t kSystemFlag = 0x04;    // self-test passed
  static constexpr std::uint8_t kNotInhibited = 0x10;  // the keyboard switch is unlocked

  // Maps ports 60h and 64h on `ports`; raises its requests on `irq1`.
  KeyboardController(PortBus& ports, IrqLine irq1);

  std::uint8_t ReadPort(std::uint16_t port) override;
  void WritePort(std::uint16_t port, std::uint8_t value) override;

  // A key typed by the user: into the output buffer (raising IRQ 1) when it is empty, else it
  // waits behind the stroke there.
  void Type(const KeyStroke& key);
  // The BIOS keyboard handler reads port 60h, as the whole decoded stroke and without bus
  // cost (its cost is the handler's): the buffer empties as at a read of port 60h. Nothing
  // when the buffer is empty.
  std::optional<KeyStroke> TakeStroke();
  // A stroke is in the output buffer (status bit 0).
  bool HasStroke() const { return outputFull_; }
  // The strokes typed that the BIOS has not taken yet: the one in the output buffer and those
  // behind it.
  std::size_t StrokesHeld() const { return (outputFull_ ? 1 : 0) + waiting_.size(); }

 private:
  // The read of port 60h: empties the output buffer, drops IRQ 1, and moves the next waiting
  // stroke in.
  void OutputBufferRead();
  void Load(const KeyStroke& key);

  IrqLine irq1_;
  KeyStroke output_{};  // what port 60h gives (its scan code), also once read
  bool outputFull_ = false;
  std::deque<KeyStroke> waiting_;
};

}  // namespace platform
