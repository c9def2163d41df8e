// int 10h: the video services of an 80 x 25 text adapter.
#include <algorithm>

#include "platform/bios/bios.h"
#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/devices/vga.h"

namespace platform {

namespace {

constexpr std::uint16_t kBlank = 0x0720;  // a space in grey on black
constexpr std::uint16_t kColourShape = 0x0607;
constexpr std::uint16_t kMonochromeShape = 0x0B0C;
constexpr std::uint16_t kColourCrtc = 0x3D4;
constexpr std::uint16_t kMonochromeCrtc = 0x3B4;
constexpr std::uint8_t kCursorOff = 0x20;  // CH bit 5
constexpr std::uint32_t kTextMemoryBytes = Bios::kPages * Bios::kPageBytes;
constexpr Time kBellDuration = Milliseconds(125);

// CRTC registers: cursor start and end line, start address, cursor location.
constexpr int kCrtcCursorStart = 0x0A;
constexpr int kCrtcCursorEnd = 0x0B;
constexpr int kCrtcStartHigh = 0x0C;
constexpr int kCrtcStartLow = 0x0D;
constexpr int kCrtcCursorHigh = 0x0E;
constexpr int kCrtcCursorLow = 0x0F;

// The VGA's characters are 16 lines high, the EGA's 14; programs give cursor lines for the
// 8-line cells of the colour adapter. These BIOSes rescale such values so that the cursor keeps
// its look: a line in the upper half keeps its share of the cell, a line in the lower half
// keeps its distance from the bottom (on the VGA 0607h becomes 0D0Eh, a full block 0007h
// becomes 000Eh; on the EGA 0607h becomes 0B0Ch).
std::uint8_t ScaleCursorLine(std::uint8_t line, int cellLines) {
  return static_cast<std::uint8_t>(line < 4 ? line * cellLines / 8 : line + cellLines - 9);
}

// The character cell's height in the colour modes; the CGA's cells are the 8 lines that
// programs count in.
int ColourCellLines(VideoAdapter adapter) {
  switch (adapter) {
    case VideoAdapter::kEga:
      return 14;
    case VideoAdapter::kCga:
      return 8;
    case VideoAdapter::kVga:
    case VideoAdapter::kMda:
      break;
  }
  return 16;
}

std::uint8_t Low(std::uint16_t v) {
  return static_cast<std::uint8_t>(v);
}
std::uint8_t High(std::uint16_t v) {
  return static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void Bios::VideoService(Regs& regs) {
  machine_.Spend(cost::kBiosVideoService);
  switch (regs.Ah()) {
    case 0x00:
      SetMode(regs.Al());
      if (!(regs.Al() & 0x80)) {
        machine_.Spend(static_cast<Time>(kTextMemoryBytes / 2) * cost::kBiosWritePerCell);
      }
      break;
    case 0x01:
      SetCursorShape(regs.cx);
      break;
    case 0x02:
      SetCursorPosition(regs.Bh(), regs.Dh(), regs.Dl());
      break;
    case 0x03:
      regs.dx = regs.Bh() < kPages ? CursorWord(regs.Bh()) : 0;
      regs.cx = Bda16(bda::kCursorShape);
      break;
    case 0x05:
      SetActivePage(regs.Al());
      break;
    case 0x06:
    case 0x07:
      ScrollWindow(regs, regs.Ah() == 0x06);
      break;
    case 0x08:
      ReadCharacterAndAttribute(regs);
      break;
    case 0x09:
      WriteCharacters(regs.Bh(), regs.Al(), regs.Bl(), regs.cx);
      break;
    case 0x0A:
      WriteCharacters(regs.Bh(), regs.Al(), std::nullopt, regs.cx);
      break;
    case 0x0E:
      Teletype(regs.Al());
      break;
    case 0x0F:
      regs.SetAl(Bda8(bda::kVideoMode));
      regs.SetAh(Bda8(bda::kColumns));
      regs.SetBh(Bda8(bda::kActivePage));
      break;
    default:
      break;  // palette, fonts, graphics: not on this adapter model
  }
}

// ---- mode ----

void Bios::SetMode(std::uint8_t modeAndKeep) {
  // Every mode number is taken and reported back; all of them give the 80 x 25 text screen.
  // Mode 7 is the monochrome one, with its text memory at B000h and its CRTC at 3B4h. An
  // adapter without the mode gets its own text mode instead, as the BIOS of a PC with that
  // adapter sets it: mode 7 on the monochrome adapter, mode 3 on the CGA.
  std::uint8_t mode = modeAndKeep & 0x7F;
  if (!vga_.HasMode(mode)) mode = vga_.Adapter() == VideoAdapter::kMda ? 7 : 3;
  const bool keepMemory = (modeAndKeep & 0x80) != 0;
  const bool monochrome = mode == 7;
  vga_.SetMonochrome(monochrome);

  SetBda8(bda::kVideoMode, mode);
  SetBda16(bda::kColumns, kColumns);
  SetBda16(bda::kPageSize, kPageBytes);
  SetBda16(bda::kPageStart, 0);
  for (int page = 0; page < kPages; ++page) {
    SetBda16(static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page), 0);
  }
  SetBda8(bda::kActivePage, 0);
  SetBda16(bda::kCrtcPort, monochrome ? kMonochromeCrtc : kColourCrtc);
  SetBda8(bda::kRows, kRows - 1);

  if (!keepMemory) {
    memory_.FillWords(Memory::Linear(TextSegment(), 0), kTextMemoryBytes, kBlank);
  }
  SetCursorShape(monochrome ? kMonochromeShape : kColourShape);
  SyncCrtcCursor();
}

// ---- cursor ----

void Bios::SetCursorShape(std::uint16_t shape) {
  SetBda16(bda::kCursorShape, shape);  // as given, hidden bit included
  std::uint8_t start = High(shape);
  std::uint8_t end = Low(shape);
  const bool hidden = (start & kCursorOff) != 0;
  const int cellLines = ColourCellLines(vga_.Adapter());
  if (!hidden && start <= 7 && end <= 7 && TextSegment() == kColourSegment && cellLines != 8) {
    start = ScaleCursorLine(start, cellLines);
    end = ScaleCursorLine(end, cellLines);
  }
  vga_.SetCrtcRegister(kCrtcCursorStart, static_cast<std::uint8_t>(start & 0x3F));
  vga_.SetCrtcRegister(kCrtcCursorEnd, static_cast<std::uint8_t>(end & 0x1F));
}

void Bios::SetCursorPosition(int page, int row, int column) {
  if (page >= kPages) return;  // the data area keeps eight positions, no more
  SetBda16(static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page),
           Regs::Join(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)));
  if (page == ActivePage()) SyncCrtcCursor();
}

std::uint16_t Bios::CursorWord(int page) const {
  return Bda16(static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page));
}

int Bios::CursorRow(int page) const {
  return High(CursorWord(page));
}

int Bios::CursorColumn(int page) const {
  return Low(CursorWord(page));
}

int Bios::ActivePage() const {
  return Bda8(bda::kActivePage) % kPages;
}

void Bios::SetActivePage(int page) {
  if (page >= kPages) return;
  SetBda8(bda::kActivePage, static_cast<std::uint8_t>(page));
  SetBda16(bda::kPageStart, static_cast<std::uint16_t>(page * kPageBytes));
  SyncCrtcCursor();
}

void Bios::SyncCrtcCursor() {
  // The CRTC counts in character cells (words) from the start of text memory.
  const std::uint16_t start = static_cast<std::uint16_t>(Bda16(bda::kPageStart) / 2);
  const std::uint16_t cursor = CursorWord(ActivePage());  // read once: row high, column low
  const std::uint16_t location =
      static_cast<std::uint16_t>(start + High(cursor) * kColumns + Low(cursor));
  vga_.SetCrtcRegister(kCrtcStartHigh, High(start));
  vga_.SetCrtcRegister(kCrtcStartLow, Low(start));
  vga_.SetCrtcRegister(kCrtcCursorHigh, High(location));
  vga_.SetCrtcRegister(kCrtcCursorLow, Low(location));
}

// ---- cells ----

std::uint32_t Bios::CellAddress(int page, int row, int column) const {
  return Memory::Linear(
      TextSegment(), static_cast<std::uint16_t>(page * kPageBytes + (row * kColumns + column) * 2));
}

void Bios::ReadCharacterAndAttribute(Regs& regs) {
  const int page = regs.Bh() % kPages;
  const int row = CursorRow(page);
  const int column = CursorColumn(page);
  if (row >= kRows || column >= kColumns) {
    regs.ax = 0;  // a cursor parked off the screen stands on no cell
    return;
  }
  regs.ax = memory_.Read16(CellAddress(page, row, column));
}

void Bios::WriteCharacters(int page, std::uint8_t character, std::optional<std::uint8_t> attribute,
                           int count) {
  // Cells are filled from the cursor on, across row ends, up to the end of the page; control
  // codes are glyphs here and the cursor does not move.
  page %= kPages;
  const int row = CursorRow(page);
  const int column = CursorColumn(page);
  if (row >= kRows || column >= kColumns) return;
  const int first = row * kColumns + column;
  const int cells = std::min(count, kRows * kColumns - first);
  const std::uint32_t base = CellAddress(page, 0, 0);
  for (int i = 0; i < cells; ++i) {
    const std::uint32_t address = base + static_cast<std::uint32_t>((first + i) * 2);
    const std::uint8_t attr = attribute ? *attribute : memory_.Read8(address + 1);
    memory_.Write16(address, Regs::Join(attr, character));
  }
  if (cells > 0) machine_.Spend(cells * cost::kBiosWritePerCell);
}

void Bios::ScrollWindow(const Regs& regs, bool up) {
  const int top = regs.Ch();
  const int left = regs.Cl();
  const int bottom = std::min<int>(regs.Dh(), kRows - 1);
  const int right = std::min<int>(regs.Dl(), kColumns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  int lines = regs.Al();
  if (lines == 0 || lines > height) lines = height;  // blank the whole window
  const std::uint16_t blank = Regs::Join(regs.Bh(), ' ');
  const int page = ActivePage();

  const auto moveRow = [&](int target, int source) {
    for (int column = left; column <= right; ++column) {
      const std::uint16_t word =
          source < 0 ? blank : memory_.Read16(CellAddress(page, source, column));
      memory_.Write16(CellAddress(page, target, column), word);
    }
  };
  if (up) {
    for (int row = top; row <= bottom; ++row) {
      moveRow(row, row + lines <= bottom ? row + lines : -1);
    }
  } else {
    for (int row = bottom; row >= top; --row) {
      moveRow(row, row - lines >= top ? row - lines : -1);
    }
  }
  machine_.Spend(height * width * cost::kBiosScrollPerCell);
}

// ---- teletype ----

void Bios::Teletype(std::uint8_t character) {
  const int page = ActivePage();
  int row = std::min(CursorRow(page), kRows - 1);
  int column = std::min(CursorColumn(page), kColumns - 1);
  switch (character) {
    case 0x07:
      Beep(kBellDuration);
      return;
    case 0x08:
      if (column > 0) --column;
      break;
    case 0x0A:
      LineFeed(page, row, column);
      break;
    case 0x0D:
      column = 0;
      break;
    default: {
      const std::uint32_t address = CellAddress(page, row, column);
      memory_.Write8(address, character);  // the cell keeps its attribute
      if (++column == kColumns) {
        column = 0;
        LineFeed(page, row, column);
      }
      break;
    }
  }
  SetCursorPosition(page, row, column);
}

void Bios::LineFeed(int page, int& row, int column) {
  if (row < kRows - 1) {
    ++row;
    return;
  }
  // On the last row the screen moves up; the new row takes the attribute at the cursor.
  const std::uint8_t attribute = memory_.Read8(CellAddress(page, row, column) + 1);
  Regs scroll;
  scroll.ax = 0x0601;
  scroll.SetBh(attribute);
  scroll.cx = 0x0000;
  scroll.dx = Regs::Join(kRows - 1, kColumns - 1);
  ScrollWindow(scroll, true);
}

}  // namespace platform
