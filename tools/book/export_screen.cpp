#include "tools/book/export_screen.h"

#include <algorithm>
#include <cstdio>

#include "format/line_cells.h"

namespace book {
namespace container = viewer::container;
namespace {

constexpr int kCells = kScreenRows * kScreenColumns;
constexpr int kBarRow = 25;

// The button bar's cells, as the viewer draws it on row 25.
constexpr char kButtonBarText[81] =
    " Home\xB3"
    "Fin\xB3\x1E\xB3\x1F\xB3\x18\xB3\x19\xB3 \xB3 \xDB Boutons\xB3Tab+\xB3Tab-\xB3<\xC4\xD9\xB3"
    "Esc\xB3^PgDn\xDB Sommaire\xB3^Home\xDB Aide F1 ";

int ZeroBased(int position) {
  return position == 0 ? 0 : position - 1;
}

// Writes as the BIOS does: from the cursor on across row ends to the end of the screen; a
// cursor parked off the screen (row 26 on, column 81 on) writes nothing.
class Painter {
 public:
  explicit Painter(Screen& screen) : screen_(screen) {}

  void Repeat(std::uint8_t character, int row, int column, std::uint8_t attribute, int count) {
    const int y = ZeroBased(row), x = ZeroBased(column);
    if (y >= kScreenRows || x >= kScreenColumns) return;
    for (int i = y * kScreenColumns + x, n = 0; n < count && i < kCells; ++i, ++n)
      Put(i, character, attribute);
  }
  // One character at a time with the cursor set before each, wrapping after column 80.
  void WriteAt(std::string_view text, int row, int column, std::uint8_t attribute) {
    int y = ZeroBased(row), x = ZeroBased(column);
    text = text.substr(0, text.find('\0'));
    for (const char c : text) {
      const int cy = y, cx = x;
      if (++x == kScreenColumns) {
        x = 0;
        ++y;
      }
      if (cy < kScreenRows && cx < kScreenColumns)
        Put(cy * kScreenColumns + cx, static_cast<std::uint8_t>(c), attribute);
    }
  }
  void SetAttribute(std::uint8_t attribute, int column, int row) {
    const int y = ZeroBased(row), x = ZeroBased(column);
    if (y >= kScreenRows || x >= kScreenColumns) return;
    ScreenCell& cell = screen_.cells[y * kScreenColumns + x];
    Put(y * kScreenColumns + x, cell.character, attribute);
  }
  // A straight copy into text memory at (row, column): cells past the screen's last one go to
  // memory that is not shown.
  void Copy(const std::uint8_t* characters, const std::uint8_t* attributes, int count, int row,
            int column) {
    const int first = (row - 1) * kScreenColumns + (column - 1);
    for (int n = 0; n < count; ++n)
      if (first + n >= 0 && first + n < kCells) Put(first + n, characters[n], attributes[n]);
  }

 private:
  void Put(int index, std::uint8_t character, std::uint8_t attribute) {
    ScreenCell& cell = screen_.cells[static_cast<std::size_t>(index)];
    cell.character = character;
    cell.attribute = attribute;
    cell.drawn = true;
  }
  Screen& screen_;
};

// The window's frame: sides opened from the middle row outwards, then the top and bottom
// edges, and the shadow in 07h to the right and below. The interior is left as it is.
void DrawFrame(Painter& paint, const container::ChapterEntry& e) {
  const int row = e.frameTop, column = e.frameLeft;
  int height = static_cast<std::uint16_t>(e.frameBottom - e.frameTop + 1);
  int width = static_cast<std::uint16_t>(e.frameRight - e.frameLeft + 1);
  height = std::max(height, 2);
  width = std::max(width, 2);
  if (column + width > 81 || row + height > 26) return;
  const container::FrameCharacters& frame = container::FrameStyle(e.frameStyle);
  const auto upper = static_cast<std::uint8_t>(e.upperAttribute);
  const auto lower = static_cast<std::uint8_t>(e.lowerAttribute);
  const int bottom = row + height - 1, right = column + width - 1, shadowColumn = column + width;
  int up = row + (height - 1) / 2, down = up;
  do {
    for (const int r : {down, up}) {
      paint.Repeat(frame.left, r, column, upper, 1);
      paint.Repeat(frame.right, r, right, lower, 1);
    }
    if (e.shadow == 1 && shadowColumn < 80) {
      paint.SetAttribute(0x07, shadowColumn, down);
      paint.SetAttribute(0x07, shadowColumn, up);
    }
    if (up != row + 1) --up;
    ++down;
  } while (down < bottom);
  paint.Repeat(frame.topLeft, row, column, upper, 1);
  paint.Repeat(frame.top, row, column + 1, upper, width - 2);
  paint.Repeat(frame.topRight, row, right, upper, 1);
  paint.Repeat(frame.bottomLeft, bottom, column, lower, 1);
  paint.Repeat(frame.bottom, bottom, column + 1, lower, width - 2);
  paint.Repeat(frame.bottomRight, bottom, right, lower, 1);
  if (e.shadow == 1) {
    paint.SetAttribute(0x07, shadowColumn, bottom);
    if (bottom + 1 <= 25)
      for (int c = column + 1; c <= shadowColumn; ++c) paint.SetAttribute(0x07, c, bottom + 1);
  }
}

void DrawButtonBar(Painter& paint) {
  paint.WriteAt(std::string_view(kButtonBarText, 80), kBarRow, 1, 0x70);
  paint.WriteAt("\x1B", kBarRow, 19, 0x70);
  paint.WriteAt("\x1A", kBarRow, 21, 0x70);
  paint.WriteAt("Boutons", kBarRow, 24, 0x7F);
  paint.WriteAt("Sommaire", kBarRow, 57, 0x7F);
  paint.WriteAt("Aide", kBarRow, 73, 0x7F);
}

std::string LineNumberText(std::size_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%6u", static_cast<unsigned>(n));
  return text;
}

// The text area of a chapter's window, as the viewer sets it on loading.
struct TextArea {
  int top, left, height, width;
};
TextArea AreaOf(const container::ChapterEntry& e) {
  const int top = e.frameTop + 1, left = e.frameLeft + 1;
  const int height = static_cast<std::uint16_t>(e.frameBottom - 1 - top + 1);
  const int width = static_cast<std::uint16_t>(e.frameRight - 1 - left + 1);
  return {top, left, height, width};
}

// The window's first lines as the page redraws them: each row from its line (or blank in
// the text attribute), copied into the text area.
void DrawText(Painter& paint, const std::vector<RenderedLine>& lines, const TextArea& area,
              std::uint8_t textAttribute) {
  const int rows = std::min(area.height, 25);
  RenderedLine blank;
  blank.characters.fill(' ');
  blank.attributes.fill(textAttribute);
  for (int r = 1; r <= area.height; ++r) {
    // Rows past the 25 the page renders keep the blank cells they were cleared to.
    const RenderedLine& line = r <= rows && r <= static_cast<int>(lines.size())
                                   ? lines[static_cast<std::size_t>(r - 1)]
                                   : blank;
    paint.Copy(line.characters.data(), line.attributes.data(), std::min(area.width, 132),
               area.top + r - 1, area.left);
  }
}

// The old chapter's title written over in its background colour, as the viewer erases it.
void EraseTitle(Painter& paint, const ExportChapter* previous) {
  if (previous == nullptr || previous->entry.titleRow == 0) return;
  const auto a = static_cast<std::uint8_t>(previous->entry.titleAttribute & 0x7F);
  paint.WriteAt(previous->title, previous->entry.titleRow, previous->entry.titleColumn,
                static_cast<std::uint8_t>((a >> 4) * 17));
}

std::vector<RenderedLine> RenderAll(const ExportChapter& chapter) {
  std::vector<RenderedLine> lines;
  lines.reserve(chapter.text.size());
  for (const std::string& line : chapter.text) lines.push_back(RenderLine(line, chapter));
  return lines;
}

}  // namespace

Screen StartScreen() {
  return Screen{};
}

RenderedLine RenderLine(const std::string& stored, const ExportChapter& chapter) {
  const container::ChapterEntry& e = chapter.entry;
  container::MarkupStyle style;
  style.plain = static_cast<std::uint8_t>(e.textAttribute);
  style.link = static_cast<std::uint8_t>(e.linkAttribute);
  style.linkOpen = static_cast<std::uint8_t>(e.linkOpen);
  style.linkClose = static_cast<std::uint8_t>(e.linkClose);
  style.showLinkMarkers = e.showLinkMarkers != 0;
  RenderedLine line;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());
  int next = 1;
  const std::uint8_t fill = container::WalkMarkup(
      bytes, style,
      [&](int column, std::uint8_t ch, std::uint8_t a) {
        line.characters[static_cast<std::size_t>(column - 1)] = ch;
        line.attributes[static_cast<std::size_t>(column - 1)] = a;
        next = column + 1;
      },
      [&](int column, std::size_t) {
        RenderedLink link;
        link.open = column;
        line.links.push_back(link);
      });
  for (int column = next; column <= container::kRowCells; ++column) {
    line.characters[static_cast<std::size_t>(column - 1)] = ' ';
    line.attributes[static_cast<std::size_t>(column - 1)] = fill;
  }
  // Each link's visible cells run from the one after its opening character up to the
  // closing one (or the row's end); its name is the hidden target, else that text.
  for (std::size_t k = 0; k < line.links.size(); ++k) {
    RenderedLink& link = line.links[k];
    link.first = link.open + 1;
    int column = link.first;
    while (column <= 132 &&
           line.characters[static_cast<std::size_t>(column - 1)] != style.linkClose)
      ++column;
    link.last = column - 1;
    if (k + 1 < line.links.size()) link.last = std::min(link.last, line.links[k + 1].open - 1);
    const container::LinkTargetName target =
        container::FindLinkTargetName(bytes, link.open, style.linkOpen, style.linkClose);
    link.hidden = target.hidden;
    if (target.hidden) {
      link.name = target.name;
    } else {
      for (int c = link.first; c <= link.last && link.name.size() < 20; ++c)
        link.name.push_back(static_cast<char>(line.characters[static_cast<std::size_t>(c - 1)]));
    }
  }
  return line;
}

ChapterScreen ComposeChapter(const ExportBook& book, const ExportChapter& chapter,
                             const Screen& below, const ExportChapter* previous) {
  ChapterScreen page;
  page.screen = below;
  for (ScreenCell& cell : page.screen.cells) cell.drawn = false;
  Painter paint(page.screen);
  const ExportChapter* current = previous;
  if (const ExportChapter* fond = book.Background(chapter)) {
    EraseTitle(paint, current);
    current = fond;
    const TextArea area = AreaOf(fond->entry);
    const std::vector<RenderedLine> lines = RenderAll(*fond);
    DrawText(paint, lines, area, static_cast<std::uint8_t>(fond->entry.textAttribute));
    if (fond->entry.statusRow != 0 && !lines.empty())
      paint.WriteAt(LineNumberText(1), fond->entry.statusRow, fond->entry.statusColumn,
                    static_cast<std::uint8_t>(fond->entry.statusAttribute));
    if (fond->buttons) DrawButtonBar(paint);
  }
  EraseTitle(paint, current);
  const container::ChapterEntry& e = chapter.entry;
  const TextArea area = AreaOf(e);
  page.top = area.top;
  page.left = area.left;
  page.height = area.height;
  page.width = area.width;
  page.lines = RenderAll(chapter);
  page.scripted = e.type == 'E';
  if (page.scripted) return page;
  if (e.frameStyle != 0) DrawFrame(paint, e);
  if (chapter.buttons) DrawButtonBar(paint);
  DrawText(paint, page.lines, area, static_cast<std::uint8_t>(e.textAttribute));
  // The position line: the line under the cursor (the first), the count and the print mark.
  const auto status = static_cast<std::uint8_t>(e.statusAttribute);
  const std::size_t count = page.lines.size();
  if (e.statusRow != 0 && count > 0) {
    paint.WriteAt(LineNumberText(1), e.statusRow, e.statusColumn, status);
    paint.WriteAt("/", e.statusRow, e.statusColumn + 6, status);
    paint.WriteAt(LineNumberText(count), e.statusRow, e.statusColumn + 7, status);
    paint.WriteAt(e.printAllowed ? " \x9E" : "  ", e.statusRow, e.statusColumn + 13, status);
  }
  if (e.titleRow != 0)
    paint.WriteAt(chapter.title, e.titleRow, e.titleColumn,
                  static_cast<std::uint8_t>(e.titleAttribute));
  return page;
}

std::optional<LinkCell> FirstSelectedLink(const ChapterScreen& page, const ExportChapter& chapter) {
  if (chapter.entry.type != 'T') return std::nullopt;
  const auto open = static_cast<std::uint8_t>(chapter.entry.linkOpen);
  const int rows = std::min({page.height, 25, static_cast<int>(page.lines.size())});
  for (int line = 0; line < rows; ++line)
    for (int column = 1; column <= container::kRowCells; ++column)
      if (page.lines[static_cast<std::size_t>(line)]
              .characters[static_cast<std::size_t>(column - 1)] == open)
        return LinkCell{line, column};
  return std::nullopt;
}

void SelectFirstLink(ChapterScreen& page, const ExportChapter& chapter) {
  const std::optional<LinkCell> link = FirstSelectedLink(page, chapter);
  if (!link) return;
  const auto close = static_cast<std::uint8_t>(chapter.entry.linkClose);
  const auto selected = static_cast<std::uint8_t>(chapter.entry.selectedLinkAttribute);
  const int rows = std::min({page.height, 25, static_cast<int>(page.lines.size())});
  const int cells = rows * 132;
  // The recolouring runs on over row ends, as it does on the viewer's virtual screen.
  for (int cell = link->line * 132 + link->column, n = 0; cell < cells && n < 132; ++cell, ++n) {
    RenderedLine& line = page.lines[static_cast<std::size_t>(cell / 132)];
    const int column = cell % 132 + 1;
    if (line.characters[static_cast<std::size_t>(column - 1)] == close) break;
    line.attributes[static_cast<std::size_t>(column - 1)] = selected;
    const int screenRow = page.top + cell / 132, screenColumn = page.left + column - 1;
    if (column <= page.width && screenRow >= 1 && screenRow <= kScreenRows && screenColumn >= 1 &&
        screenColumn <= kScreenColumns)
      page.screen.At(screenRow, screenColumn).attribute = selected;
  }
}

}  // namespace book
