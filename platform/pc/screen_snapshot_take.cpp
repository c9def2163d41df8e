// The display state as a frontend shows it, read straight from the machine's memory and the
// VGA's registers.
#include <bit>
#include <cstring>

#include "platform/bios/bios.h"
#include "platform/bios/mouse_driver.h"
#include "platform/core/machine.h"
#include "platform/devices/vga.h"
#include "platform/pc/screen_snapshot.h"

namespace platform {

namespace {

constexpr int kCells = ScreenSnapshot::kColumns * ScreenSnapshot::kRows;

struct Cursor {
  bool visible;
  int row, column;
  int start, end;
};

// The hardware cursor relative to the page on show, which starts `start` cells into text
// memory; its shape as the program gave it (the CRTC holds the VGA's rescaled lines).
Cursor ReadCursor(const Memory& memory, const Vga& vga, int start) {
  const int cursor = vga.CursorLocation() - start;
  const bool on_screen = cursor >= 0 && cursor < kCells;
  const std::uint16_t shape = memory.Read16(bda::kSegment, bda::kCursorShape);
  return Cursor{vga.CursorVisible() && on_screen, on_screen ? cursor / ScreenSnapshot::kColumns : 0,
                on_screen ? cursor % ScreenSnapshot::kColumns : 0, (shape >> 8) & 0x1F,
                shape & 0x1F};
}

std::uint16_t CellOffset(int start, int cell) {
  return static_cast<std::uint16_t>((start + cell) * 2);
}

// The page's cells lie in one piece of host memory, in the snapshot's byte order, unless the
// page wraps round its segment or the megabyte.
bool CellsAreContiguous(std::uint16_t segment, int start) {
  return std::endian::native == std::endian::little && start * 2 + kCells * 2 <= 0x10000 &&
         Memory::Linear(segment, CellOffset(start, 0)) + kCells * 2 <= Memory::kSize;
}

bool CellsEqual(const Memory& memory, std::uint16_t segment, int start,
                const std::array<std::uint16_t, kCells>& cells) {
  if (CellsAreContiguous(segment, start)) {
    return std::memcmp(memory.Data(Memory::Linear(segment, CellOffset(start, 0))), cells.data(),
                       sizeof cells) == 0;
  }
  for (int cell = 0; cell < kCells; ++cell) {
    if (memory.Read16(segment, CellOffset(start, cell)) != cells[cell]) return false;
  }
  return true;
}

}  // namespace

[[gnu::hot]] ScreenVersion ScreenVersionOf(Machine& machine) {
  const MouseDriver& mouse = machine.mouse();
  return ScreenVersion{machine.memory().DisplayWrites(), machine.vga().Changes(),
                       mouse.PointerVisible(), mouse.PointerRow(), mouse.PointerColumn()};
}

ScreenSnapshot TakeScreenSnapshot(Machine& machine) {
  ScreenSnapshot screen;
  const Memory& memory = machine.memory();
  const Vga& vga = machine.vga();
  screen.video_mode = memory.Read8(bda::kSegment, bda::kVideoMode);
  screen.monochrome = screen.video_mode == 7;

  // The CRTC's start address picks the page on show, in cells from the start of text memory.
  const std::uint16_t segment = machine.bios().TextSegment();
  const int start = vga.StartAddress();
  if (CellsAreContiguous(segment, start)) {
    std::memcpy(screen.cells.data(), memory.Data(Memory::Linear(segment, CellOffset(start, 0))),
                sizeof screen.cells);
  } else {
    for (int cell = 0; cell < kCells; ++cell) {
      screen.cells[cell] = memory.Read16(segment, CellOffset(start, cell));
    }
  }

  const Cursor cursor = ReadCursor(memory, vga, start);
  screen.cursor_visible = cursor.visible;
  screen.cursor_row = cursor.row;
  screen.cursor_column = cursor.column;
  screen.cursor_start = cursor.start;
  screen.cursor_end = cursor.end;

  const MouseDriver& mouse = machine.mouse();
  screen.pointer_visible = mouse.PointerVisible();
  screen.pointer_row = mouse.PointerRow();
  screen.pointer_column = mouse.PointerColumn();

  screen.blink_enabled = vga.BlinkEnabled();
  screen.palette = vga.TextColours();
  return screen;
}

bool ScreenShows(Machine& machine, const ScreenSnapshot& shown) {
  const Memory& memory = machine.memory();
  const Vga& vga = machine.vga();
  const int video_mode = memory.Read8(bda::kSegment, bda::kVideoMode);
  if (video_mode != shown.video_mode || (video_mode == 7) != shown.monochrome) return false;

  const std::uint16_t segment = machine.bios().TextSegment();
  const int start = vga.StartAddress();
  if (!CellsEqual(memory, segment, start, shown.cells)) return false;

  const Cursor cursor = ReadCursor(memory, vga, start);
  if (cursor.visible != shown.cursor_visible || cursor.row != shown.cursor_row ||
      cursor.column != shown.cursor_column || cursor.start != shown.cursor_start ||
      cursor.end != shown.cursor_end) {
    return false;
  }

  const MouseDriver& mouse = machine.mouse();
  if (mouse.PointerVisible() != shown.pointer_visible || mouse.PointerRow() != shown.pointer_row ||
      mouse.PointerColumn() != shown.pointer_column) {
    return false;
  }
  return vga.BlinkEnabled() == shown.blink_enabled && vga.TextColours() == shown.palette;
}

}  // namespace platform
