#include "viewer/find/text_search.h"

#include <algorithm>

#include "viewer/document/container/container.h"
#include "viewer/document/line_markup.h"

namespace viewer {
namespace {

// Letters without their accents, lower-case: the code page 437 accented letters 80h-A5h,
// then A-Z.
constexpr std::array<std::uint8_t, 256> MakeFoldTable() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>(b);
  for (int b = 'A'; b <= 'Z'; ++b) t[b] = static_cast<std::uint8_t>(b + 0x20);
  constexpr char kAccented[] =
      // 80h..8Fh: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
      "cueaaaaceeeiiiaa"
      // 90h..9Fh: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ (æ and Æ fold together, the rest stay)
      "e\x91\x91ooouuyou\x9B\x9C\x9D\x9E\x9F"
      // A0h..A5h: á í ó ú ñ Ñ
      "aiounn";
  for (int i = 0; i < 0x26; ++i) t[0x80 + i] = static_cast<std::uint8_t>(kAccented[i]);
  return t;
}
constexpr std::array<std::uint8_t, 256> kFold = MakeFoldTable();

constexpr std::size_t kColumns = static_cast<std::size_t>(kRenderColumns);

// The bytes that make a line's cells differ from its bytes.
bool IsMarkup(std::uint8_t b) {
  return b == kAttributeEscape || b == kTabByte || b == kRunByte || b == kHiddenTargetByte;
}

// The stored line up to its terminator (a 00h that is no attribute byte).
std::span<const std::uint8_t> TextOfLine(std::span<const std::uint8_t> line) {
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == 0 && !(k > 0 && line[k - 1] == kAttributeEscape)) return line.first(k);
  }
  return line;
}

int FindFolded(std::span<const std::uint8_t> folded, std::size_t length, std::string_view query,
               int from) {
  while (length > 0 && folded[length - 1] == ' ') --length;
  const std::string_view text(reinterpret_cast<const char*>(folded.data()), length);
  if (from < 1) from = 1;
  const std::size_t at = text.find(query, static_cast<std::size_t>(from - 1));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace

std::uint8_t FoldLetter(std::uint8_t byte) {
  return kFold[byte];
}

std::string FoldText(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(kFold[static_cast<std::uint8_t>(c)]);
  return folded;
}

int FindInLine(std::span<const std::uint8_t> line, const SearchStyle& style,
               std::string_view folded, int from) {
  if (folded.empty()) return 0;
  const std::span<const std::uint8_t> text = TextOfLine(line);
  std::array<std::uint8_t, kColumns> cells;
  bool plain = text.size() <= kColumns;
  for (std::size_t k = 0; plain && k < text.size(); ++k) {
    const std::uint8_t b = text[k];
    if (IsMarkup(b) || (!style.showLinkMarkers && (b == style.linkOpen || b == style.linkClose))) {
      plain = false;
      break;
    }
    cells[k] = kFold[b];
  }
  if (plain) return FindFolded(cells, text.size(), folded, from);
  // A line with markup is looked at as the page renders it.
  MarkupStyle markup;
  markup.linkOpen = style.linkOpen;
  markup.linkClose = style.linkClose;
  markup.showLinkMarkers = style.showLinkMarkers;
  std::array<std::uint8_t, VirtualScreenRecord::kRowBytes> row;
  RenderMarkup(line, markup, row);
  for (std::size_t c = 0; c < kColumns; ++c) {
    std::uint8_t b = row[2 * c];
    if (!style.showLinkMarkers && (b == style.linkOpen || b == style.linkClose)) b = ' ';
    cells[c] = kFold[b];
  }
  return FindFolded(cells, kColumns, folded, from);
}

BodyScan ScanScrambledBody(std::span<const std::uint8_t> body, const SearchStyle& style,
                           std::string_view folded, std::uint32_t linesBefore) {
  BodyScan scan;
  scan.lines = linesBefore;
  std::array<std::uint8_t, container::kLineCut + 1> line;
  std::size_t at = 0;
  while (at < body.size()) {
    const std::span<const std::uint8_t> rest = body.subspan(at);
    const container::TakenLine taken = container::FindLineEnd(rest);
    if (!taken.complete) break;
    const std::uint8_t first = container::Scramble(rest[0]);
    at += taken.length;
    // Header tag lines are no text; an end line before any text line is skipped as the
    // chapter reader skips it.
    if (first == container::kTagByte && taken.length > 4) continue;
    if (first == container::kEndLineByte) {
      if (scan.lines == 0) continue;
      scan.complete = true;
      break;
    }
    ++scan.lines;
    container::Unscramble(rest.first(taken.length), line.data());
    const std::size_t length =
        taken.length == container::kLineCut ? container::kLineCut : taken.length;
    line[length] = 0;
    if (FindInLine(std::span<const std::uint8_t>(line.data(), length + 1), style, folded) != 0) {
      scan.found = true;
      scan.complete = true;
      break;
    }
  }
  scan.used = at;
  return scan;
}

}  // namespace viewer
