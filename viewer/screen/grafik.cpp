#include "viewer/screen/grafik.h"

#include <algorithm>

namespace viewer {

namespace {
constexpr std::uint8_t kVideoInterrupt = 0x10;

enum VideoService : std::uint8_t {
  kSetMode = 0x00,
  kSetCursorPosition = 0x02,
  kWriteCharacterAndAttribute = 0x09,
  kReadVideoMode = 0x0F,
};

constexpr std::uint8_t kShadowAttribute = 0x07;
constexpr std::uint16_t kScreenColumns = 80;
constexpr std::uint16_t kScreenRows = 25;

// Rows and columns 1-based at the interface, 0-based for the BIOS; 0 stays 0.
std::uint16_t ZeroBased(std::uint16_t position) {
  return position == 0 ? 0 : static_cast<std::uint16_t>(position - 1);
}
}  // namespace

Grafik::Grafik(platform::Pc& machine, Qvideo& qvideo, SOURIS& souris)
    : machine_(machine), qvideo_(qvideo), souris_(souris) {}

void Grafik::SetVideoMode(std::uint16_t mode) {
  souris_.HidePointerForOutput();
  platform::Regs regs;
  regs.SetAh(kSetMode);
  regs.SetAl(static_cast<std::uint8_t>(mode));
  machine_.Int(kVideoInterrupt, regs);
  souris_.RestorePointerAfterOutput();
}

std::uint16_t Grafik::GetVideoMode() {
  platform::Regs regs;
  regs.SetAh(kReadVideoMode);
  machine_.Int(kVideoInterrupt, regs);
  return regs.Al();
}

void Grafik::SetBiosCursor(std::uint8_t row, std::uint8_t column) {
  platform::Regs regs;
  regs.SetAh(kSetCursorPosition);
  regs.SetBh(0);
  regs.SetDh(row);
  regs.SetDl(column);
  machine_.Int(kVideoInterrupt, regs);
}

void Grafik::WriteCharacters(std::uint8_t character, std::uint8_t attribute, std::uint16_t count) {
  platform::Regs regs;
  regs.SetAh(kWriteCharacterAndAttribute);
  regs.SetAl(character);
  regs.SetBh(0);
  regs.SetBl(attribute);
  regs.cx = count;
  machine_.Int(kVideoInterrupt, regs);
}

// Text stops at its first NUL and wraps at the right edge: from column 78, three characters stay
// on the row and the rest go on from column 1 of the next. The row is not checked, so the caller
// must keep the text on the screen.
void Grafik::WriteAt(std::string_view text, std::uint16_t row, std::uint16_t column,
                     std::uint8_t attribute) {
  qvideo_.HideCursor();
  souris_.HidePointerForOutput();
  std::uint16_t y = ZeroBased(row);
  std::uint16_t x = ZeroBased(column);
  text = text.substr(0, text.find('\0'));
  for (const char c : text) {
    SetBiosCursor(static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x));
    if (++x == kScreenColumns) {
      x = 0;
      ++y;
    }
    WriteCharacters(static_cast<std::uint8_t>(c), attribute, 1);
  }
  souris_.RestorePointerAfterOutput();
}

// One cursor move is enough, since the BIOS repeats the character itself. DrawSideRow and
// DrawEdgeRow rely on a count of 0 being accepted, for boxes two columns wide.
void Grafik::RepeatCharAt(std::uint8_t character, std::uint16_t row, std::uint16_t column,
                          std::uint8_t attribute, std::uint16_t count) {
  qvideo_.HideCursor();
  souris_.HidePointerForOutput();
  SetBiosCursor(static_cast<std::uint8_t>(ZeroBased(row)),
                static_cast<std::uint8_t>(ZeroBased(column)));
  // A count of 0 writes nothing; the BIOS service is not asked to write zero cells.
  if (count > 0) WriteCharacters(character, attribute, count);
  souris_.RestorePointerAfterOutput();
}

// The width must be at least 2, which DrawBox ensures: below that, width - 2 would wrap to a huge
// count. Left and right sides take different attributes, which can give the frame a lit and a
// shaded side.
void Grafik::DrawSideRow(const FrameCharacters& frame, std::uint16_t row, std::uint16_t column,
                         std::uint16_t width, std::uint8_t upperAttr, std::uint8_t fillAttr,
                         std::uint8_t lowerAttr) {
  RepeatCharAt(frame.left, row, column, upperAttr, 1);
  RepeatCharAt(' ', row, static_cast<std::uint16_t>(column + 1), fillAttr,
               static_cast<std::uint16_t>(width - 2));
  RepeatCharAt(frame.right, row, static_cast<std::uint16_t>(column + width - 1), lowerAttr, 1);
}

void Grafik::DrawEdgeRow(std::uint8_t leftCorner, std::uint8_t edge, std::uint8_t rightCorner,
                         std::uint16_t row, std::uint16_t column, std::uint16_t width,
                         std::uint8_t attribute) {
  RepeatCharAt(leftCorner, row, column, attribute, 1);
  RepeatCharAt(edge, row, static_cast<std::uint16_t>(column + 1), attribute,
               static_cast<std::uint16_t>(width - 2));
  RepeatCharAt(rightCorner, row, static_cast<std::uint16_t>(column + width - 1), attribute, 1);
}

void Grafik::DrawBox(std::uint16_t row, std::uint16_t column, std::uint16_t height,
                     std::uint16_t width, std::uint8_t upperAttr, std::uint8_t fillAttr,
                     std::uint8_t lowerAttr, std::uint16_t style, std::uint16_t shadow) {
  qvideo_.HideCursor();
  // A box needs two rows and two columns for its corners, so smaller sizes are raised before the
  // fit is tested.
  height = std::max<std::uint16_t>(height, 2);
  width = std::max<std::uint16_t>(width, 2);
  // A box that would leave the screen is not drawn at all. Positions are 1-based, so column 41
  // with width 40 ends exactly on column 80 and passes.
  if (column + width > kScreenColumns + 1 || row + height > kScreenRows + 1) return;

  const FrameCharacters& frame = FrameStyle(style);
  const bool withShadow = shadow == 1;
  const int bottom = row + height - 1;
  const int shadowColumn = column + width;
  // For row 12 and height 5, bottom is 16 and both start at 14; the passes draw row 14, then 15
  // and 13, and stop when down reaches 16.
  int up = row + (height - 1) / 2;
  int down = up;
  // Takes the column before the row, the reverse of the drawing methods here.
  const auto shade = [&](int shadeColumn, int shadeRow) {
    qvideo_.SetCellAttribute(kShadowAttribute, static_cast<std::uint16_t>(shadeColumn),
                             static_cast<std::uint16_t>(shadeRow));
  };

  // The side rows are drawn from the middle outwards, so the box seems to open up.
  do {
    DrawSideRow(frame, static_cast<std::uint16_t>(down), column, width, upperAttr, fillAttr,
                lowerAttr);
    DrawSideRow(frame, static_cast<std::uint16_t>(up), column, width, upperAttr, fillAttr,
                lowerAttr);
    if (withShadow && shadowColumn < kScreenColumns) {
      shade(shadowColumn, down);
      shade(shadowColumn, up);
    }
    // Stops below the top edge row. With an even height the upper half is done first, and its last
    // row is simply redrawn while down goes on.
    if (up != row + 1) --up;
    ++down;
  } while (down < bottom);

  // The edges come last, closing the opened box. At height 2 the loop has still run once, on the
  // top row, and this overwrites what it drew there.
  DrawEdgeRow(frame.topLeft, frame.top, frame.topRight, row, column, width, upperAttr);
  DrawEdgeRow(frame.bottomLeft, frame.bottom, frame.bottomRight, static_cast<std::uint16_t>(bottom),
              column, width, lowerAttr);

  if (!withShadow) return;
  // A box reaching column 80 has no shadow column on the screen: the cells past the edge
  // would land on the next row's first column, so they are left out.
  if (shadowColumn <= kScreenColumns) shade(shadowColumn, bottom);
  // A box ending on row 25 gets no shadow below it. Otherwise the shadow starts one column in from
  // the left: a box at row 12, column 20, 4 high and 41 wide shades columns 21-61 of row 16.
  if (bottom + 1 <= kScreenRows) {
    const int lastColumn = std::min<int>(shadowColumn, kScreenColumns);
    for (int c = column + 1; c <= lastColumn; ++c) shade(c, bottom + 1);
  }
}

}  // namespace viewer
