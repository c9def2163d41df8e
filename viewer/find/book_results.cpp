#include "viewer/find/book_results.h"

#include <algorithm>
#include <span>

namespace viewer {
namespace {

// A body is read in blocks of this size (a DOS read moves at most 64 KB), the first one
// smaller: most bodies are a few KB.
constexpr std::size_t kBlockBytes = 60 * 1024;
constexpr std::size_t kFirstBlockBytes = 4 * 1024;
// The characters shown before a match that the line's start would push out of the row.
constexpr std::size_t kLeadBeforeMatch = 8;

bool IsControl(std::uint8_t c) {
  return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string LineExcerpt(const BodyTally& tally, std::size_t textLength, std::size_t width) {
  std::string cells(tally.firstCells.size(), ' ');
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::uint8_t c = tally.firstCells[k];
    if (!IsControl(c)) cells[k] = static_cast<char>(c);
  }
  const std::size_t last = cells.find_last_not_of(' ');
  if (last == std::string::npos || width == 0) return {};
  std::size_t begin = cells.find_first_not_of(' ');
  const std::size_t end = last + 1;
  const std::size_t matchStart = static_cast<std::size_t>(std::max(tally.firstColumn, 1)) - 1;
  const std::size_t matchEnd = std::min(cells.size(), matchStart + textLength);
  if (matchEnd > begin + width) {
    // A few characters before the match, or as many as fill the row up to the line's end.
    const std::size_t lead =
        width > textLength ? std::min(kLeadBeforeMatch, width - textLength) : 0;
    begin = std::min(matchStart - std::min(matchStart, lead), end > width ? end - width : 0);
  }
  return cells.substr(begin, std::min(end, begin + width) - begin);
}

BookResults::BookResults(platform::Dos& dos, std::uint16_t file,
                         const std::vector<FoundChapter>& found, const BodyQuery& query)
    : dos_(dos), file_(file), found_(found), query_(query), tallies_(found.size()) {}

const BodyTally& BookResults::Tally(std::uint32_t entry) {
  std::optional<BodyTally>& tally = tallies_[entry - 1];
  if (!tally) tally = ReadTally(found_[entry - 1]);
  return *tally;
}

FoundRow BookResults::Row(std::uint32_t entry, std::size_t lineWidth) {
  const BodyTally& tally = Tally(entry);
  return FoundRow{found_[entry - 1].name, tally.matches,
                  LineExcerpt(tally, query_.folded.size(), lineWidth)};
}

BodyTally BookResults::ReadTally(const FoundChapter& chapter) {
  if (block_.empty()) block_.resize(kBlockBytes);
  BodyTally tally;
  std::uint32_t at = chapter.bodyPosition;
  std::uint32_t lines = 0;
  for (std::size_t asked = kFirstBlockBytes;; asked = kBlockBytes) {
    dos_.Seek(file_, static_cast<std::int32_t>(at), 0);
    const auto got = dos_.Read(file_, std::span(block_.data(), asked));
    const std::size_t length = got.Ok() ? got.value : 0;
    if (length == 0) break;
    const BodyScan scan = TallyScrambledBody(std::span<const std::uint8_t>(block_.data(), length),
                                             chapter.style, query_, tally, lines);
    // The end line; the file's end (a short block); or no whole line in a block of either
    // size (a line is at most 220 bytes, so only a damaged file's end).
    if (scan.complete || length < asked || scan.used == 0) break;
    at += static_cast<std::uint32_t>(scan.used);
    lines = scan.lines;
  }
  return tally;
}

}  // namespace viewer
