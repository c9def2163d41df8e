// The BIOS's video and keyboard services and the interrupt handlers behind them:
//   int 10h  video: set mode, cursor shape and position, active page, scrolling, reading and
//            writing characters, teletype output, mode report; 80 x 25 text only;
//   int 09h  IRQ 1: takes the stroke the keyboard controller holds, stores it in the type-ahead
//            buffer at [1A]/[1C]/[1E] (beeps and drops it when the buffer is full), turns
//            Ctrl-Break into int 1Bh, then ends the interrupt;
//   int 16h  keyboard: read (waiting), test, shift flags, store, and the enhanced forms;
//   int 1Bh  Ctrl-Break: an IRET, but a handler of its own that programs save and restore.
// Power-on sets the data area up for the machine's starting video mode.
//
// A terminal reports modifier keys only together with the keys they change, so the shift flags
// at [17] are those of the key being read: each buffered key keeps the flags it came with, and
// the service that returns a key puts them into [17].
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/input_events.h"
#include "platform/core/regs.h"
#include "platform/core/time.h"

namespace platform {

class Machine;
class Memory;
class KeyboardController;
class Vga;

class Bios {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kPages = 8;
  static constexpr std::uint16_t kPageBytes = 0x1000;
  static constexpr std::uint16_t kColourSegment = 0xB800;
  static constexpr std::uint16_t kMonochromeSegment = 0xB000;

  // Takes its strokes from `keyboard` and programs `vga` directly where a BIOS does.
  Bios(Machine& machine, Vga& vga, KeyboardController& keyboard);
  ~Bios();
  Bios(const Bios&) = delete;
  Bios& operator=(const Bios&) = delete;

  // The segment of text memory for the current mode: B000h in mode 7, B800h otherwise.
  std::uint16_t TextSegment() const;
  // The keys the type-ahead buffer holds when full (one of its 16 slots stays free).
  static constexpr int kTypeAheadKeys = 15;
  // How many more keys the type-ahead buffer can hold (kTypeAheadKeys when it is empty).
  int TypeAheadRoom();

 private:
  struct BufferedKey {
    std::uint16_t word;  // scan code high, character low
    std::uint8_t flags;
  };

  // ---- power-on (bios.cpp) ----
  void InitialiseKeyboardData();
  void InitialiseEquipmentData();
  // Sounds the speaker through counter 2 and port 61h for `duration`, without waiting.
  void Beep(Time duration);

  // ---- int 10h (bios_video.cpp) ----
  void VideoService(Regs& regs);
  void SetMode(std::uint8_t modeAndKeep);
  void SetCursorShape(std::uint16_t shape);
  void SetCursorPosition(int page, int row, int column);
  void SetActivePage(int page);
  void ScrollWindow(const Regs& regs, bool up);
  void ReadCharacterAndAttribute(Regs& regs);
  void WriteCharacters(int page, std::uint8_t character, std::optional<std::uint8_t> attribute,
                       int count);
  void Teletype(std::uint8_t character);
  void LineFeed(int page, int& row, int column);
  // Cursor position of a page, 0-based; the word is the data area's (row high, column low).
  std::uint16_t CursorWord(int page) const;
  int CursorRow(int page) const;
  int CursorColumn(int page) const;
  int ActivePage() const;
  std::uint32_t CellAddress(int page, int row, int column) const;
  // Brings the CRTC's start address and cursor location in line with the active page.
  void SyncCrtcCursor();

  // ---- int 09h and int 16h (bios_keyboard.cpp) ----
  void KeyboardInterrupt();
  void KeyboardService(Regs& regs);
  void HandleCtrlBreak();
  // Adds a key at the buffer's tail; false when the buffer is full.
  bool StoreKey(std::uint16_t word, std::uint8_t flags);
  // One poll: brings input in, lets interrupts run, and returns the key at the head of the
  // buffer as the standard (enhanced = false) or enhanced service gives it. The standard
  // service removes keys it does not report on the way.
  std::optional<BufferedKey> PollKey(bool enhanced);
  void RemoveHeadKey();
  std::uint16_t BufferHead();
  std::uint16_t BufferTail();
  static int Slot(std::uint16_t offset);

  std::uint8_t Bda8(std::uint16_t offset) const;
  std::uint16_t Bda16(std::uint16_t offset) const;
  void SetBda8(std::uint16_t offset, std::uint8_t value);
  void SetBda16(std::uint16_t offset, std::uint16_t value);

  Machine& machine_;
  // The machine's memory, held here: reached through the machine, every data-area access
  // would pay the fuzzing build's dynamic type check on the machine.
  Memory& memory_;
  Vga& vga_;
  KeyboardController& keyboard_;
  // The shift flags that came with each key, by buffer slot.
  std::array<std::uint8_t, 16> keyFlags_{};
  std::optional<Clock::EventId> beepEnd_;
};

}  // namespace platform
