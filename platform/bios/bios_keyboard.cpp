// int 09h and int 16h: the type-ahead buffer and the keyboard services.
#include "platform/bios/bios.h"
#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"

namespace platform {

namespace {

constexpr std::uint16_t kBufferStart = bda::kKeyboardBuffer;  // 1Eh
constexpr std::uint16_t kBufferEnd = kBufferStart + 32;       // 3Eh: 16 words
constexpr std::uint16_t kBufferStartPointer = 0x80;           // where the AT keeps 1Eh/3Eh
constexpr std::uint16_t kBufferEndPointer = 0x82;
constexpr std::uint16_t kBreakFlag = 0x71;  // bit 7: Ctrl-Break was pressed
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr Time kBufferFullBeep = Milliseconds(80);

// Scan codes above those of the standard keyboard.
constexpr std::uint8_t kGreyKeyPrefix = 0xE0;
constexpr std::uint8_t kLastFunctionKeyScan = 0x8C;  // Alt-F12

std::uint16_t NextOffset(std::uint16_t offset) {
  offset = static_cast<std::uint16_t>(offset + 2);
  return offset == kBufferEnd ? kBufferStart : offset;
}

bool IsValidOffset(std::uint16_t offset) {
  return offset >= kBufferStart && offset < kBufferEnd && (offset & 1) == 0;
}

// What the standard services (00h, 01h) make of a buffered key: the enhanced keyboard's grey
// keys lose their E0h marks, and keys they do not report are dropped. A real 84-key BIOS drops
// every scan code above 84h, F11 and F12 too; here F11 and F12 in all their forms (85h-8Ch)
// stay, because the viewer's line editor answers them through the standard service.
std::optional<std::uint16_t> StandardForm(std::uint16_t word) {
  std::uint8_t scan = Regs::High(word);
  std::uint8_t character = Regs::Low(word);
  if (scan == kGreyKeyPrefix) {
    scan = character == '/' ? 0x35 : 0x1C;  // keypad slash, keypad Enter
  } else if (character == kGreyKeyPrefix && scan != 0) {
    character = 0;
  }
  if (scan > kLastFunctionKeyScan) return std::nullopt;
  return Regs::Join(scan, character);
}

}  // namespace

void Bios::InitialiseKeyboardData() {
  SetBda16(bda::kKeyboardHead, kBufferStart);
  SetBda16(bda::kKeyboardTail, kBufferStart);
  SetBda16(kBufferStartPointer, kBufferStart);
  SetBda16(kBufferEndPointer, kBufferEnd);
  SetBda8(bda::kShiftFlags, 0);
}

int Bios::Slot(std::uint16_t offset) {
  return (offset - kBufferStart) / 2;
}

[[gnu::hot]] std::uint16_t Bios::BufferHead() {
  // A program that wrote nonsense into the pointers gets an empty buffer, not a stray write.
  if (!IsValidOffset(Bda16(bda::kKeyboardHead)) || !IsValidOffset(Bda16(bda::kKeyboardTail))) {
    SetBda16(bda::kKeyboardHead, kBufferStart);
    SetBda16(bda::kKeyboardTail, kBufferStart);
  }
  return Bda16(bda::kKeyboardHead);
}

std::uint16_t Bios::BufferTail() {
  BufferHead();
  return Bda16(bda::kKeyboardTail);
}

int Bios::TypeAheadRoom() {
  const int head = Slot(BufferHead()), tail = Slot(BufferTail());
  const int held = (tail - head + 16) % 16;
  return kTypeAheadKeys - held;
}

bool Bios::StoreKey(std::uint16_t word, std::uint8_t flags) {
  const std::uint16_t tail = BufferTail();
  const std::uint16_t next = NextOffset(tail);
  if (next == BufferHead()) return false;  // one slot stays free: 15 keys at most
  SetBda16(tail, word);
  keyFlags_[Slot(tail)] = flags;
  SetBda16(bda::kKeyboardTail, next);
  return true;
}

void Bios::RemoveHeadKey() {
  const std::uint16_t head = BufferHead();
  if (head != BufferTail()) SetBda16(bda::kKeyboardHead, NextOffset(head));
}

// ---- int 09h ----

void Bios::KeyboardInterrupt() {
  machine_.Spend(cost::kBiosKeyboardInterruptWork);
  if (const std::optional<KeyStroke> key = keyboard_.TakeStroke()) {
    if (key->scan == kBreakScan && (key->shiftFlags & shift::kCtrl)) {
      HandleCtrlBreak();
    } else if (!StoreKey(Regs::Join(key->scan, key->character), key->shiftFlags)) {
      Beep(kBufferFullBeep);  // the key is lost, as on a PC
    }
  }
  machine_.Out(0x20, kEndOfInterrupt);
}

void Bios::HandleCtrlBreak() {
  // The AT BIOS empties the buffer, marks the break, lets int 1Bh know and leaves an empty
  // key (0000h) behind, so that a program waiting for a key wakes up.
  SetBda8(kBreakFlag, static_cast<std::uint8_t>(Bda8(kBreakFlag) | 0x80));
  SetBda16(bda::kKeyboardHead, kBufferStart);
  SetBda16(bda::kKeyboardTail, kBufferStart);
  Regs regs;
  machine_.Int(0x1B, regs);
  StoreKey(0x0000, shift::kCtrl);
}

// ---- int 16h ----

[[gnu::hot]] std::optional<Bios::BufferedKey> Bios::PollKey(bool enhanced) {
  machine_.Frontend().PollInput(machine_);
  machine_.Spend(cost::kBiosKeyboardService);  // lets IRQ 1 store what just arrived
  machine_.UntypablePolled();
  for (;;) {
    const std::uint16_t head = BufferHead();
    if (head == BufferTail()) return std::nullopt;
    const std::uint16_t word = Bda16(head);
    const std::uint8_t flags = keyFlags_[Slot(head)];
    if (enhanced) return BufferedKey{word, flags};
    if (const std::optional<std::uint16_t> standard = StandardForm(word)) {
      return BufferedKey{*standard, flags};
    }
    RemoveHeadKey();
  }
}

[[gnu::hot]] void Bios::KeyboardService(Regs& regs) {
  machine_.SetInterruptFlag(true);  // the keyboard services run with interrupts enabled
  const std::uint8_t function = regs.Ah();
  const bool enhanced = (function & 0x10) != 0;
  switch (function) {
    case 0x00:
    case 0x10:
      for (;;) {
        const std::optional<BufferedKey> key = PollKey(enhanced);
        machine_.InputPolled(key.has_value());
        if (key) {
          RemoveHeadKey();
          machine_.ForgetUntypable();  // the program has read on past it
          regs.ax = key->word;
          SetBda8(bda::kShiftFlags, key->flags);
          return;
        }
      }
    case 0x01:
    case 0x11: {
      const std::optional<BufferedKey> key = PollKey(enhanced);
      machine_.InputPolled(key.has_value());
      regs.zero = !key;
      if (key) {
        regs.ax = key->word;
        SetBda8(bda::kShiftFlags, key->flags);
      }
      return;
    }
    case 0x02:
    case 0x12: {
      machine_.Frontend().PollInput(machine_);
      machine_.Spend(cost::kBiosKeyboardService);
      const std::uint8_t flags = Bda8(bda::kShiftFlags);
      regs.SetAl(flags);
      if (enhanced) {
        // AH: bit 0 left Ctrl, bit 1 left Alt; a terminal does not tell left from right.
        regs.SetAh(static_cast<std::uint8_t>(((flags & shift::kCtrl) ? 0x01 : 0) |
                                             ((flags & shift::kAlt) ? 0x02 : 0)));
      }
      return;
    }
    case 0x05:
      machine_.Spend(cost::kBiosKeyboardService);
      regs.SetAl(StoreKey(regs.cx, 0) ? 0 : 1);
      return;
    default:
      machine_.Spend(cost::kBiosKeyboardService);
      return;
  }
}

}  // namespace platform
