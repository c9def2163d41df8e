#include "viewer/find/text_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where the bytes that matter to the scan stand in a scrambled body, as bit masks over groups
// of 64 bytes (bit k: byte 64g + k): line terminators (00h), attribute escapes (0Dh, which
// keep a 00h behind them from ending the line), the bytes of the query's rarest letter, and
// the bytes that make a line's cells differ from its bytes. Groups are worked out as the scan
// reaches them and kept in a ring, so that a short body does not pay for the block behind it.
struct GroupMasks {
  std::uint64_t end = 0;
  std::uint64_t escape = 0;
  std::uint64_t rare = 0;
  std::uint64_t markup = 0;
};

enum ByteClass : std::uint8_t {
  kClassEnd = 1,
  kClassEscape = 2,
  kClassRare = 4,
  kClassMarkup = 8,
};

class BodyMasks {
 public:
  BodyMasks(std::span<const std::uint8_t> body, std::span<const std::uint8_t> rare)
      : bytes_(body.data()), size_(body.size()) {
    classOf_[container::Scramble(0)] |= kClassEnd;
    classOf_[container::Scramble(kAttributeEscape)] |= kClassEscape;
    for (const std::uint8_t v : rare) classOf_[v] |= kClassRare;
    for (const std::uint8_t b : {kAttributeEscape, kTabByte, kRunByte, kHiddenTargetByte})
      classOf_[container::Scramble(b)] |= kClassMarkup;
    for (const std::uint8_t v : rare) rare_[rareCount_++] = v;
  }

  // The masks of the group that holds byte `at`; groups are asked for in rising order, and
  // none more than kRing groups behind the last one asked for.
  const GroupMasks& Group(std::size_t g) {
    while (computed_ <= g) {
      ring_[computed_ % kRing] = Compute(computed_);
      ++computed_;
    }
    return ring_[g % kRing];
  }

  // The bits of mask `field` for the bytes [from, to), one group at a time, handed to `use`
  // with the byte offset of the group's bit 0; `use` returns TRUE to stop.
  template <typename Use>
  bool Bits(std::uint64_t GroupMasks::*field, std::size_t from, std::size_t to, Use&& use) {
    for (std::size_t g = from / 64; g * 64 < to; ++g) {
      std::uint64_t word = Group(g).*field;
      const std::size_t base = g * 64;
      if (from > base) word &= ~std::uint64_t{0} << (from - base);
      if (to < base + 64) word &= (std::uint64_t{1} << (to - base)) - 1;
      if (word != 0 && use(word, base)) return true;
    }
    return false;
  }

  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kRing = 8;  // a line of 220 bytes covers at most 5 groups

  GroupMasks Compute(std::size_t g) const {
    const std::size_t base = g * 64;
    const std::size_t n = std::min<std::size_t>(64, size_ - base);
#if defined(__SSE2__)
    if (n == 64) return ComputeWide(bytes_ + base);
#endif
    GroupMasks m;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t c = classOf_[bytes_[base + k]];
      const std::uint64_t bit = std::uint64_t{1} << k;
      if (c & kClassEnd) m.end |= bit;
      if (c & kClassEscape) m.escape |= bit;
      if (c & kClassRare) m.rare |= bit;
      if (c & kClassMarkup) m.markup |= bit;
    }
    return m;
  }

#if defined(__SSE2__)
  GroupMasks ComputeWide(const std::uint8_t* p) const {
    __m128i v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    auto bits = [&](auto&& matches) {
      std::uint64_t word = 0;
      for (int i = 0; i < 4; ++i) {
        const auto m = static_cast<std::uint32_t>(_mm_movemask_epi8(matches(v[i])));
        word |= static_cast<std::uint64_t>(m) << (16 * i);
      }
      return word;
    };
    const __m128i end = _mm_set1_epi8(static_cast<char>(container::Scramble(0)));
    const __m128i escape = _mm_set1_epi8(static_cast<char>(container::Scramble(kAttributeEscape)));
    const __m128i tab = _mm_set1_epi8(static_cast<char>(container::Scramble(kTabByte)));
    const __m128i run = _mm_set1_epi8(static_cast<char>(container::Scramble(kRunByte)));
    const __m128i target = _mm_set1_epi8(static_cast<char>(container::Scramble(kHiddenTargetByte)));
    GroupMasks m;
    m.end = bits([&](__m128i x) { return _mm_cmpeq_epi8(x, end); });
    m.escape = bits([&](__m128i x) { return _mm_cmpeq_epi8(x, escape); });
    m.markup = m.escape | bits([&](__m128i x) {
                 return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, run)),
                                     _mm_cmpeq_epi8(x, target));
               });
    m.rare = bits([&](__m128i x) {
      __m128i any = _mm_setzero_si128();
      for (std::size_t r = 0; r < rareCount_; ++r)
        any = _mm_or_si128(any, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(rare_[r]))));
      return any;
    });
    return m;
  }
#endif

  const std::uint8_t* bytes_;
  std::size_t size_;
  std::array<std::uint8_t, 256> rare_;
  std::size_t rareCount_ = 0;
  std::array<std::uint8_t, 256> classOf_{};
  std::array<GroupMasks, kRing> ring_{};
  std::size_t computed_ = 0;
};

// The stored line at `at` as container::FindLineEnd takes it, read from the masks: a 00h
// ends it unless a 0Dh of the line stands right before it; 220 bytes without one are a line.
container::TakenLine LineAt(BodyMasks& masks, std::size_t at) {
  const std::size_t limit = std::min(masks.size(), at + container::kLineCut);
  container::TakenLine taken;
  const bool found =
      masks.Bits(&GroupMasks::end, at, limit, [&](std::uint64_t word, std::size_t base) {
        // Terminators: 00h bytes whose byte before is no 0Dh (the line's first byte has none).
        const std::size_t g = base / 64;
        std::uint64_t afterEscape = masks.Group(g).escape << 1;
        if (g > 0) afterEscape |= masks.Group(g - 1).escape >> 63;
        if (at >= base) afterEscape &= ~(std::uint64_t{1} << (at - base));
        word &= ~afterEscape;
        if (word == 0) return false;
        taken.length = base + static_cast<std::size_t>(std::countr_zero(word)) + 1 - at;
        taken.complete = true;
        return true;
      });
  if (found) return taken;
  if (limit == at + container::kLineCut) return {container::kLineCut, true};
  return {masks.size() - at, false};
}

// The folded cells of a stored line (unscrambled, terminator included) as the page renders
// it, hidden link marks as blanks; gives how many cells it fills. Follows RenderMarkup's walk,
// leaving out the attributes.
std::size_t RenderFoldedCells(const std::uint8_t* line, std::size_t n, const SearchStyle& style,
                              std::array<std::uint8_t, kColumns>& cells) {
  std::size_t column = 0;
  bool inLink = false;
  bool hidden = false;
  std::size_t i = 0;
  auto write = [&](std::uint8_t ch) {
    if (!style.showLinkMarkers && (ch == style.linkOpen || ch == style.linkClose)) ch = ' ';
    cells[column++] = kFold[ch];
  };
  while (i < n && column < kColumns) {
    const std::uint8_t b = line[i++];
    if (b == 0x00) break;
    if (b == kAttributeEscape) {
      // The attribute (0Dh 0Dh x for the values 0Dh and 00h) takes no cell.
      if (i >= n) break;
      if (line[i++] == kAttributeEscape) {
        if (i >= n) break;
        ++i;
      }
    } else if (b == kTabByte) {
      for (int k = 0; k < 4 && column < kColumns; ++k) write(' ');
    } else if (b == kRunByte) {
      if (i + 1 >= n) break;
      const std::uint8_t count = line[i];
      const std::uint8_t c = line[i + 1];
      i += 2;
      for (int k = 0; k < count && column < kColumns; ++k) write(c);
    } else if (b == style.linkOpen) {
      inLink = true;
      hidden = false;
      write(b);
    } else if (b == style.linkClose) {
      inLink = false;
      hidden = false;
      write(b);
    } else if (b == kHiddenTargetByte && inLink && !hidden) {
      hidden = true;
    } else if (!hidden) {
      write(b);
    }
  }
  return column;
}

}  // namespace

BodyScan ScanScrambledBody(std::span<const std::uint8_t> body, const SearchStyle& style,
                           const BodyQuery& query, std::uint32_t linesBefore) {
  BodyScan scan;
  scan.lines = linesBefore;
  const std::uint8_t* const bytes = body.data();
  const bool everyLine = query.scrambledVariants.empty();
  BodyMasks masks(body, query.scrambledVariants);
  // A stored byte as it shows on a line without markup: folded, hidden link marks as blanks.
  std::array<std::uint8_t, 256> shown = kScrambledFold;
  if (!style.showLinkMarkers) {
    shown[container::Scramble(style.linkOpen)] = ' ';
    shown[container::Scramble(style.linkClose)] = ' ';
  }
  const auto* const q = reinterpret_cast<const std::uint8_t*>(query.folded.data());
  const std::size_t qn = query.folded.size();
  std::array<std::uint8_t, container::kLineCut + 1> line;
  std::array<std::uint8_t, kColumns> cells;

  // Whether the line at [start, start + length) shows the text; `length` leaves the
  // terminator out.
  auto shows = [&](std::size_t start, std::size_t length) {
    // Rendered with its terminator, as a chapter's stored line is.
    container::Unscramble(body.subspan(start, length), line.data());
    line[length] = 0;
    const std::size_t filled = RenderFoldedCells(line.data(), length + 1, style, cells);
    return FindFolded(cells, filled, query.folded, 1) != 0;
  };
  // For a line without markup, shown cell for cell as stored: whether the text stands where
  // one of its rarest letter's bytes stands at its place in the text.
  auto plainShows = [&](std::size_t start, std::size_t length) {
    return masks.Bits(
        &GroupMasks::rare, start, start + length, [&](std::uint64_t word, std::size_t base) {
          for (; word != 0; word &= word - 1) {
            const std::size_t p = base + static_cast<std::size_t>(std::countr_zero(word));
            if (p < start + query.rarestAt) continue;
            const std::size_t from = p - query.rarestAt;
            if (from + qn > start + length) return false;
            std::size_t j = 0;
            while (j < qn && shown[bytes[from + j]] == q[j]) ++j;
            // Blanks at the row's end are no text: a text ending in blanks is
            // checked on the whole line.
            if (j == qn && (q[qn - 1] != ' ' || shows(start, length))) return true;
          }
          return false;
        });
  };

  std::size_t at = 0;
  while (at < body.size()) {
    const container::TakenLine taken = LineAt(masks, at);
    if (!taken.complete) break;
    const std::uint8_t first = container::Scramble(bytes[at]);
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
    const std::size_t length =
        taken.length == container::kLineCut ? taken.length : taken.length - 1;
    bool found = false;
    if (everyLine) {
      found = shows(lineStart, length);
    } else {
      auto any = [](std::uint64_t, std::size_t) { return true; };
      if (!masks.Bits(&GroupMasks::rare, lineStart, lineStart + length, any)) continue;
      const bool markup =
          length > kColumns || masks.Bits(&GroupMasks::markup, lineStart, lineStart + length, any);
      found = markup ? shows(lineStart, length) : plainShows(lineStart, length);
    }
    if (found) {
      scan.found = true;
      scan.complete = true;
      break;
    }
  }
  scan.used = at;
  return scan;
}

}  // namespace viewer
