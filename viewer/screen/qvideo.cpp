#include "viewer/screen/qvideo.h"

#include <utility>

namespace viewer {

namespace {
constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint8_t kKeyboardInterrupt = 0x16;

enum VideoService : std::uint8_t {
  kSetCursorShapeService = 0x01,
  kSetCursorPosition = 0x02,
  kReadCursorPosition = 0x03,
  kScrollUp = 0x06,
  kScrollDown = 0x07,
  kReadCharacterAndAttribute = 0x08,
  kWriteCharacterAndAttribute = 0x09,
  kReadVideoMode = 0x0F,
};

enum KeyboardService : std::uint8_t {
  kReadKey = 0x00,
  kPeekKey = 0x01,
};

// Mode 7 is the monochrome text mode. It has its own text segment and status port, so both must be
// chosen together from the current mode.
constexpr std::uint8_t kMonochromeMode = 7;
constexpr std::uint16_t kColourTextSegment = 0xB800;
constexpr std::uint16_t kMonochromeTextSegment = 0xB000;
constexpr std::uint16_t kColourStatusPort = 0x3DA;
constexpr std::uint16_t kMonochromeStatusPort = 0x3BA;
// Input status bit 0: the adapter is not drawing (retrace or blanking).
constexpr std::uint8_t kNotDrawing = 0x01;
// Cursor start-line bit 5 switches the cursor off.
constexpr std::uint16_t kCursorOff = 0x2000;
constexpr std::size_t kScreenCells = kScreenImageBytes / 2;
}  // namespace

Qvideo::Qvideo(platform::Pc& machine, SOURIS& souris)
    : machine_(machine), souris_(souris), keyReader_(BiosReader()) {}

Qvideo::KeyReader Qvideo::BiosReader() {
  return [this] { return BiosKeyReader(); };
}

void Qvideo::SetCursor(std::uint16_t column, std::uint16_t row) {
  platform::Regs regs;
  regs.SetAh(kSetCursorPosition);
  regs.SetBh(0);
  regs.SetDh(static_cast<std::uint8_t>(row - 1));
  regs.SetDl(static_cast<std::uint8_t>(column - 1));
  machine_.Int(kVideoInterrupt, regs);
}

Qvideo::CursorPosition Qvideo::GetCursor() {
  platform::Regs regs;
  regs.SetAh(kReadCursorPosition);
  regs.SetBh(0);
  machine_.Int(kVideoInterrupt, regs);
  return CursorPosition{static_cast<std::uint16_t>(regs.Dl() + 1),
                        static_cast<std::uint16_t>(regs.Dh() + 1)};
}

void Qvideo::SetCellAttribute(std::uint8_t attribute, std::uint16_t column, std::uint16_t row) {
  souris_.HidePointerForOutput();
  const CursorPosition saved = GetCursor();
  SetCursor(column, row);
  platform::Regs regs;
  regs.SetAh(kReadCharacterAndAttribute);
  regs.SetBh(0);
  machine_.Int(kVideoInterrupt, regs);
  const std::uint8_t character = regs.Al();
  regs = {};
  regs.SetAh(kWriteCharacterAndAttribute);
  regs.SetAl(character);
  regs.SetBh(0);
  regs.SetBl(attribute);
  regs.cx = 1;
  machine_.Int(kVideoInterrupt, regs);
  SetCursor(saved.column, saved.row);
  souris_.RestorePointerAfterOutput();
}

void Qvideo::Scroll(std::uint8_t service, std::uint16_t lines, std::uint16_t width,
                    std::uint16_t height, std::uint16_t column, std::uint16_t row) {
  SetCursor(column, row);
  const int top = row - 1;
  const int left = column - 1;
  const int bottom = row - 1 + height - 1;
  const int right = column - 1 + width - 1;
  souris_.HidePointerForOutput();
  // The fill is whatever the top-left cell wore: callers clear windows in their own colour
  // by painting that one cell first.
  platform::Regs regs;
  regs.SetAh(kReadCharacterAndAttribute);
  regs.SetBh(0);
  machine_.Int(kVideoInterrupt, regs);
  const std::uint8_t fill = regs.Ah();
  regs = {};
  regs.SetAh(service);
  regs.SetAl(static_cast<std::uint8_t>(lines));
  regs.SetBh(fill);
  regs.SetCh(static_cast<std::uint8_t>(top));
  regs.SetCl(static_cast<std::uint8_t>(left));
  regs.SetDh(static_cast<std::uint8_t>(bottom));
  regs.SetDl(static_cast<std::uint8_t>(right));
  machine_.Int(kVideoInterrupt, regs);
  souris_.RestorePointerAfterOutput();
}

void Qvideo::ScrollWindowUp(std::uint16_t lines, std::uint16_t width, std::uint16_t height,
                            std::uint16_t column, std::uint16_t row) {
  Scroll(kScrollUp, lines, width, height, column, row);
}

void Qvideo::ScrollWindowDown(std::uint16_t lines, std::uint16_t width, std::uint16_t height,
                              std::uint16_t column, std::uint16_t row) {
  Scroll(kScrollDown, lines, width, height, column, row);
}

void Qvideo::ClearScreen(std::uint8_t attribute) {
  // The recolour must come before the scroll, which reads its fill attribute from this very cell.
  // In the other order the screen would be cleared in the old colour.
  SetCellAttribute(attribute, 1, 1);
  ScrollWindowUp(0, 80, 25, 1, 1);
  SetCursor(1, 1);
}

std::uint8_t Qvideo::CurrentVideoMode() {
  platform::Regs regs;
  regs.SetAh(kReadVideoMode);
  machine_.Int(kVideoInterrupt, regs);
  return regs.Al();
}

void Qvideo::WaitForRetraceAndMove(std::uint16_t statusPort, std::uint16_t segment,
                                   std::uint16_t offset, std::span<std::uint8_t, 2> cell,
                                   bool toScreen) {
  // Let the current retrace end, then catch the start of the next one with interrupts off:
  // a CGA shows snow when text memory is touched while it draws.
  machine_.InUntil(statusPort, kNotDrawing, 0);
  machine_.Cli();
  machine_.InUntil(statusPort, kNotDrawing, kNotDrawing);
  if (toScreen) {
    machine_.PokeWord(segment, offset, static_cast<std::uint16_t>(cell[0] | cell[1] << 8));
  } else {
    const std::uint16_t word = machine_.PeekWord(segment, offset);
    cell[0] = static_cast<std::uint8_t>(word);
    cell[1] = static_cast<std::uint8_t>(word >> 8);
  }
  machine_.Sti();
}

void Qvideo::CopyScreen(std::span<std::uint8_t, kScreenImageBytes> image, std::uint16_t direction) {
  souris_.HidePointerForOutput();
  const bool monochrome = CurrentVideoMode() == kMonochromeMode;
  const std::uint16_t segment = monochrome ? kMonochromeTextSegment : kColourTextSegment;
  const std::uint16_t statusPort = monochrome ? kMonochromeStatusPort : kColourStatusPort;
  const bool toScreen = direction == 1;
  for (std::size_t i = 0; i < kScreenCells; ++i) {
    // The same offset serves text memory and the image: the last cell, 1999, uses bytes 3998 and
    // 3999.
    WaitForRetraceAndMove(statusPort, segment, static_cast<std::uint16_t>(i * 2),
                          image.subspan(i * 2).first<2>(), toScreen);
  }
  souris_.RestorePointerAfterOutput();
}

void Qvideo::SetCursorShape(std::uint16_t startLine, std::uint16_t endLine) {
  if (startLine == 0 && endLine == 0) {
    const bool monochrome = CurrentVideoMode() == kMonochromeMode;
    startLine = monochrome ? 11 : 6;
    endLine = monochrome ? 12 : 7;
  }
  platform::Regs regs;
  regs.SetAh(kSetCursorShapeService);
  regs.SetCh(static_cast<std::uint8_t>(startLine));
  regs.SetCl(static_cast<std::uint8_t>(endLine));
  machine_.Int(kVideoInterrupt, regs);
}

void Qvideo::HideCursor() {
  platform::Regs regs;
  regs.SetAh(kSetCursorShapeService);
  regs.cx = kCursorOff;
  machine_.Int(kVideoInterrupt, regs);
}

Key Qvideo::BiosKeyReader() {
  platform::Regs regs;
  // A wait for a key alone: the ticks bring nothing until it comes.
  machine_.RestUntilInput();
  for (;;) {
    regs = {};
    regs.SetAh(kPeekKey);
    machine_.Int(kKeyboardInterrupt, regs);
    // Asked after each poll, before the key it found is read: the character came before
    // that key (a key read after it would make it go).
    if (machine_.TakeUntypableCharacter()) return Key::kUntypable;
    if (!regs.zero) break;
  }
  regs = {};
  regs.SetAh(kReadKey);
  machine_.Int(kKeyboardInterrupt, regs);
  return regs.Al() == 0 ? ExtendedKey(regs.Ah()) : CharacterKey(regs.Al());
}

}  // namespace viewer
