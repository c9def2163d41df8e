#include "viewer/find/text_search.h"

#include <algorithm>
#include <cstring>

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

// The same for a byte as the document stores it, scrambled.
constexpr std::array<std::uint8_t, 256> MakeScrambledFoldTable() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = kFold[static_cast<std::size_t>(b ^ container::kScrambleKey)];
  return t;
}
constexpr std::array<std::uint8_t, 256> kScrambledFold = MakeScrambledFoldTable();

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

// Whether the scrambled stored line `scrambled` (terminator included, or cut at 220 bytes)
// shows `folded`. A line without markup is folded straight from its scrambled bytes; one
// with markup is unscrambled into `line` and rendered.
bool LineShows(std::span<const std::uint8_t> scrambled, const SearchStyle& style,
               std::string_view folded, std::array<std::uint8_t, container::kLineCut + 1>& line) {
  const std::size_t length =
      scrambled.size() == container::kLineCut ? container::kLineCut : scrambled.size() - 1;
  if (length <= kColumns) {
    std::array<std::uint8_t, kColumns> cells;
    const std::uint8_t open = container::Scramble(style.linkOpen);
    const std::uint8_t close = container::Scramble(style.linkClose);
    bool plain = true;
    for (std::size_t k = 0; k < length; ++k) {
      const std::uint8_t b = scrambled[k];
      const std::uint8_t u = container::Scramble(b);
      if (IsMarkup(u) || (!style.showLinkMarkers && (b == open || b == close))) {
        plain = false;
        break;
      }
      cells[k] = kScrambledFold[b];
    }
    if (plain) return FindFolded(cells, length, folded, 1) != 0;
  }
  container::Unscramble(scrambled.first(length), line.data());
  line[length] = 0;
  return FindInLine(std::span<const std::uint8_t>(line.data(), length + 1), style, folded) != 0;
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

BodyQuery MakeBodyQuery(std::string_view folded) {
  // Letters from the most to the least frequent in French; anything else (digits,
  // punctuation, line art) is rarer still.
  constexpr std::string_view kByFrequency = "esaitnrulodcmpvqfbghjxyzkw";
  BodyQuery query;
  query.folded = std::string(folded);
  int best = -1;
  std::uint8_t rarest = 0;
  for (const char ch : folded) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c == ' ') continue;
    const std::size_t at = kByFrequency.find(static_cast<char>(c));
    const int rank = at == std::string_view::npos ? 100 : static_cast<int>(at);
    if (rank > best) {
      best = rank;
      rarest = c;
    }
  }
  if (best < 0) return query;
  query.rarestAt = query.folded.find(static_cast<char>(rarest));
  for (int b = 0; b < 256; ++b) {
    if (kFold[static_cast<std::size_t>(b)] == rarest)
      query.scrambledVariants.push_back(container::Scramble(static_cast<std::uint8_t>(b)));
  }
  return query;
}

namespace {

// For a scrambled line without markup, shown cell for cell as it is stored (hidden link marks
// as blanks): whether the text could start where one of its rarest letter's bytes stands at
// its place in the text. FALSE means it cannot show the text; TRUE is checked again as the
// line is shown. With `markup` (the line has bytes that make its cells differ from its
// bytes), or a line wider than the row, nothing is decided here.
bool PlainLineMayShow(std::span<const std::uint8_t> line, const SearchStyle& style,
                      const BodyQuery& query, bool markup) {
  const std::uint8_t* const l = line.data();
  const std::size_t n = line.size();
  const std::size_t length = n == container::kLineCut ? n : n - 1;
  if (markup || length > kColumns) return true;
  // Hidden link marks show as blanks and compare so.
  const bool blankMarks = !style.showLinkMarkers;
  const std::uint8_t open = container::Scramble(style.linkOpen);
  const std::uint8_t close = container::Scramble(style.linkClose);
  auto shown = [&](std::uint8_t b) {
    return blankMarks && (b == open || b == close) ? std::uint8_t{' '} : kScrambledFold[b];
  };
  const std::string_view q = query.folded;
  for (const std::uint8_t v : query.scrambledVariants) {
    for (const void* hit = std::memchr(l, v, length); hit != nullptr;) {
      const auto p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - l);
      if (p >= query.rarestAt && p - query.rarestAt + q.size() <= length) {
        const std::size_t start = p - query.rarestAt;
        std::size_t j = 0;
        while (j < q.size() && shown(l[start + j]) == static_cast<std::uint8_t>(q[j])) ++j;
        if (j == q.size()) return true;
      }
      hit = p + 1 < length ? std::memchr(l + p + 1, v, length - p - 1) : nullptr;
    }
  }
  return false;
}

}  // namespace

BodyScan ScanScrambledBody(std::span<const std::uint8_t> body, const SearchStyle& style,
                           const BodyQuery& query, std::uint32_t linesBefore) {
  BodyScan scan;
  scan.lines = linesBefore;
  std::array<std::uint8_t, container::kLineCut + 1> line;
  const std::uint8_t* const bytes = body.data();
  const std::size_t size = body.size();
  // Where each byte of the rarest letter, and each markup byte, next stands, looked for a
  // window at a time so that a short body does not look through the whole block behind it:
  // `hit` false means none before `position`. Markup is looked for only in the lines that
  // hold the letter.
  struct Next {
    std::size_t position = 0;
    bool hit = false;
  };
  constexpr std::size_t kWindow = 4096;
  const std::size_t variants = query.scrambledVariants.size();
  std::array<std::uint8_t, 256 + 4> watched{};
  std::copy(query.scrambledVariants.begin(), query.scrambledVariants.end(), watched.begin());
  std::size_t watchedCount = variants;
  for (const std::uint8_t b : {kAttributeEscape, kTabByte, kRunByte, kHiddenTargetByte})
    watched[watchedCount++] = container::Scramble(b);
  std::array<Next, 256 + 4> next{};
  auto advance = [&](std::size_t k, std::size_t from) {
    const std::size_t end = std::min(size, from + kWindow);
    const void* hit = from < end ? std::memchr(bytes + from, watched[k], end - from) : nullptr;
    next[k] =
        hit == nullptr
            ? Next{end, false}
            : Next{static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes), true};
  };
  std::size_t at = 0;
  while (at < size) {
    const std::span<const std::uint8_t> rest = body.subspan(at);
    const container::TakenLine taken = container::FindLineEnd(rest);
    if (!taken.complete) break;
    const std::uint8_t first = container::Scramble(rest[0]);
    const std::size_t lineStart = at;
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
    if (variants > 0) {
      // Whether a watched byte stands in this line: k from `first` up to `last`.
      auto inLine = [&](std::size_t firstK, std::size_t lastK) {
        bool any = false;
        for (std::size_t k = firstK; k < lastK; ++k) {
          while (next[k].position < lineStart || (!next[k].hit && next[k].position < at)) {
            advance(k, std::max(next[k].position, lineStart));
          }
          if (next[k].hit && next[k].position < at) any = true;
        }
        return any;
      };
      if (!inLine(0, variants)) continue;
      const bool markup = inLine(variants, watchedCount);
      if (!PlainLineMayShow(rest.first(taken.length), style, query, markup)) continue;
    }
    if (LineShows(rest.first(taken.length), style, query.folded, line)) {
      scan.found = true;
      scan.complete = true;
      break;
    }
  }
  scan.used = at;
  return scan;
}

}  // namespace viewer
