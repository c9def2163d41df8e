// The two 8259A interrupt controllers of the AT: master at 20h/21h, slave at A0h/A1h with its
// INT output on the master's IR2. Edge-triggered, fixed priority (IRQ 0 highest, the slave's
// levels 8-15 in IR2's place), normal end of interrupt.
#pragma once

#include <cstdint>

#include "platform/core/interrupt_controller.h"
#include "platform/core/port_bus.h"

namespace platform {

// The priority decision of one chip, kept pure so that it can be tested on its own: the level
// (0-7) that the chip grants next, which is the highest-priority unmasked request that
// outranks every level in service; -1 when there is none.
int PicChooseRequest(std::uint8_t irr, std::uint8_t imr, std::uint8_t isr);

class Pic8259 {
 public:
  // A0 is the low address line: 0 for 20h/A0h, 1 for 21h/A1h.
  std::uint8_t Read(int a0);
  void Write(int a0, std::uint8_t value);

  // The level of input line `level` (0-7); a rising edge sets its request bit, masked or not.
  void SetLine(int level, bool high);
  bool Line(int level) const { return (lines_ >> level) & 1; }

  // INT output: a request the chip would grant now.
  bool HasRequest() const { return Choose() >= 0; }
  // Interrupt acknowledge: moves the granted level from the request to the in-service register
  // and returns it; 7 with nothing set in service when the request vanished (the spurious case).
  int Acknowledge();
  std::uint8_t VectorBase() const { return vectorBase_; }

  std::uint8_t Irr() const { return irr_; }
  std::uint8_t Isr() const { return isr_; }
  std::uint8_t Imr() const { return imr_; }

 private:
  enum class InitStep { kNone, kIcw2, kIcw3, kIcw4 };

  int Choose() const { return PicChooseRequest(irr_, imr_, isr_); }
  void EndOfInterrupt(std::uint8_t ocw2);

  std::uint8_t irr_ = 0;
  std::uint8_t isr_ = 0;
  std::uint8_t imr_ = 0xFF;
  std::uint8_t lines_ = 0;
  std::uint8_t vectorBase_ = 0;
  InitStep initStep_ = InitStep::kNone;
  bool expectIcw3_ = false;
  bool expectIcw4_ = false;
  bool readIsr_ = false;  // OCW3: reads of the command port give ISR instead of IRR
  bool poll_ = false;     // OCW3 poll command: the next command-port read is the poll byte
};

class PicPair : public PortDevice, public InterruptController {
 public:
  PicPair();

  // Sets the BIOS's initialisation: ICW1 11h, ICW2 08h/70h, ICW3 04h/02h, ICW4 01h, and the
  // masks the AT BIOS leaves behind.
  void InitialiseAsBios();

  std::uint8_t ReadPort(std::uint16_t port) override;
  void WritePort(std::uint16_t port, std::uint8_t value) override;

  // IRQ lines 0-15 (2 is the cascade and is not a device line).
  void SetIrqLine(int irq, bool high);
  // A device that signals by an edge only: the line rises and falls at once.
  void PulseIrq(int irq);

  // INTA cycle: returns the vector number to call.
  std::uint8_t Acknowledge() override;

  const Pic8259& Master() const { return master_; }
  const Pic8259& Slave() const { return slave_; }

 private:
  // The slave's INT on the master's IR2, and the master's INT to the processor: after every
  // change of either chip's state.
  void UpdateOutputs();

  Pic8259 master_;
  Pic8259 slave_;
};

// One IRQ input of the pair, as a device's interrupt pin is wired to it: the only thing of the
// 8259s that a device sees.
class IrqLine {
 public:
  IrqLine(PicPair& pic, int irq) : pic_(&pic), irq_(irq) {}
  // Drives the line high or low; a rising edge is a request.
  void Set(bool high) { pic_->SetIrqLine(irq_, high); }
  int Irq() const { return irq_; }

 private:
  PicPair* pic_;
  int irq_;
};

}  // namespace platform
