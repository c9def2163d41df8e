// The virtual screen's cells: the record that module Virtual owns and renders into, and that
// the page's link search and the find marks read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace viewer {

// 27 rows of 132 cells (character, attribute), row by row; rows 0 and 26 are margins.
struct VirtualScreenRecord {
  static constexpr int kRows = 27;
  static constexpr int kColumns = 132;
  static constexpr int kRowBytes = kColumns * 2;
  std::array<std::uint8_t, kRows * kRowBytes> cells{};

  // Byte index of cell (row, column), row 0..26, column 1..132.
  static constexpr std::size_t Index(int row, int column) {
    return static_cast<std::size_t>(row * kRowBytes + (column - 1) * 2);
  }
  std::uint8_t& Character(int row, int column) { return cells[Index(row, column)]; }
  std::uint8_t& Attribute(int row, int column) { return cells[Index(row, column) + 1]; }
  std::uint8_t Character(int row, int column) const { return cells[Index(row, column)]; }
  std::uint8_t Attribute(int row, int column) const { return cells[Index(row, column) + 1]; }
};

}  // namespace viewer
