// The display state as a frontend shows it, read straight from the machine's memory and the
// VGA's registers.
#include "platform/bios/bios.h"
#include "platform/bios/mouse_driver.h"
#include "platform/core/machine.h"
#include "platform/devices/vga.h"
#include "platform/pc/screen_snapshot.h"

namespace platform {

ScreenSnapshot TakeScreenSnapshot(Machine& machine) {
  ScreenSnapshot screen;
  const Memory& memory = machine.memory();
  const Vga& vga = machine.vga();
  screen.video_mode = memory.Read8(bda::kSegment, bda::kVideoMode);
  screen.monochrome = screen.video_mode == 7;

  // The CRTC's start address picks the page on show, in cells from the start of text memory.
  const std::uint16_t segment = machine.bios().TextSegment();
  const int start = vga.StartAddress();
  for (int cell = 0; cell < ScreenSnapshot::kColumns * ScreenSnapshot::kRows; ++cell) {
    screen.cells[cell] = memory.Read16(segment, static_cast<std::uint16_t>((start + cell) * 2));
  }

  const int cursor = vga.CursorLocation() - start;
  const bool on_screen = cursor >= 0 && cursor < ScreenSnapshot::kColumns * ScreenSnapshot::kRows;
  screen.cursor_visible = vga.CursorVisible() && on_screen;
  screen.cursor_row = on_screen ? cursor / ScreenSnapshot::kColumns : 0;
  screen.cursor_column = on_screen ? cursor % ScreenSnapshot::kColumns : 0;
  // The shape as the program gave it; the CRTC holds the VGA's rescaled lines.
  const std::uint16_t shape = memory.Read16(bda::kSegment, bda::kCursorShape);
  screen.cursor_start = (shape >> 8) & 0x1F;
  screen.cursor_end = shape & 0x1F;

  const MouseDriver& mouse = machine.mouse();
  screen.pointer_visible = mouse.PointerVisible();
  screen.pointer_row = mouse.PointerRow();
  screen.pointer_column = mouse.PointerColumn();

  screen.blink_enabled = vga.BlinkEnabled();
  screen.palette = vga.TextColours();
  return screen;
}

}  // namespace platform
