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
  const bool onScreen = cursor >= 0 && cursor < kCells;
  const std::uint16_t shape = memory.Read16(bda::kSegment, bda::kCursorShape);
  return Cursor{vga.CursorVisible() && onScreen, onScreen ? cursor / ScreenSnapshot::kColumns : 0,
                onScreen ? cursor % ScreenSnapshot::kColumns : 0, (shape >> 8) & 0x1F,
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
  const MouseDriver& mouse = machine.Mouse();
  return ScreenVersion{machine.Memory().DisplayWrites(), machine.Vga().Changes(),
                       mouse.PointerVisible(), mouse.PointerRow(), mouse.PointerColumn()};
}

ScreenSnapshot TakeScreenSnapshot(Machine& machine) {
  ScreenSnapshot screen;
  const Memory& memory = machine.Memory();
  const Vga& vga = machine.Vga();
  screen.videoMode = memory.Read8(bda::kSegment, bda::kVideoMode);
  screen.monochrome = screen.videoMode == 7;

  // The CRTC's start address picks the page on show, in cells from the start of text memory.
  const std::uint16_t segment = machine.Bios().TextSegment();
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
  screen.cursorVisible = cursor.visible;
  screen.cursorRow = cursor.row;
  screen.cursorColumn = cursor.column;
  screen.cursorStart = cursor.start;
  screen.cursorEnd = cursor.end;

  const MouseDriver& mouse = machine.Mouse();
  screen.pointerVisible = mouse.PointerVisible();
  screen.pointerRow = mouse.PointerRow();
  screen.pointerColumn = mouse.PointerColumn();

  screen.blinkEnabled = vga.BlinkEnabled();
  screen.palette = vga.TextColours();
  return screen;
}

bool ScreenShows(Machine& machine, const ScreenSnapshot& shown) {
  const Memory& memory = machine.Memory();
  const Vga& vga = machine.Vga();
  const int videoMode = memory.Read8(bda::kSegment, bda::kVideoMode);
  if (videoMode != shown.videoMode || (videoMode == 7) != shown.monochrome) return false;

  const std::uint16_t segment = machine.Bios().TextSegment();
  const int start = vga.StartAddress();
  if (!CellsEqual(memory, segment, start, shown.cells)) return false;

  const Cursor cursor = ReadCursor(memory, vga, start);
  if (cursor.visible != shown.cursorVisible || cursor.row != shown.cursorRow ||
      cursor.column != shown.cursorColumn || cursor.start != shown.cursorStart ||
      cursor.end != shown.cursorEnd) {
    return false;
  }

  const MouseDriver& mouse = machine.Mouse();
  if (mouse.PointerVisible() != shown.pointerVisible || mouse.PointerRow() != shown.pointerRow ||
      mouse.PointerColumn() != shown.pointerColumn) {
    return false;
  }
  return vga.BlinkEnabled() == shown.blinkEnabled && vga.TextColours() == shown.palette;
}

}  // namespace platform
