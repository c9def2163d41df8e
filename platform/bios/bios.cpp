#include "platform/bios/bios.h"

#include "platform/core/machine.h"
#include "platform/devices/pit.h"
#include "platform/devices/vga.h"

namespace platform {

namespace {

// The speaker tone: counter 2 in mode 3 (square wave), count 0533h, about 896 Hz.
constexpr std::uint8_t kCounter2SquareWave =
    PitControlWord{PitSelect::kCounter2, {PitAccess::kLowThenHigh, 3, false}}.Encode();
static_assert(kCounter2SquareWave == 0xB6);
constexpr std::uint16_t kBeepCount = 0x0533;
constexpr std::uint8_t kSpeakerBits = 0x03;  // port 61h: GATE2 and speaker data
constexpr std::uint8_t kPort61Writable = 0x0F;

}  // namespace

Bios::Bios(Machine& machine, Vga& vga, KeyboardController& keyboard)
    : machine_(machine), memory_(machine.Memory()), vga_(vga), keyboard_(keyboard) {
  VectorTable& vectors = machine_.Vectors();
  vectors.Set(0x10, Vector("bios.int10", [this](Regs& r) { VideoService(r); }));
  vectors.Set(0x09, Vector("bios.int09", [this](Regs&) { KeyboardInterrupt(); }));
  vectors.Set(0x16, Vector("bios.int16", [this](Regs& r) { KeyboardService(r); }));
  vectors.Set(0x1B, Vector("bios.int1b", [](Regs&) {}));

  InitialiseKeyboardData();
  InitialiseEquipmentData();
  SetMode(static_cast<std::uint8_t>(machine_.Settings().videoMode & 0x7F));
}

void Bios::InitialiseEquipmentData() {
  // The equipment word's display bits (what the PC's switches said at power-on): 11b the
  // monochrome display, 10b a colour display in 80 columns. No other equipment is reported.
  const MachineSettings& settings = machine_.Settings();
  const bool monochrome = vga_.Adapter() == VideoAdapter::kMda || settings.videoMode == 7;
  SetBda16(bda::kEquipment, monochrome ? 0x0030 : 0x0020);
  SetBda16(bda::kMemorySize, static_cast<std::uint16_t>(settings.conventionalMemoryKb));
}

Bios::~Bios() {
  if (beepEnd_) machine_.Clock().Cancel(*beepEnd_);
}

[[gnu::hot]] std::uint16_t Bios::TextSegment() const {
  return Bda8(bda::kVideoMode) == 7 ? kMonochromeSegment : kColourSegment;
}

void Bios::Beep(Time duration) {
  // The BIOS programs the chips itself; the service or handler that beeps has paid for it.
  // A real BIOS waits out the tone; here the clock switches it off, so that a beep inside
  // the keyboard interrupt does not hold the program up.
  const PortBus& ports = machine_.Ports();
  ports.Write(0x43, kCounter2SquareWave);
  ports.Write(0x42, static_cast<std::uint8_t>(kBeepCount));
  ports.Write(0x42, static_cast<std::uint8_t>(kBeepCount >> 8));
  ports.Write(0x61, static_cast<std::uint8_t>((ports.Read(0x61) & kPort61Writable) | kSpeakerBits));
  if (beepEnd_) machine_.Clock().Cancel(*beepEnd_);
  beepEnd_ = machine_.Clock().Schedule(machine_.Now() + duration, [this](Time) {
    beepEnd_.reset();
    const PortBus& bus = machine_.Ports();
    bus.Write(0x61, static_cast<std::uint8_t>(bus.Read(0x61) & kPort61Writable & ~kSpeakerBits));
  });
}

std::uint8_t Bios::Bda8(std::uint16_t offset) const {
  return memory_.Read8(bda::kSegment, offset);
}

[[gnu::hot]] std::uint16_t Bios::Bda16(std::uint16_t offset) const {
  return memory_.Read16(bda::kSegment, offset);
}

void Bios::SetBda8(std::uint16_t offset, std::uint8_t value) {
  memory_.Write8(bda::kSegment, offset, value);
}

void Bios::SetBda16(std::uint16_t offset, std::uint16_t value) {
  memory_.Write16(bda::kSegment, offset, value);
}

}  // namespace platform
