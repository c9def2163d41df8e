// What a frontend shows: the 80 x 25 cells of the active text memory as they are (the mouse
// driver's software pointer included, since it is drawn into text memory), the hardware
// cursor, and the colours of the 16 text attributes as the DAC gives them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/devices/vga.h"

namespace platform {

class Machine;

struct ScreenSnapshot {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  // Character in the low byte, attribute in the high byte, row by row.
  std::array<std::uint16_t, kColumns * kRows> cells{};
  int videoMode = 3;
  bool monochrome = false;  // mode 7: text memory at B000h
  bool cursorVisible = true;
  int cursorRow = 0, cursorColumn = 0;  // 0-based
  int cursorStart = 6, cursorEnd = 7;   // scan lines as the program set them
  bool pointerVisible = false;
  int pointerRow = 0, pointerColumn = 0;
  bool blinkEnabled = true;  // attribute bit 7 blinks rather than brightening the background
  std::array<Rgb6, 16> palette{};

  std::uint8_t Character(int row, int column) const {
    return static_cast<std::uint8_t>(cells[row * kColumns + column]);
  }
  std::uint8_t Attribute(int row, int column) const {
    return static_cast<std::uint8_t>(cells[row * kColumns + column] >> 8);
  }
  friend bool operator==(const ScreenSnapshot&, const ScreenSnapshot&) = default;
};

// What a snapshot is made from, as counts of changes and the pointer's place: while it stays
// equal, so does the snapshot, and a frontend needs no look at the screen to know it.
struct ScreenVersion {
  std::uint64_t memoryWrites = 0;
  std::uint64_t vgaChanges = 0;
  bool pointerVisible = false;
  int pointerRow = 0, pointerColumn = 0;
  friend bool operator==(const ScreenVersion&, const ScreenVersion&) = default;
};
ScreenVersion ScreenVersionOf(Machine& machine);

// Reads the machine's display state without charging emulated time.
ScreenSnapshot TakeScreenSnapshot(Machine& machine);
// Whether TakeScreenSnapshot would give `shown` now; reads the machine in place, without
// making a copy of the screen (the check a frontend makes at every wait).
bool ScreenShows(Machine& machine, const ScreenSnapshot& shown);

// The screen as 25 lines of 80 glyphs in UTF-8, each ended by '\n' (the dump golden files
// compare); with `attributes`, each line is followed by a line of 80 hex-digit pairs.
std::string ScreenToText(const ScreenSnapshot& screen, bool attributes = false);

}  // namespace platform
