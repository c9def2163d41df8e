// The VGA's registers that text-mode programs touch: input status #1 (3DAh, 3BAh in
// monochrome), the DAC (3C6h-3C9h), the attribute controller (3C0h/3C1h), the CRTC (3D4h/3D5h,
// 3B4h/3B5h in monochrome), the miscellaneous output register (3C2h write, 3CCh read) whose
// bit 0 picks the colour or monochrome addresses, and the sequencer and graphics index/data
// pairs, kept as plain registers.
//
// Retrace and display-enable come from the emulated clock with the 80 x 25 text timing:
// 28.322 MHz dots, 9-dot characters, 100 characters a line (80 shown), 449 lines a frame (400
// shown, vertical sync on lines 412-413): a line of 31.778 us, a frame of 14.268 ms (70.086 Hz).
// Every mode uses this timing; the emulated adapter does not switch dot clocks.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/clock.h"
#include "platform/core/port_bus.h"
#include "platform/core/time.h"

namespace platform {

// One DAC entry.
struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // 6-bit DAC values, 0-63
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// Input status #1 as the raster gives it at time t: bit 0 display disabled, bit 3 vertical
// retrace, the other bits 0.
std::uint8_t VgaInputStatusAt(Time t);
// The first time after t at which input status #1 differs from its value at t.
Time VgaInputStatusChangeAfter(Time t);

class Vga : public PortDevice {
 public:
  static constexpr int kDacEntries = 256;

  // Maps ports 3B0h-3DFh on `ports` and reads the raster position from `clock`; starts with the
  // monochrome addresses when `monochrome`.
  Vga(const Clock& clock, PortBus& ports, bool monochrome);

  std::uint8_t ReadPort(std::uint16_t port) override;
  void WritePort(std::uint16_t port, std::uint8_t value) override;
  // Input status #1 follows the raster alone; every other port is left unforeseen.
  Time ReadStableUntil(std::uint16_t port, Time now) override;

  // The BIOS video service calls this when it sets mode 7 (true) or a colour mode (false):
  // the CRTC and input status move to 3B4h/3B5h/3BAh or 3D4h/3D5h/3DAh.
  void SetMonochrome(bool monochrome);
  bool Monochrome() const { return (misc_output_ & 1) == 0; }

  // Direct register access for the BIOS video service, which charges its own cost.
  std::uint8_t CrtcRegister(int index) const { return crtc_[index % kCrtcRegisters]; }
  void SetCrtcRegister(int index, std::uint8_t value) {
    ++changes_;
    crtc_[index % kCrtcRegisters] = value;
  }
  // A count that grows with every register write: unchanged, the registers are as they were.
  std::uint64_t Changes() const { return changes_; }

  // What the frontends show, read without any time cost.
  std::array<Rgb6, 16> TextColours() const;
  Rgb6 DacEntry(int index) const { return dac_[index & 0xFF]; }
  bool BlinkEnabled() const { return (attribute_[kModeControl] & 0x08) != 0; }
  std::uint16_t CursorLocation() const { return Word(0x0E); }
  std::uint16_t StartAddress() const { return Word(0x0C); }
  int CursorStart() const { return crtc_[0x0A] & 0x1F; }
  int CursorEnd() const { return crtc_[0x0B] & 0x1F; }
  // Bit 5 of register 0Ah turns the cursor off; so does a start line below the end line.
  bool CursorVisible() const { return !(crtc_[0x0A] & 0x20) && CursorStart() <= CursorEnd(); }

 private:
  static constexpr int kCrtcRegisters = 25;
  static constexpr int kAttributeRegisters = 21;
  static constexpr int kModeControl = 0x10;
  static constexpr int kColourSelect = 0x14;

  std::uint16_t Word(int high_index) const {
    return static_cast<std::uint16_t>(crtc_[high_index] << 8 | crtc_[high_index + 1]);
  }
  // The port base of the CRTC and input status that the misc output register selects.
  std::uint16_t Base() const { return Monochrome() ? 0x3B0 : 0x3D0; }
  void WriteAttribute(std::uint8_t value);
  std::uint8_t ReadDacData();
  void WriteDacData(std::uint8_t value);

  const Clock& clock_;
  std::uint8_t misc_output_ = 0x67;  // colour addresses, 28 MHz clock, 400-line polarity
  std::uint64_t changes_ = 0;
  // Input status #1 from the last time it was worked out, and the span of emulated time over
  // which it holds: a program that waits for a retrace reads it many times within one span,
  // and each working out is a few 64-bit divisions.
  struct StatusSpan {
    Time from = 1, until = 0;  // empty at first
    std::uint8_t value = 0;
  };
  StatusSpan status_;
  const StatusSpan& StatusAt(Time t);
  std::array<std::uint8_t, kCrtcRegisters> crtc_{};
  std::uint8_t crtc_index_ = 0;
  std::array<std::uint8_t, kAttributeRegisters> attribute_{};
  std::uint8_t attribute_index_ = 0x20;  // palette address source set: the screen shows
  bool attribute_expects_data_ = false;
  std::array<std::uint8_t, 5> sequencer_{};
  std::uint8_t sequencer_index_ = 0;
  std::array<std::uint8_t, 9> graphics_{};
  std::uint8_t graphics_index_ = 0;

  std::array<Rgb6, kDacEntries> dac_{};
  std::uint8_t pel_mask_ = 0xFF;
  std::uint8_t dac_write_index_ = 0;
  std::uint8_t dac_read_index_ = 0;
  int dac_component_ = 0;  // 0 red, 1 green, 2 blue
  bool dac_reading_ = false;
  std::array<std::uint8_t, 3> dac_pending_{};
};

}  // namespace platform
