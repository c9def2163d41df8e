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

namespace platform {

// An adapter's 80 x 25 text raster: its dot clock as dots per period of picoseconds, the
// character cell's width in dots, and the lines and characters of a frame.
struct Raster {
  std::int64_t dots_per_period;
  Time period;
  std::int64_t dots_per_character;
  std::int64_t characters_per_line;
  std::int64_t characters_shown;
  std::int64_t lines_per_frame;
  std::int64_t lines_shown;
  std::int64_t retrace_first_line;  // the vertical sync that the status port shows
  std::int64_t retrace_lines;       // 0: the status port shows no vertical retrace

  constexpr std::int64_t DotsPerLine() const { return dots_per_character * characters_per_line; }
  constexpr std::int64_t DotsPerFrame() const { return DotsPerLine() * lines_per_frame; }
};

// The VGA in its 400-line text modes: 28.322 MHz dots, 9-dot characters, 100 characters a line
// (80 shown), 449 lines a frame (400 shown, vertical sync on lines 412-413): a line of
// 31.778 us, a frame of 14.268 ms (70.086 Hz).
inline constexpr Raster kVgaRaster{28'322, 1'000'000'000, 9, 100, 80, 449, 400, 412, 2};
// The EGA on its enhanced colour display, 350 lines: 16.257 MHz dots, 8-dot characters, 93
// characters a line, 365 lines a frame, sync from line 350 for 13 lines (its BIOS's CRTC values
// 5Bh, 6Ch, 5Eh and 2Bh): a line of 45.77 us (21.85 kHz), a frame of 16.71 ms (59.86 Hz).
inline constexpr Raster kEgaRaster{16'257, 1'000'000'000, 8, 93, 80, 365, 350, 350, 13};
// The CGA in 80-column text: 14.31818 MHz dots, 8-dot characters, 114 characters a line, 262
// lines a frame (200 shown), its 6845's 16-line vertical sync from line 224: a line of
// 63.69 us (15.70 kHz), a frame of 16.69 ms (59.92 Hz).
inline constexpr Raster kCgaRaster{1'431'818, 100'000'000'000, 8, 114, 80, 262, 200, 224, 16};
// The monochrome adapter: 16.257 MHz dots, 9-dot characters, 98 characters a line, 370 lines
// a frame (350 shown): a line of 54.26 us (18.43 kHz), a frame of 20.07 ms (49.82 Hz). Its
// status port shows the horizontal drive only.
inline constexpr Raster kMdaRaster{16'257, 1'000'000'000, 9, 98, 80, 370, 350, 0, 0};

const Raster& RasterOf(VideoAdapter adapter);
// Input status #1 as the raster gives it at time t: bit 0 display disabled, bit 3 vertical
// retrace (when the raster shows one), the other bits 0.
std::uint8_t InputStatusAt(const Raster& raster, Time t);
// Input status #1 at t and the span of time from t over which it holds: `until` is the first
// picosecond at which it differs.
struct StatusSpan {
  Time from = 1, until = 0;  // the default is empty
  std::uint8_t value = 0;
};
StatusSpan InputStatusSpanAt(const Raster& raster, Time t);
// The first time after t at which input status #1 differs from its value at t.
Time InputStatusChangeAfter(const Raster& raster, Time t);

// One DAC entry.
struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // 6-bit DAC values, 0-63
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// The same for the VGA.
std::uint8_t VgaInputStatusAt(Time t);
Time VgaInputStatusChangeAfter(Time t);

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
           (adapter_ != VideoAdapter::kCga && (misc_output_ & 1) == 0);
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

  std::uint16_t Word(int high_index) const {
    return static_cast<std::uint16_t>(crtc_[high_index] << 8 | crtc_[high_index + 1]);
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
  const Raster& raster_;
  std::uint8_t misc_output_ = 0x67;  // colour addresses, 28 MHz clock, 400-line polarity
  std::uint64_t changes_ = 0;
  // Input status #1 from the last time it was worked out, and the span of emulated time over
  // which it holds: a program that waits for a retrace reads it many times within one span,
  // and each working out is a few 64-bit divisions.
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
