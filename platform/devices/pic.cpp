#include "platform/devices/pic.h"

namespace platform {

[[gnu::hot]] int PicChooseRequest(std::uint8_t irr, std::uint8_t imr, std::uint8_t isr) {
  const std::uint8_t wanted = irr & static_cast<std::uint8_t>(~imr);
  for (int level = 0; level < 8; ++level) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << level);
    if (isr & bit) return -1;  // nothing of equal or lower priority interrupts a served level
    if (wanted & bit) return level;
  }
  return -1;
}

std::uint8_t Pic8259::Read(int a0) {
  if (a0) return imr_;
  if (poll_) {
    // Poll byte: bit 7 set when a request was pending, level in bits 2-0; acknowledges it.
    poll_ = false;
    const int level = Choose();
    if (level < 0) return 0;
    irr_ &= static_cast<std::uint8_t>(~(1u << level));
    isr_ |= static_cast<std::uint8_t>(1u << level);
    return static_cast<std::uint8_t>(0x80 | level);
  }
  return readIsr_ ? isr_ : irr_;
}

[[gnu::hot]] void Pic8259::Write(int a0, std::uint8_t value) {
  if (a0 == 0) {
    if (value & 0x10) {
      // ICW1: starts the initialisation sequence, clears the mask, selects IRR reads.
      expectIcw3_ = (value & 0x02) == 0;  // SNGL = 0: cascaded
      expectIcw4_ = (value & 0x01) != 0;
      imr_ = 0;
      isr_ = 0;
      irr_ = 0;
      readIsr_ = false;
      poll_ = false;
      initStep_ = InitStep::kIcw2;
      return;
    }
    if ((value & 0x18) == 0x00) {
      EndOfInterrupt(value);  // OCW2
      return;
    }
    if ((value & 0x18) == 0x08) {
      // OCW3: bit 2 poll; bits 1-0 = 10 read IRR, 11 read ISR, otherwise unchanged.
      if (value & 0x04) poll_ = true;
      if ((value & 0x03) == 0x02) readIsr_ = false;
      if ((value & 0x03) == 0x03) readIsr_ = true;
    }
    return;
  }
  switch (initStep_) {
    case InitStep::kIcw2:
      vectorBase_ = static_cast<std::uint8_t>(value & 0xF8);
      initStep_ = expectIcw3_ ? InitStep::kIcw3 : expectIcw4_ ? InitStep::kIcw4 : InitStep::kNone;
      return;
    case InitStep::kIcw3:
      // Master: bit map of inputs with slaves; slave: its identity. This model wires the slave
      // on IR2 whatever is written, as the AT board does.
      initStep_ = expectIcw4_ ? InitStep::kIcw4 : InitStep::kNone;
      return;
    case InitStep::kIcw4:
      initStep_ = InitStep::kNone;  // 8086 mode, normal EOI: the only mode a PC uses
      return;
    case InitStep::kNone:
      imr_ = value;  // OCW1
      return;
  }
}

[[gnu::hot]] void Pic8259::EndOfInterrupt(std::uint8_t ocw2) {
  const int command = ocw2 >> 5;
  if (command == 0b001 || command == 0b101) {
    // Non-specific EOI (also with rotation, which this model does not do): clears the
    // highest-priority level in service.
    for (int level = 0; level < 8; ++level) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << level);
      if (isr_ & bit) {
        isr_ &= static_cast<std::uint8_t>(~bit);
        return;
      }
    }
  } else if (command == 0b011 || command == 0b111) {
    isr_ &= static_cast<std::uint8_t>(~(1u << (ocw2 & 7)));  // specific EOI
  }
}

[[gnu::hot]] void Pic8259::SetLine(int level, bool high) {
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << level);
  const bool wasHigh = (lines_ & bit) != 0;
  if (high && !wasHigh) irr_ |= bit;
  lines_ = high ? (lines_ | bit) : (lines_ & static_cast<std::uint8_t>(~bit));
}

[[gnu::hot]] int Pic8259::Acknowledge() {
  const int level = Choose();
  if (level < 0) return 7;
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << level);
  irr_ &= static_cast<std::uint8_t>(~bit);
  isr_ |= bit;
  return level;
}

PicPair::PicPair() {
  InitialiseAsBios();
}

void PicPair::InitialiseAsBios() {
  WritePort(0x20, 0x11);
  WritePort(0x21, 0x08);
  WritePort(0x21, 0x04);
  WritePort(0x21, 0x01);
  WritePort(0xA0, 0x11);
  WritePort(0xA1, 0x70);
  WritePort(0xA1, 0x02);
  WritePort(0xA1, 0x01);
  // The AT BIOS leaves the timer, keyboard, cascade and floppy open on the master and the
  // clock, IRQ 9, the coprocessor and the hard disk open on the slave.
  WritePort(0x21, 0xB8);
  WritePort(0xA1, 0x9C);
}

std::uint8_t PicPair::ReadPort(std::uint16_t port) {
  std::uint8_t value;
  if (port == 0x20 || port == 0x21) {
    value = master_.Read(port & 1);
  } else {
    value = slave_.Read(port & 1);
  }
  UpdateOutputs();  // a poll read acknowledges
  return value;
}

[[gnu::hot]] void PicPair::WritePort(std::uint16_t port, std::uint8_t value) {
  if (port == 0x20 || port == 0x21) {
    master_.Write(port & 1, value);
  } else {
    slave_.Write(port & 1, value);
  }
  UpdateOutputs();
}

[[gnu::hot]] void PicPair::SetIrqLine(int irq, bool high) {
  if (irq < 8) {
    if (irq != 2) master_.SetLine(irq, high);
  } else {
    slave_.SetLine(irq - 8, high);
  }
  UpdateOutputs();
}

void PicPair::PulseIrq(int irq) {
  SetIrqLine(irq, true);
  SetIrqLine(irq, false);
}

[[gnu::hot]] void PicPair::UpdateOutputs() {
  master_.SetLine(2, slave_.HasRequest());
  SetIntr(master_.HasRequest());
}

[[gnu::hot]] std::uint8_t PicPair::Acknowledge() {
  const int level = master_.Acknowledge();
  std::uint8_t vector;
  if (level == 2) {
    vector = static_cast<std::uint8_t>(slave_.VectorBase() + slave_.Acknowledge());
  } else {
    vector = static_cast<std::uint8_t>(master_.VectorBase() + level);
  }
  UpdateOutputs();
  return vector;
}

}  // namespace platform
