#include "platform/devices/vga.h"

namespace platform {

namespace {

// The raster, in dots of the 28.322 MHz clock (28 322 dots per 10^9 ps).
constexpr std::int64_t kDotsPerGigaPs = 28'322;
constexpr std::int64_t kDotsPerCharacter = 9;
constexpr std::int64_t kCharactersPerLine = 100;
constexpr std::int64_t kCharactersShown = 80;
constexpr std::int64_t kLinesPerFrame = 449;
constexpr std::int64_t kLinesShown = 400;
constexpr std::int64_t kRetraceFirstLine = 412;
constexpr std::int64_t kRetraceLines = 2;
constexpr std::int64_t kDotsPerLine = kDotsPerCharacter * kCharactersPerLine;
constexpr std::int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;

// The mode 3 CRTC setting of the VGA BIOS (cursor lines 0Dh-0Eh, at offset 0).
constexpr std::array<std::uint8_t, 25> kMode3Crtc = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

// Text colours 0-15 through the attribute palette: DAC 00h-05h, 14h, 07h, 38h-3Fh.
constexpr std::array<std::uint8_t, 16> kTextPalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The EGA-compatible colour of DAC entry i (0-63): bits 2/1/0 add 2/3 of red/green/blue,
// bits 5/4/3 add 1/3.
Rgb6 EgaColour(int i) {
  const auto level = [i](int two_thirds_bit, int one_third_bit) {
    return static_cast<std::uint8_t>(((i >> two_thirds_bit) & 1) * 42 +
                                     ((i >> one_third_bit) & 1) * 21);
  };
  return Rgb6{level(2, 5), level(1, 4), level(0, 3)};
}

// The dot the raster is at, at time t, and the first picosecond of dot d: exact inverses.
// Whole gigapicoseconds hold whole dots, so each splits into its whole part and a remainder
// whose product stays within 64 bits (a status read is the hottest port of a polling loop).
constexpr Time kGigaPs = 1'000'000'000;
std::int64_t DotAt(Time t) {
  return t / kGigaPs * kDotsPerGigaPs + t % kGigaPs * kDotsPerGigaPs / kGigaPs;
}
Time DotTime(std::int64_t d) {
  return d / kDotsPerGigaPs * kGigaPs +
         (d % kDotsPerGigaPs * kGigaPs + kDotsPerGigaPs - 1) / kDotsPerGigaPs;
}

}  // namespace

std::uint8_t VgaInputStatusAt(Time t) {
  const std::int64_t dots = DotAt(t);
  const std::int64_t in_frame = dots % kDotsPerFrame;
  const std::int64_t line = in_frame / kDotsPerLine;
  const std::int64_t character = in_frame % kDotsPerLine / kDotsPerCharacter;
  std::uint8_t status = 0;
  if (line >= kLinesShown || character >= kCharactersShown) status |= 0x01;
  if (line >= kRetraceFirstLine && line < kRetraceFirstLine + kRetraceLines) status |= 0x08;
  return status;
}

Time VgaInputStatusChangeAfter(Time t) {
  const std::int64_t dots = DotAt(t);
  const std::int64_t frame = dots - dots % kDotsPerFrame;
  const std::int64_t line = dots % kDotsPerFrame / kDotsPerLine;
  const std::int64_t character = dots % kDotsPerLine / kDotsPerCharacter;
  // The status changes where a shown line's text ends, where the next shown line begins, and
  // where the vertical retrace begins and ends; the blank lines around it show one value.
  std::int64_t next = 0;  // the dot of the change, from the frame's start
  if (line < kLinesShown && character < kCharactersShown) {
    next = line * kDotsPerLine + kCharactersShown * kDotsPerCharacter;
  } else if (line + 1 < kLinesShown) {
    next = (line + 1) * kDotsPerLine;
  } else if (line < kRetraceFirstLine) {
    next = kRetraceFirstLine * kDotsPerLine;
  } else if (line < kRetraceFirstLine + kRetraceLines) {
    next = (kRetraceFirstLine + kRetraceLines) * kDotsPerLine;
  } else {
    next = kDotsPerFrame;  // the next frame's first line
  }
  return DotTime(frame + next);
}

const Vga::StatusSpan& Vga::StatusAt(Time t) {
  if (t < status_.from || t >= status_.until) {
    status_ = StatusSpan{t, VgaInputStatusChangeAfter(t), VgaInputStatusAt(t)};
  }
  return status_;
}

Time Vga::ReadStableUntil(std::uint16_t port, Time now) {
  return port == Base() + 0x0A ? StatusAt(now).until : now;
}

Vga::Vga(const Clock& clock, PortBus& ports, bool monochrome) : clock_(clock) {
  ports.Map(0x3B0, 0x3DF, this);
  crtc_ = kMode3Crtc;
  for (int i = 0; i < 16; ++i) attribute_[i] = kTextPalette[i];
  attribute_[kModeControl] = 0x0C;  // blink on, line graphics on
  attribute_[0x11] = 0x00;          // border black
  attribute_[0x12] = 0x0F;          // all four planes shown
  attribute_[0x13] = 0x08;          // 9-dot panning
  attribute_[kColourSelect] = 0x00;
  sequencer_ = {0x03, 0x00, 0x03, 0x00, 0x02};
  graphics_ = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
  for (int i = 0; i < 64; ++i) dac_[i] = EgaColour(i);
  SetMonochrome(monochrome);
}

void Vga::SetMonochrome(bool monochrome) {
  ++changes_;
  misc_output_ = static_cast<std::uint8_t>(monochrome ? misc_output_ & ~1 : misc_output_ | 1);
}

std::uint8_t Vga::ReadPort(std::uint16_t port) {
  const std::uint16_t base = Base();
  if (port >= 0x3B0 && port <= 0x3BF && base != 0x3B0) return 0xFF;
  if (port >= 0x3D0 && port <= 0x3DF && base != 0x3D0) return 0xFF;
  if (port == base + 0x0A) {
    attribute_expects_data_ = false;  // a status read sends 3C0h back to its index state
    return StatusAt(clock_.Now()).value;
  }
  if (port == base + 0x04) return crtc_index_;
  if (port == base + 0x05) return crtc_index_ < kCrtcRegisters ? crtc_[crtc_index_] : 0xFF;
  switch (port) {
    case 0x3C0:
      return attribute_index_;
    case 0x3C1:
      return (attribute_index_ & 0x1F) < kAttributeRegisters ? attribute_[attribute_index_ & 0x1F]
                                                             : 0xFF;
    case 0x3C2:
      return 0x00;  // input status #0: no switch sense, no pending vertical interrupt
    case 0x3C4:
      return sequencer_index_;
    case 0x3C5:
      return sequencer_index_ < sequencer_.size() ? sequencer_[sequencer_index_] : 0xFF;
    case 0x3C6:
      return pel_mask_;
    case 0x3C7:
      return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8:
      return dac_write_index_;
    case 0x3C9:
      return ReadDacData();
    case 0x3CC:
      return misc_output_;
    case 0x3CE:
      return graphics_index_;
    case 0x3CF:
      return graphics_index_ < graphics_.size() ? graphics_[graphics_index_] : 0xFF;
    default:
      return 0xFF;
  }
}

void Vga::WritePort(std::uint16_t port, std::uint8_t value) {
  ++changes_;
  const std::uint16_t base = Base();
  if (port >= 0x3B0 && port <= 0x3BF && base != 0x3B0) return;
  if (port >= 0x3D0 && port <= 0x3DF && base != 0x3D0) return;
  if (port == base + 0x04) {
    crtc_index_ = value;
    return;
  }
  if (port == base + 0x05) {
    if (crtc_index_ < kCrtcRegisters) crtc_[crtc_index_] = value;
    return;
  }
  switch (port) {
    case 0x3C0:
      WriteAttribute(value);
      return;
    case 0x3C2:
      misc_output_ = value;
      return;
    case 0x3C4:
      sequencer_index_ = value;
      return;
    case 0x3C5:
      if (sequencer_index_ < sequencer_.size()) sequencer_[sequencer_index_] = value;
      return;
    case 0x3C6:
      pel_mask_ = value;
      return;
    case 0x3C7:
      dac_read_index_ = value;
      dac_component_ = 0;
      dac_reading_ = true;
      return;
    case 0x3C8:
      dac_write_index_ = value;
      dac_component_ = 0;
      dac_reading_ = false;
      return;
    case 0x3C9:
      WriteDacData(value);
      return;
    case 0x3CE:
      graphics_index_ = value;
      return;
    case 0x3CF:
      if (graphics_index_ < graphics_.size()) graphics_[graphics_index_] = value;
      return;
    default:
      return;
  }
}

void Vga::WriteAttribute(std::uint8_t value) {
  // One port, two meanings: a flip-flop alternates index and data writes.
  if (!attribute_expects_data_) {
    attribute_index_ = value & 0x3F;
  } else if ((attribute_index_ & 0x1F) < kAttributeRegisters) {
    attribute_[attribute_index_ & 0x1F] = value;
  }
  attribute_expects_data_ = !attribute_expects_data_;
}

std::uint8_t Vga::ReadDacData() {
  const Rgb6& entry = dac_[dac_read_index_];
  const std::uint8_t component = dac_component_ == 0   ? entry.r
                                 : dac_component_ == 1 ? entry.g
                                                       : entry.b;
  if (++dac_component_ == 3) {
    dac_component_ = 0;
    ++dac_read_index_;  // wraps after 255
  }
  return component;
}

void Vga::WriteDacData(std::uint8_t value) {
  dac_pending_[dac_component_] = value & 0x3F;  // six bits per component
  if (++dac_component_ == 3) {
    dac_[dac_write_index_] = Rgb6{dac_pending_[0], dac_pending_[1], dac_pending_[2]};
    dac_component_ = 0;
    ++dac_write_index_;
  }
}

std::array<Rgb6, 16> Vga::TextColours() const {
  std::array<Rgb6, 16> colours{};
  const std::uint8_t mode = attribute_[kModeControl];
  const std::uint8_t select = attribute_[kColourSelect];
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t palette = attribute_[i] & 0x3F;
    // Colour select supplies DAC bits 7-6, and bits 5-4 too when mode control bit 7 says so.
    std::uint8_t index = static_cast<std::uint8_t>((select & 0x0C) << 4);
    index |= (mode & 0x80) ? static_cast<std::uint8_t>((select & 0x03) << 4 | (palette & 0x0F))
                           : palette;
    colours[i] = dac_[index & pel_mask_];
  }
  return colours;
}

}  // namespace platform
