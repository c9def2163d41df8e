#include "platform/devices/vga.h"

#include <algorithm>

namespace platform {

namespace {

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
  const auto level = [i](int twoThirdsBit, int oneThirdBit) {
    return static_cast<std::uint8_t>(((i >> twoThirdsBit) & 1) * 42 +
                                     ((i >> oneThirdBit) & 1) * 21);
  };
  return Rgb6{level(2, 5), level(1, 4), level(0, 3)};
}

}  // namespace

Time Vga::ReadStableUntil(std::uint16_t port, Time now) {
  return port == Base() + 0x0A ? StatusAt(now).until : now;
}

Time Vga::FirstReadGiving(std::uint16_t port, Time from, Time limit, std::uint8_t mask,
                          std::uint8_t state) {
  if (port != Base() + 0x0A) return from;
  const std::uint8_t undriven = adapter_ == VideoAdapter::kMda ? 0xF0 : 0x00;
  if (from >= limit) return limit;
  const StatusSpan* span = &status_.At(from);
  while (((span->value | undriven) & mask) != state) {
    if (span->until >= limit) return limit;
    span = &status_.Next();
  }
  return std::max(from, span->from);
}

Vga::Vga(const Clock& clock, PortBus& ports, VideoAdapter adapter, bool monochrome)
    : clock_(clock), adapter_(adapter), status_(RasterOf(adapter)) {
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
  miscOutput_ = static_cast<std::uint8_t>(monochrome ? miscOutput_ & ~1 : miscOutput_ | 1);
}

bool Vga::HasMode(int mode) const {
  if (adapter_ == VideoAdapter::kMda) return mode == 7;
  if (adapter_ == VideoAdapter::kCga) return mode != 7;
  return true;
}

bool Vga::Decodes(std::uint16_t port) const {
  const std::uint16_t base = Base();
  if (port >= 0x3B0 && port <= 0x3BF) return base == 0x3B0;
  if (port >= 0x3D0 && port <= 0x3DF) return base == 0x3D0;
  // 3C0h-3CFh: the EGA's and the VGA's own registers; the EGA has no DAC.
  switch (adapter_) {
    case VideoAdapter::kVga:
      return true;
    case VideoAdapter::kEga:
      return port < 0x3C6 || port > 0x3C9;
    case VideoAdapter::kCga:
    case VideoAdapter::kMda:
      return false;
  }
  return false;
}

bool Vga::ReadsBack(std::uint16_t port) const {
  // The EGA's registers are write-only, but for its status ports.
  if (adapter_ != VideoAdapter::kEga) return true;
  return port == Base() + 0x0A || port == 0x3C2;
}

std::uint8_t Vga::ReadStatus() {
  attributeExpectsData_ = false;  // a status read sends 3C0h back to its index state
  const std::uint8_t status = StatusAt(clock_.Now()).value;
  // The monochrome adapter's bits 7-4 are not driven.
  return adapter_ == VideoAdapter::kMda ? static_cast<std::uint8_t>(0xF0 | status) : status;
}

std::uint8_t Vga::ReadPort(std::uint16_t port) {
  if (!Decodes(port) || !ReadsBack(port)) return 0xFF;
  const std::uint16_t base = Base();
  if (port == base + 0x0A) return ReadStatus();
  if (port == base + 0x04) return crtcIndex_;
  if (port == base + 0x05) return crtcIndex_ < kCrtcRegisters ? crtc_[crtcIndex_] : 0xFF;
  switch (port) {
    case 0x3C0:
      return attributeIndex_;
    case 0x3C1:
      return (attributeIndex_ & 0x1F) < kAttributeRegisters ? attribute_[attributeIndex_ & 0x1F]
                                                            : 0xFF;
    case 0x3C2:
      return 0x00;  // input status #0: no switch sense, no pending vertical interrupt
    case 0x3C4:
      return sequencerIndex_;
    case 0x3C5:
      return sequencerIndex_ < sequencer_.size() ? sequencer_[sequencerIndex_] : 0xFF;
    case 0x3C6:
      return pelMask_;
    case 0x3C7:
      return dacReading_ ? 0x03 : 0x00;
    case 0x3C8:
      return dacWriteIndex_;
    case 0x3C9:
      return ReadDacData();
    case 0x3CC:
      return miscOutput_;
    case 0x3CE:
      return graphicsIndex_;
    case 0x3CF:
      return graphicsIndex_ < graphics_.size() ? graphics_[graphicsIndex_] : 0xFF;
    default:
      return 0xFF;
  }
}

void Vga::WritePort(std::uint16_t port, std::uint8_t value) {
  if (!Decodes(port)) return;
  ++changes_;
  const std::uint16_t base = Base();
  if (port == base + 0x04) {
    crtcIndex_ = value;
    return;
  }
  if (port == base + 0x05) {
    if (crtcIndex_ < kCrtcRegisters) crtc_[crtcIndex_] = value;
    return;
  }
  switch (port) {
    case 0x3C0:
      WriteAttribute(value);
      return;
    case 0x3C2:
      miscOutput_ = value;
      return;
    case 0x3C4:
      sequencerIndex_ = value;
      return;
    case 0x3C5:
      if (sequencerIndex_ < sequencer_.size()) sequencer_[sequencerIndex_] = value;
      return;
    case 0x3C6:
      pelMask_ = value;
      return;
    case 0x3C7:
      dacReadIndex_ = value;
      dacComponent_ = 0;
      dacReading_ = true;
      return;
    case 0x3C8:
      dacWriteIndex_ = value;
      dacComponent_ = 0;
      dacReading_ = false;
      return;
    case 0x3C9:
      WriteDacData(value);
      return;
    case 0x3CE:
      graphicsIndex_ = value;
      return;
    case 0x3CF:
      if (graphicsIndex_ < graphics_.size()) graphics_[graphicsIndex_] = value;
      return;
    default:
      return;
  }
}

void Vga::WriteAttribute(std::uint8_t value) {
  // One port, two meanings: a flip-flop alternates index and data writes.
  if (!attributeExpectsData_) {
    attributeIndex_ = value & 0x3F;
  } else if ((attributeIndex_ & 0x1F) < kAttributeRegisters) {
    attribute_[attributeIndex_ & 0x1F] = value;
  }
  attributeExpectsData_ = !attributeExpectsData_;
}

std::uint8_t Vga::ReadDacData() {
  const Rgb6& entry = dac_[dacReadIndex_];
  const std::uint8_t component = dacComponent_ == 0   ? entry.r
                                 : dacComponent_ == 1 ? entry.g
                                                      : entry.b;
  if (++dacComponent_ == 3) {
    dacComponent_ = 0;
    ++dacReadIndex_;  // wraps after 255
  }
  return component;
}

void Vga::WriteDacData(std::uint8_t value) {
  dacPending_[dacComponent_] = value & 0x3F;  // six bits per component
  if (++dacComponent_ == 3) {
    dac_[dacWriteIndex_] = Rgb6{dacPending_[0], dacPending_[1], dacPending_[2]};
    dacComponent_ = 0;
    ++dacWriteIndex_;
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
    colours[i] = dac_[index & pelMask_];
  }
  return colours;
}

}  // namespace platform
