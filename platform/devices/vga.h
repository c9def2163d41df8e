// The display adapter's registers that text-mode programs touch. The machine has one adapter:
// the VGA, or one of the three before it, which answer fewer ports (below). For the VGA: the
// registers that text-mode programs touch: input status #1 (3DAh, 3BAh in
// monochrome), the DAC (3C6h-3C9h), the attribute controller (3C0h/3C1h), the CRTC (3D4h/3D5h,
// 3B4h/3B5h in monochrome), the miscellaneous output register (3C2h write, 3CCh read) whose
// bit 0 picks the colour or monochrome addresses, and the sequencer and graphics index/data
// pairs, kept as plain registers.
//
// Retrace and display-enable come from the emulated clock with the adapter's 80 x 25 text
// timing (Raster, below). Every mode uses its adapter's timing; no adapter switches dot clocks.
//
// The older adapters: the EGA has no DAC (3C6h-3C9h) and its attribute controller, CRTC and
// miscellaneous output cannot be read back; the CGA answers only 3D0h-3DFh (its CRTC and
// status) and has no mode 7; the monochrome adapter answers only 3B0h-3BFh, and its status
// port 3BAh has no vertical retrace bit (bit 3 is the video signal, read here as 0; bits 7-4
// are not driven and read 1).
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/clock.h"
#include "platform/core/port_bus.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/devices/raster.h"
#include "platform/devices/status_walk.h"

namespace platform {

// One DAC entry.
struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // 6-bit DAC values, 0-63
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

class Vga : public PortDevice {
 public:
  static constexpr int kDacEntries = 256;

  // Maps ports 3B0h-3DFh on `ports` and reads the raster position from `clock`; starts with the
  // monochrome addresses when `monochrome` (always on the monochrome adapter, never on the CGA).
  Vga(const Clock& clock, PortBus& ports, VideoAdapter adapter, bool monochrome);

  std::uint8_t ReadPort(std::uint16_t port) override;
  void WritePort(std::uint16_t port, std::uint8_t value) override;
  // Input status #1 follows the raster alone; every other port is left unforeseen.
  Time ReadStableUntil(std::uint16_t port, Time now) override;
  // Input status #1 from its spans; every other port is left unforeseen.
  Time FirstReadGiving(std::uint16_t port, Time from, Time limit, std::uint8_t mask,
                       std::uint8_t state) override;

  // The BIOS video service calls this when it sets mode 7 (true) or a colour mode (false):
  // the CRTC and input status move to 3B4h/3B5h/3BAh or 3D4h/3D5h/3DAh. The monochrome
  // adapter and the CGA have their addresses fixed.
  void SetMonochrome(bool monochrome);
  bool Monochrome() const {
    return adapter_ == VideoAdapter::kMda ||
           (adapter_ != VideoAdapter::kCga && (miscOutput_ & 1) == 0);
  }
  VideoAdapter Adapter() const { return adapter_; }
  // Whether the adapter can show text mode `mode` (the CGA has no mode 7; the monochrome
  // adapter has nothing else).
  bool HasMode(int mode) const;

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

  std::uint16_t Word(int highIndex) const {
    return static_cast<std::uint16_t>(crtc_[highIndex] << 8 | crtc_[highIndex + 1]);
  }
  // The port base of the CRTC and input status that the misc output register selects.
  std::uint16_t Base() const { return Monochrome() ? 0x3B0 : 0x3D0; }
  void WriteAttribute(std::uint8_t value);
  std::uint8_t ReadDacData();
  void WriteDacData(std::uint8_t value);

  // Whether the adapter answers `port` at all; an undecoded port reads FFh and drops writes.
  bool Decodes(std::uint16_t port) const;
  bool ReadsBack(std::uint16_t port) const;
  std::uint8_t ReadStatus();

  const Clock& clock_;
  VideoAdapter adapter_;
  std::uint8_t miscOutput_ = 0x67;  // colour addresses, 28 MHz clock, 400-line polarity
  std::uint64_t changes_ = 0;
  // Input status #1 from the last time it was worked out, and the span of emulated time over
  // which it holds: a program that waits for a retrace reads it many times within one span,
  // and each working out is a few 64-bit divisions; a wait for a state walks on from span to
  // span.
  StatusWalk status_;
  const StatusSpan& StatusAt(Time t) { return status_.At(t); }
  std::array<std::uint8_t, kCrtcRegisters> crtc_{};
  std::uint8_t crtcIndex_ = 0;
  std::array<std::uint8_t, kAttributeRegisters> attribute_{};
  std::uint8_t attributeIndex_ = 0x20;  // palette address source set: the screen shows
  bool attributeExpectsData_ = false;
  std::array<std::uint8_t, 5> sequencer_{};
  std::uint8_t sequencerIndex_ = 0;
  std::array<std::uint8_t, 9> graphics_{};
  std::uint8_t graphicsIndex_ = 0;

  std::array<Rgb6, kDacEntries> dac_{};
  std::uint8_t pelMask_ = 0xFF;
  std::uint8_t dacWriteIndex_ = 0;
  std::uint8_t dacReadIndex_ = 0;
  int dacComponent_ = 0;  // 0 red, 1 green, 2 blue
  bool dacReading_ = false;
  std::array<std::uint8_t, 3> dacPending_{};
};

}  // namespace platform
