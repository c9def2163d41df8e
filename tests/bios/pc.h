// A machine with the small helpers the BIOS tests share: calling a service with registers,
// reading and writing text memory and the BIOS data area without charging time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/regs.h"

namespace platform::testing {

struct Pc {
  explicit Pc(MachineSettings settings = {}) : machine(std::move(settings)) {}

  Regs Call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
            std::uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    machine.Int(number, r);
    return r;
  }

  std::uint16_t Cell(int row, int column, int page = 0, std::uint16_t segment = 0xB800) {
    return machine.Memory().Read16(
        segment, static_cast<std::uint16_t>(page * 0x1000 + (row * 80 + column) * 2));
  }
  void SetCell(int row, int column, std::uint16_t word, int page = 0,
               std::uint16_t segment = 0xB800) {
    machine.Memory().Write16(
        segment, static_cast<std::uint16_t>(page * 0x1000 + (row * 80 + column) * 2), word);
  }
  // The characters of a run of cells of page 0.
  std::string Text(int row, int column, int length, std::uint16_t segment = 0xB800) {
    std::string s;
    for (int i = 0; i < length; ++i) {
      s += static_cast<char>(Cell(row, column + i, 0, segment) & 0xFF);
    }
    return s;
  }
  std::uint8_t Bda8(std::uint16_t offset) { return machine.Memory().Read8(bda::kSegment, offset); }
  std::uint16_t Bda16(std::uint16_t offset) {
    return machine.Memory().Read16(bda::kSegment, offset);
  }

  Machine machine;
};

}  // namespace platform::testing
