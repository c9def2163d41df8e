#include "viewer/find/text_search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/container.h"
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
static_assert(kColumns == kRowColumns);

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

[[gnu::always_inline]] inline int FindFolded(std::span<const std::uint8_t> folded,
                                             std::size_t length, std::string_view query, int from) {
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

// The most bytes that fold to one letter.
constexpr std::size_t MostVariants() {
  std::size_t most = 0;
  for (int letter = 0; letter < 256; ++letter) {
    std::size_t n = 0;
    for (int b = 0; b < 256; ++b) n += kFold[static_cast<std::size_t>(b)] == letter ? 1 : 0;
    most = std::max(most, n);
  }
  return most;
}
constexpr std::size_t kMostVariants = MostVariants();

// Where the bytes that matter to the scan stand in a scrambled body, as bit masks over groups
// of 64 bytes (bit k: byte 64g + k): 00h (which ends a line unless a 0Dh stands before it)
// and the bytes of the query's rarest letter for every group; for the groups of lines that
// hold that letter, also the bytes that make a line's cells differ from its bytes, and with
// those the link characters and 00h: every byte that is not simply one cell. Groups are
// worked out as the scan reaches them and kept in a ring, so that a short body does not pay
// for the block behind it.
struct GroupMasks {
  std::uint64_t end;
  std::uint64_t rare;
  std::uint64_t markup;   // once `full`
  std::uint64_t special;  // once `full`
  bool full;
};

class BodyMasks {
 public:
  BodyMasks(std::span<const std::uint8_t> body, std::span<const std::uint8_t> rare,
            const SearchStyle& style)
      : bytes_(body.data()), size_(body.size()) {
    const std::uint8_t end = container::Scramble(0);
    const std::uint8_t open = container::Scramble(style.linkOpen);
    const std::uint8_t close = container::Scramble(style.linkClose);
    classOf_[end] |= kEnd | kSpecial;
    for (const std::uint8_t v : rare) classOf_[v] |= kRare;
    for (const std::uint8_t b : {kAttributeEscape, kTabByte, kRunByte, kHiddenTargetByte})
      classOf_[container::Scramble(b)] |= kMarkup | kSpecial;
    classOf_[open] |= kSpecial;
    classOf_[close] |= kSpecial;
#if defined(__SSE2__)
    wide_ = rare.size() <= kMostVariants;
    if (wide_) {
      auto all = [](std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); };
      end_ = all(end);
      escape_ = all(container::Scramble(kAttributeEscape));
      tab_ = all(container::Scramble(kTabByte));
      run_ = all(container::Scramble(kRunByte));
      target_ = all(container::Scramble(kHiddenTargetByte));
      open_ = all(open);
      close_ = all(close);
      for (const std::uint8_t v : rare) rare_[rareCount_++] = all(v);
    }
#endif
  }

  // The masks of group g; groups are asked for in rising order, and none more than kRing
  // groups behind the last one asked for. With `full`, the markup and special masks too.
  template <bool Full = false>
  const GroupMasks& Group(std::size_t g) {
    while (computed_ <= g) {
      ring_[computed_ % kRing] = Compute(computed_);
      ++computed_;
    }
    GroupMasks& m = ring_[g % kRing];
    if (Full && !m.full) {
      const std::array<std::uint64_t, 2> more = ComputeFull(g);
      m.markup = more[0];
      m.special = more[1] | m.end;
      m.full = true;
    }
    return m;
  }

  // The bits that `pick` takes from the groups' masks for the bytes [from, to), one group at
  // a time, handed to `use` with the byte offset of the group's bit 0; `use` returns TRUE to
  // stop, and then so does this.
  template <bool Full = false, typename Pick, typename Use>
  bool Bits(Pick&& pick, std::size_t from, std::size_t to, Use&& use) {
    for (std::size_t g = from / 64; g * 64 < to; ++g) {
      std::uint64_t word = pick(Group<Full>(g));
      const std::size_t base = g * 64;
      if (from > base) word &= ~std::uint64_t{0} << (from - base);
      if (to < base + 64) word &= (std::uint64_t{1} << (to - base)) - 1;
      if (word != 0 && use(word, base)) return true;
    }
    return false;
  }
  // Whether any bit that `pick` takes stands for the bytes [from, to).
  template <bool Full = false, typename Pick>
  bool Any(Pick&& pick, std::size_t from, std::size_t to) {
    return Bits<Full>(pick, from, to, [](std::uint64_t, std::size_t) { return true; });
  }

  std::size_t size() const {
    return size_;
  }

  // The bytes of the rarest letter among the 64 bytes at `p` (all readable), of which the
  // first `n` count.
  std::uint64_t RareBits(const std::uint8_t* p, std::size_t n) const {
    std::uint64_t word = 0;
#if defined(__SSE2__)
    if (wide_) {
      for (int i = 0; i < 4; ++i) word |= Bits16(RareIn(Load(p, i)), i);
      return n < 64 ? word & ((std::uint64_t{1} << n) - 1) : word;
    }
#endif
    for (std::size_t k = 0; k < std::min<std::size_t>(n, 64); ++k) {
      if (classOf_[p[k]] & kRare) word |= std::uint64_t{1} << k;
    }
    return word;
  }

 private:
  static constexpr std::size_t kRing = 8;  // a line of 220 bytes covers at most 5 groups
  enum : std::uint8_t { kEnd = 1, kRare = 2, kMarkup = 4, kSpecial = 8 };

  GroupMasks Compute(std::size_t g) const {
    const std::size_t base = g * 64;
    const std::size_t n = std::min<std::size_t>(64, size_ - base);
    GroupMasks m{};
#if defined(__SSE2__)
    if (n == 64 && wide_) {
      const std::uint8_t* const p = bytes_ + base;
      const __m128i x0 = Load(p, 0), x1 = Load(p, 1), x2 = Load(p, 2), x3 = Load(p, 3);
      m.end = Bits16(_mm_cmpeq_epi8(x0, end_), 0) | Bits16(_mm_cmpeq_epi8(x1, end_), 1) |
              Bits16(_mm_cmpeq_epi8(x2, end_), 2) | Bits16(_mm_cmpeq_epi8(x3, end_), 3);
      m.rare = Bits16(RareIn(x0), 0) | Bits16(RareIn(x1), 1) | Bits16(RareIn(x2), 2) |
               Bits16(RareIn(x3), 3);
      return m;
    }
#endif
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t c = classOf_[bytes_[base + k]];
      if (c & kEnd) m.end |= std::uint64_t{1} << k;
      if (c & kRare) m.rare |= std::uint64_t{1} << k;
    }
    return m;
  }

  // The markup mask, and the special one but for 00h.
  std::array<std::uint64_t, 2> ComputeFull(std::size_t g) const {
    const std::size_t base = g * 64;
    const std::size_t n = std::min<std::size_t>(64, size_ - base);
    std::uint64_t markup = 0;
    std::uint64_t special = 0;
#if defined(__SSE2__)
    if (n == 64 && wide_) {
      std::uint64_t link = 0;
      for (int i = 0; i < 4; ++i) {
        const __m128i x = Load(bytes_ + base, i);
        const __m128i marks =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, escape_), _mm_cmpeq_epi8(x, tab_)),
                         _mm_or_si128(_mm_cmpeq_epi8(x, run_), _mm_cmpeq_epi8(x, target_)));
        markup |= Bits16(marks, i);
        link |= Bits16(_mm_or_si128(_mm_cmpeq_epi8(x, open_), _mm_cmpeq_epi8(x, close_)), i);
      }
      return {markup, markup | link};
    }
#endif
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t c = classOf_[bytes_[base + k]];
      if (c & kMarkup) markup |= std::uint64_t{1} << k;
      if (c & kSpecial) special |= std::uint64_t{1} << k;
    }
    return {markup, special};
  }

#if defined(__SSE2__)
  static __m128i Load(const std::uint8_t* p, int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  }
  static std::uint64_t Bits16(__m128i matches, int i) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(matches)))
           << (16 * i);
  }
  __m128i RareIn(__m128i x) const {
    __m128i rare = _mm_setzero_si128();
    for (std::size_t r = 0; r < rareCount_; ++r)
      rare = _mm_or_si128(rare, _mm_cmpeq_epi8(x, rare_[r]));
    return rare;
  }
  bool wide_ = false;
  __m128i end_, escape_, tab_, run_, target_, open_, close_;
  __m128i rare_[kMostVariants];
  std::size_t rareCount_ = 0;
#endif

  const std::uint8_t* bytes_;
  std::size_t size_;
  std::array<std::uint8_t, 256> classOf_{};
  std::array<GroupMasks, kRing> ring_;
  std::size_t computed_ = 0;
};

// The stored line at `at` as container::FindLineEnd takes it, read from the masks: a 00h
// ends it unless a 0Dh of the line stands right before it; 220 bytes without one are a line.
container::TakenLine LineAt(BodyMasks& masks, const std::uint8_t* bytes, std::size_t at) {
  const std::size_t limit = std::min(masks.size(), at + container::kLineCut);
  const std::uint8_t escape = container::Scramble(kAttributeEscape);
  container::TakenLine taken;
  const bool found = masks.Bits([](const GroupMasks& m) { return m.end; }, at, limit,
                                [&](std::uint64_t word, std::size_t base) {
                                  for (; word != 0; word &= word - 1) {
                                    const std::size_t k =
                                        base + static_cast<std::size_t>(std::countr_zero(word));
                                    if (k == at || bytes[k - 1] != escape) {
                                      taken = {k + 1 - at, true};
                                      return true;
                                    }
                                  }
                                  return false;
                                });
  if (found) return taken;
  if (limit == at + container::kLineCut) return {container::kLineCut, true};
  return {masks.size() - at, false};
}

// A line's cells as RenderMarkup's walk makes them, attributes left out, kept as stored
// (scrambled) bytes whose fold is what the cell shows: the plain stretches between the
// bytes that are more than a cell are copied as they stand.
class ScrambledCellRenderer {
 public:
  explicit ScrambledCellRenderer(const SearchStyle& style) {
    // Set in the reverse order of the walk's tests, so that a byte that is two of these (a
    // link character chosen as 09h, say) is what the walk takes it for.
    kind_[kHiddenTargetByte] = kTarget;
    kind_[style.linkClose] = kClose;
    kind_[style.linkOpen] = kOpen;
    kind_[kRunByte] = kRun;
    kind_[kTabByte] = kTab;
    kind_[kAttributeEscape] = kEscape;
    kind_[0x00] = kEnd;
    for (int b = 0; b < 256; ++b) cellOf_[b] = container::Scramble(static_cast<std::uint8_t>(b));
    if (!style.showLinkMarkers) {
      // Hidden link marks show as blanks and compare so.
      cellOf_[style.linkOpen] = container::Scramble(' ');
      cellOf_[style.linkClose] = container::Scramble(' ');
    }
  }

  struct Cells {
    // Scrambled; room behind the row for the overshoot of wide copies and compares.
    std::array<std::uint8_t, 192> cell{};
    std::size_t count = 0;
  };

  // The line at `line` (`length` bytes, its terminator left out) in `masks` from `start`;
  // `available` bytes may be read from `line` on.
  void Render(BodyMasks& masks, const std::uint8_t* line, std::size_t start, std::size_t length,
              std::size_t available, Cells& out) const {
    // The byte at `k`, unscrambled; the line is walked with its terminator, as a chapter's
    // stored line is.
    auto byteAt = [&](std::size_t k) { return k < length ? container::Scramble(line[k]) : 0; };
    const std::size_t n = length + 1;
    std::size_t column = 0;
    std::size_t pos = 0;
    bool inLink = false;
    bool hidden = false;
    auto fill = [&](std::uint8_t cell, std::size_t count) {
      count = std::min(count, kColumns - column);
      // Sixteen at a time; the row has room for the overshoot.
      for (std::size_t k = 0; k < count; k += 16)
        std::memset(out.cell.data() + column + k, cell, 16);
      column += count;
    };
    // The plain stretch [pos, to): a cell a byte, unless inside a hidden link target.
    auto copy = [&](std::size_t to) {
      if (hidden || to <= pos) return;
      const std::size_t count = std::min(to - pos, kColumns - column);
      // Sixteen bytes at a time where the body has them; the row has room for the overshoot.
      std::uint8_t* const into = out.cell.data() + column;
      const std::uint8_t* const from = line + pos;
      if (pos + count + 15 <= available) {
        for (std::size_t k = 0; k < count; k += 16) std::memcpy(into + k, from + k, 16);
      } else {
        for (std::size_t k = 0; k < count; ++k) into[k] = from[k];
      }
      column += count;
    };
    bool ended = false;
    masks.Bits<true>([](const GroupMasks& m) { return m.special; }, start, start + length,
                     [&](std::uint64_t word, std::size_t base) {
                       for (; word != 0; word &= word - 1) {
                         const std::size_t s =
                             base + static_cast<std::size_t>(std::countr_zero(word)) - start;
                         if (s < pos) continue;  // taken with the byte before it
                         copy(s);
                         pos = s;
                         if (column >= kColumns || Step(byteAt, n, pos, inLink, hidden, fill)) {
                           ended = true;
                           return true;
                         }
                       }
                       return false;
                     });
    if (!ended && column < kColumns) {
      copy(length);
      pos = length;
      if (column < kColumns) Step(byteAt, n, pos, inLink, hidden, fill);
    }
    out.count = column;
  }

  // Whether the walk takes the (unscrambled) byte `b` for a run's start.
  bool IsRun(std::uint8_t b) const { return kind_[b] == kRun; }

  // The walk's step at the byte at `pos` that is more than a cell; moves `pos` past what it
  // takes, hands the cells it makes to `fill` (a cell and a count: the count not yet cut at
  // the row's end) and says whether the line ends there. `byteAt` gives the line's bytes,
  // unscrambled, and 00h from its terminator on; `n` counts them with the terminator.
  template <typename ByteAt, typename Fill>
  bool Step(ByteAt&& byteAt, std::size_t n, std::size_t& pos, bool& inLink, bool& hidden,
            Fill&& fill) const {
    const std::uint8_t b = byteAt(pos++);
    switch (kind_[b]) {
      case kEnd:
        return true;
      case kEscape:
        // The attribute (0Dh 0Dh x for the values 0Dh and 00h) takes no cell.
        if (pos < n && byteAt(pos++) == kAttributeEscape && pos < n) ++pos;
        break;
      case kTab:
        fill(container::Scramble(' '), 4);
        break;
      case kRun: {
        if (pos + 1 >= n) return true;
        const std::uint8_t count = byteAt(pos);
        const std::uint8_t c = byteAt(pos + 1);
        pos += 2;
        fill(cellOf_[c], count);
        break;
      }
      case kOpen:
      case kClose:
        inLink = kind_[b] == kOpen;
        hidden = false;
        fill(cellOf_[b], 1);
        break;
      case kTarget:
        if (inLink && !hidden) {
          hidden = true;
        } else if (!hidden) {
          fill(cellOf_[b], 1);
        }
        break;
      default:
        if (!hidden) fill(cellOf_[b], 1);
        break;
    }
    return pos >= n;
  }

 private:
  enum : std::uint8_t { kOrdinary, kEnd, kEscape, kTab, kRun, kOpen, kClose, kTarget };

  std::array<std::uint8_t, 256> kind_{};
  std::array<std::uint8_t, 256> cellOf_;  // an unscrambled byte as a cell shows it, scrambled
};

// A scan of one scrambled body for one query: the loop over the body's lines, and the steps
// that tell whether a line shows the text. Most lines are told from the stored bytes alone:
// those that hold none of the rarest letter's bytes are passed over; a line without markup is
// compared where those bytes stand; a line with markup is first looked at around them, then
// walked from its start as the render would walk it, and rendered only when that walk cannot
// tell.
class BodyScanner {
 public:
  BodyScanner(std::span<const std::uint8_t> body, const SearchStyle& style, const BodyQuery& query)
      : body_(body),
        bytes_(body.data()),
        style_(style),
        query_(query),
        q_(reinterpret_cast<const std::uint8_t*>(query.folded.data())),
        qn_(query.folded.size()),
        everyLine_(query.scrambledVariants.empty()),
        masks_(body, query.scrambledVariants, style),
        shown_(ShownBytes(style)),
        plainLinks_(PlainLinks(style)),
        scrambledOpen_(container::Scramble(style.linkOpen)),
        scrambledClose_(container::Scramble(style.linkClose)) {}

  // The lines up to the end line; with `tally`, every line that shows the text is counted
  // into it and the scan goes on, without, it stops at the first.
  BodyScan Scan(std::uint32_t linesBefore, BodyTally* tally = nullptr);

 private:
  class LineWalk;
  enum class Verdict { kCannot, kMay, kNoneLater };

  // The markup bytes as stored (container::Scramble, known here at compile time).
  static constexpr std::uint8_t kScrambledTarget = kHiddenTargetByte ^ container::kScrambleKey;
  static constexpr std::uint8_t kScrambledEscape = kAttributeEscape ^ container::kScrambleKey;
  static constexpr std::uint8_t kScrambledTab = kTabByte ^ container::kScrambleKey;
  static constexpr std::uint8_t kScrambledRun = kRunByte ^ container::kScrambleKey;

  // A stored byte as it shows on a line without markup: folded, hidden link marks as blanks.
  static std::array<std::uint8_t, 256> ShownBytes(const SearchStyle& style) {
    std::array<std::uint8_t, 256> shown = kScrambledFold;
    if (!style.showLinkMarkers) {
      shown[container::Scramble(style.linkOpen)] = ' ';
      shown[container::Scramble(style.linkClose)] = ' ';
    }
    return shown;
  }
  // Whether a link character is simply one: neither 00h nor markup, and the two differ.
  static bool PlainLinks(const SearchStyle& style) {
    for (const std::uint8_t c : {style.linkOpen, style.linkClose}) {
      for (const std::uint8_t m :
           {std::uint8_t{0}, kAttributeEscape, kTabByte, kRunByte, kHiddenTargetByte}) {
        if (c == m) return false;
      }
    }
    return style.linkOpen != style.linkClose;
  }

  // The rarest letter's bytes among the groups' masks.
  static std::uint64_t Rare(const GroupMasks& m) { return m.rare; }

  // Whether the line at [start, start + length) shows the text; `length` leaves the
  // terminator out.
  bool LineShows(std::size_t start, std::size_t length);
  // The line rendered and its cells compared.
  bool RenderedShows(std::size_t start, std::size_t length);
  // The matches of the line (text line number `line`) counted into `tally`, from its
  // rendered cells.
  void TallyLine(std::size_t start, std::size_t length, std::uint32_t line, BodyTally& tally);
  // For a line without markup, shown cell for cell as stored: whether the text stands where
  // one of its rarest letter's bytes stands at its place in the text.
  bool PlainShows(std::size_t start, std::size_t length);
  // For a line with markup: the first of the rarest letter's bytes that the first look lets
  // through, walked from there on.
  bool MarkedShows(std::size_t start, std::size_t length);
  [[gnu::noinline]] bool WalkedShows(std::size_t start, std::size_t length, std::size_t from);

  // The first look at a line with markup (NearMayShow) and its two halves: the cells after
  // the letter's, then those before it.
  [[gnu::always_inline]] bool NearMayShow(std::size_t start, std::size_t end, std::size_t p);
  class NearSpecials;
  std::optional<bool> NearCellsAfterMayShow(std::size_t end, std::size_t p, NearSpecials& special);
  bool NearCellsBeforeMayShow(std::size_t start, std::size_t p, NearSpecials& special) const;
  // Whether the byte at `k` may be taken with an attribute or a run one or two bytes before it.
  bool MayBeTaken(std::size_t start, std::size_t k) const {
    const auto taker = [](std::uint8_t b) { return b == kScrambledEscape || b == kScrambledRun; };
    return (k >= start + 1 && taker(bytes_[k - 1])) || (k >= start + 2 && taker(bytes_[k - 2]));
  }
  // A link character as its cell shows it (folded).
  std::uint8_t LinkCell(std::uint8_t scrambled) const {
    return style_.showLinkMarkers ? kScrambledFold[scrambled] : std::uint8_t{' '};
  }

  // The renderer, made for the first line that is rendered or walked.
  struct Rendering {
    explicit Rendering(const SearchStyle& style) : renderer(style) {}
    ScrambledCellRenderer renderer;
    ScrambledCellRenderer::Cells cells;
  };
  Rendering& Rendered() {
    if (!rendering_) rendering_.emplace(style_);
    return *rendering_;
  }

  const std::span<const std::uint8_t> body_;
  const std::uint8_t* const bytes_;
  const SearchStyle& style_;
  const BodyQuery& query_;
  const std::uint8_t* const q_;  // the folded text
  const std::size_t qn_;
  const bool everyLine_;  // a text of blanks: every line is rendered
  BodyMasks masks_;
  const std::array<std::uint8_t, 256> shown_;
  const bool plainLinks_;
  const std::uint8_t scrambledOpen_;
  const std::uint8_t scrambledClose_;
  std::optional<Rendering> rendering_;
};

BodyScan BodyScanner::Scan(std::uint32_t linesBefore, BodyTally* tally) {
  BodyScan scan;
  scan.lines = linesBefore;
  std::size_t at = 0;
  while (at < body_.size()) {
    const container::TakenLine taken = LineAt(masks_, bytes_, at);
    if (!taken.complete) break;
    const std::uint8_t first = container::Scramble(bytes_[at]);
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
    if (!LineShows(lineStart, length)) continue;
    if (tally == nullptr) {
      scan.found = true;
      scan.complete = true;
      break;
    }
    TallyLine(lineStart, length, scan.lines, *tally);
  }
  if (tally != nullptr) scan.found = tally->matches > 0;
  scan.used = at;
  return scan;
}

void BodyScanner::TallyLine(std::size_t start, std::size_t length, std::uint32_t line,
                            BodyTally& tally) {
  Rendering& rendering = Rendered();
  ScrambledCellRenderer::Cells& cells = rendering.cells;
  rendering.renderer.Render(masks_, bytes_ + start, start, length, body_.size() - start, cells);
  std::array<std::uint8_t, kColumns> folded;
  for (std::size_t k = 0; k < cells.count; ++k) folded[k] = kScrambledFold[cells.cell[k]];
  const int step = static_cast<int>(qn_);
  int first = 0;
  std::uint32_t count = 0;
  for (int at = FindFolded(folded, cells.count, query_.folded, 1); at != 0;
       at = FindFolded(folded, cells.count, query_.folded, at + step)) {
    if (first == 0) first = at;
    ++count;
  }
  if (count == 0) return;
  tally.matches += count;
  if (tally.firstLine != 0) return;
  tally.firstLine = line;
  tally.firstColumn = first;
  tally.firstCells.fill(' ');
  for (std::size_t k = 0; k < cells.count; ++k)
    tally.firstCells[k] = container::Scramble(cells.cell[k]);
}

bool BodyScanner::LineShows(std::size_t start, std::size_t length) {
  if (everyLine_) return RenderedShows(start, length);
  if (!masks_.Any(Rare, start, start + length)) return false;
  const bool markup =
      length > kColumns ||
      masks_.Any<true>([](const GroupMasks& m) { return m.markup; }, start, start + length);
  return markup ? MarkedShows(start, length) : PlainShows(start, length);
}

bool BodyScanner::RenderedShows(std::size_t start, std::size_t length) {
  Rendering& rendering = Rendered();
  ScrambledCellRenderer::Cells& cells = rendering.cells;
  rendering.renderer.Render(masks_, bytes_ + start, start, length, body_.size() - start, cells);
  std::size_t filled = cells.count;
  // Blanks at the row's end are no text.
  while (filled > 0 && cells.cell[filled - 1] == container::Scramble(' ')) --filled;
  if (everyLine_) {
    std::array<std::uint8_t, kColumns> folded;
    for (std::size_t k = 0; k < filled; ++k) folded[k] = kScrambledFold[cells.cell[k]];
    return FindFolded(folded, filled, query_.folded, 1) != 0;
  }
  // The text is looked for where its rarest letter shows.
  for (std::size_t base = 0; base < filled; base += 64) {
    for (std::uint64_t word = masks_.RareBits(cells.cell.data() + base, filled - base); word != 0;
         word &= word - 1) {
      const std::size_t h = base + static_cast<std::size_t>(std::countr_zero(word));
      if (h < query_.rarestAt) continue;
      const std::size_t from = h - query_.rarestAt;
      if (from + qn_ > filled) return false;
      std::size_t j = 0;
      while (j < qn_ && kScrambledFold[cells.cell[from + j]] == q_[j]) ++j;
      if (j == qn_) return true;
    }
  }
  return false;
}

bool BodyScanner::PlainShows(std::size_t start, std::size_t length) {
  return masks_.Bits(Rare, start, start + length, [&](std::uint64_t word, std::size_t base) {
    for (; word != 0; word &= word - 1) {
      const std::size_t p = base + static_cast<std::size_t>(std::countr_zero(word));
      if (p < start + query_.rarestAt) continue;
      const std::size_t from = p - query_.rarestAt;
      if (from + qn_ > start + length) return false;
      std::size_t j = 0;
      while (j < qn_ && shown_[bytes_[from + j]] == q_[j]) ++j;
      // Blanks at the row's end are no text: a text ending in blanks is checked on the whole
      // line.
      if (j == qn_ && (q_[qn_ - 1] != ' ' || RenderedShows(start, length))) return true;
    }
    return false;
  });
}

// The special mask of the group last looked at, kept: the bytes the first look reads are
// close together.
class BodyScanner::NearSpecials {
 public:
  explicit NearSpecials(BodyMasks& masks) : masks_(masks) {}
  bool At(std::size_t k) {
    if (k / 64 != group_) {
      group_ = k / 64;
      word_ = masks_.Group<true>(group_).special;
    }
    return ((word_ >> (k % 64)) & 1) != 0;
  }
  // The first byte from `k` on that is more than a cell, or the start of the next group;
  // `k`'s group is the one kept.
  std::size_t SkipPlain(std::size_t k) const {
    const std::uint64_t rest = word_ >> (k % 64);
    return rest != 0 ? k + static_cast<std::size_t>(std::countr_zero(rest)) : (k / 64 + 1) * 64;
  }

 private:
  static constexpr std::size_t kNoGroup = ~std::size_t{0};
  BodyMasks& masks_;
  std::size_t group_ = kNoGroup;
  std::uint64_t word_ = 0;
};

// For a line with markup, a first look: whether the rarest letter's byte at `p` may stand
// where the text shows, looked at from the stored bytes right around it, as if the letter
// showed. FALSE when those bytes tell that it does not: the byte is a plain one, and so are
// the ones the text's cells before it come from, none of them perhaps taken as part of an
// attribute or a run (no 0Dh nor FFh one or two bytes before it); after it, a plain byte,
// a link character or the line's end stands where a cell of the text differs; colour
// changes take no cell, tabs are four blanks, and a hidden target mark either shows (not
// in a link) or hides the bytes up to the next link character (in one): when the mark
// does not stand where the text's cell does, the second is followed. TRUE when it may, or
// a run or another byte stands in the way: the walk of the line then tells.
inline bool BodyScanner::NearMayShow(std::size_t start, std::size_t end, std::size_t p) {
  NearSpecials special(masks_);
  // The letter's byte is a plain one: a link character (the text may hold one) shows even
  // inside a hidden target, where the plain bytes beside it show nothing.
  if (special.At(p) || MayBeTaken(start, p)) return true;
  if (const std::optional<bool> after = NearCellsAfterMayShow(end, p, special)) return *after;
  return NearCellsBeforeMayShow(start, p, special);
}

// The cells after the letter's, from the stored bytes: FALSE when they tell that the text does
// not show, TRUE when a byte stands in the way, none when they match it (the cells before the
// letter's are then looked at).
std::optional<bool> BodyScanner::NearCellsAfterMayShow(std::size_t end, std::size_t p,
                                                       NearSpecials& special) {
  enum { kUnknown, kInLink, kOutOfLink } link = kUnknown;
  bool hiding = false;  // inside a hidden link target
  std::size_t k = p + 1;
  for (std::size_t j = query_.rarestAt + 1; j < qn_;) {
    if (k >= end) return false;  // the line ends there
    if (!special.At(k)) {
      if (kScrambledFold[bytes_[k]] != q_[j]) return false;
      ++j;
      ++k;
      continue;
    }
    const std::uint8_t b = bytes_[k];
    if (b == kScrambledEscape) {
      // 0Dh x, or 0Dh 0Dh x: no cell.
      if (k + 1 >= end) return false;
      k += bytes_[k + 1] == kScrambledEscape ? 3 : 2;
    } else if (b == kScrambledTab) {
      // Four blanks, inside a hidden target too.
      for (int t = 0; t < 4 && j < qn_; ++t, ++j) {
        if (q_[j] != ' ') return false;
      }
      ++k;
    } else if (plainLinks_ && (b == scrambledOpen_ || b == scrambledClose_)) {
      if (LinkCell(b) != q_[j]) return false;
      ++j;
      link = b == scrambledOpen_ ? kInLink : kOutOfLink;
      hiding = false;
      ++k;
    } else if (plainLinks_ && b == kScrambledTarget) {
      if (!hiding) {
        if (link == kOutOfLink || (link == kUnknown && kScrambledFold[b] == q_[j])) {
          // The mark shows (or may).
          if (link == kUnknown) return true;
          if (kScrambledFold[b] != q_[j]) return false;
          ++j;
        } else {
          hiding = true;
        }
      }
      ++k;
    } else {
      return true;
    }
    // Inside a hidden target, up to the next byte that is more than a cell.
    while (hiding && k < end && !special.At(k)) k = special.SkipPlain(k);
  }
  return std::nullopt;
}

// The cells before the letter's: plain bytes, none of them perhaps taken with an attribute or
// a run.
bool BodyScanner::NearCellsBeforeMayShow(std::size_t start, std::size_t p,
                                         NearSpecials& special) const {
  std::size_t k = p;
  for (std::size_t j = query_.rarestAt; j > 0;) {
    if (k == start) return false;  // the text would start before the line
    --k;
    --j;
    if (special.At(k) || MayBeTaken(start, k)) return true;
    if (kScrambledFold[bytes_[k]] != q_[j]) return false;
  }
  return true;
}

bool BodyScanner::MarkedShows(std::size_t start, std::size_t length) {
  std::size_t first = 0;
  const bool may =
      masks_.Bits(Rare, start, start + length, [&](std::uint64_t word, std::size_t base) {
        for (; word != 0; word &= word - 1) {
          first = base + static_cast<std::size_t>(std::countr_zero(word));
          if (NearMayShow(start, start + length, first)) return true;
        }
        return false;
      });
  return may && WalkedShows(start, length, first);
}

// For a line with markup: whether the text may show where one of the rarest letter's bytes
// stands, looked at from the stored bytes around it; the line is rendered only then. The
// walk of the line (the render's own steps, taken at the bytes that are more than a cell,
// without making cells) is followed from the line's start through the bytes looked at: a
// byte that the walk takes as part of an attribute, that a hidden link target hides, or
// that stands past the line's end shows nothing; one taken as a run's character, or that is
// more than a cell itself, sends the line to the render. From a byte that shows as itself,
// the cells after it are made by the walk's steps and compared with the text's, and the
// cells before it, back to the walk's last step, are the plain bytes there; a text that
// reaches behind that step is left to the render.
class BodyScanner::LineWalk {
 public:
  LineWalk(BodyScanner& scanner, std::size_t start, std::size_t length)
      : s_(scanner), start_(start), length_(length), line_(scanner.bytes_ + start) {}

  // Whether the text may show with the letter at `at` (from the line's start); kNoneLater when
  // the walk has reached the line's end, so that no later letter can either. `firstLooked`:
  // the first look already let this letter through.
  Verdict Candidate(std::size_t at, bool firstLooked);

 private:
  // Where the walk stands: the bytes before `walked` are taken; `pos` is where its last step
  // left off, the bytes from there to `walked` plain ones.
  struct Walk {
    std::size_t walked = 0;
    std::size_t pos = 0;
    bool inLink = false;
    bool hidden = false;
    bool ended = false;
    bool stepped = false;      // a step was taken
    std::size_t lastStep = 0;  // where the last step was taken
  };

  // The line's byte at `k`, unscrambled; 00h from its terminator on.
  std::uint8_t ByteAt(std::size_t k) const {
    return k < length_ ? container::Scramble(line_[k]) : std::uint8_t{0};
  }
  // The bytes that are more than a cell, as bit masks from the line's start (bit k of word
  // i: byte 64i + k), made for the first letter the walk looks at, with the renderer.
  void Prepare();
  bool Special(std::size_t k) const { return ((specials_[k / 64] >> (k % 64)) & 1) != 0; }
  // The first byte from `k` on that is more than a cell; `length_` when none is.
  std::size_t NextSpecial(std::size_t k) const;
  // The step at the byte `s` (more than a cell), its cells handed to `fill`.
  template <typename Fill>
  void Step(Walk& w, std::size_t s, Fill&& fill) {
    w.pos = s;
    w.lastStep = s;
    w.stepped = true;
    w.ended = renderer_->Step([this](std::size_t k) { return ByteAt(k); }, length_ + 1, w.pos,
                              w.inLink, w.hidden, fill);
    w.walked = w.pos;
  }
  // The walk taken on up to the letter at `at`.
  void WalkUpTo(std::size_t at);
  // The cells before the letter's, the plain bytes since the walk's last step: a verdict, or
  // none when they match (the cells after it then tell).
  std::optional<Verdict> CellsBefore(std::size_t at) const;
  // The cells after it, the walk going on (and kept in `ahead_`, for the letters after it).
  Verdict CellsAfter(std::size_t at);

  BodyScanner& s_;
  const std::size_t start_;
  const std::size_t length_;
  const std::uint8_t* const line_;
  const ScrambledCellRenderer* renderer_ = nullptr;
  std::array<std::uint64_t, (container::kLineCut + 63) / 64> specials_{};
  Walk walk_;
  // The walk as the cells after the last letter looked at took it on: a step ahead of
  // `walk_`, if the bytes looked at next come after its last step.
  Walk ahead_;
};

void BodyScanner::LineWalk::Prepare() {
  // From the groups' masks, shifted to the line's start.
  const std::size_t first = start_ / 64;
  const std::size_t shift = start_ % 64;
  const std::size_t last = (start_ + length_ - 1) / 64;
  for (std::size_t i = 0; first + i <= last; ++i) {
    std::uint64_t word = s_.masks_.Group<true>(first + i).special >> shift;
    if (shift != 0 && first + i + 1 <= last)
      word |= s_.masks_.Group<true>(first + i + 1).special << (64 - shift);
    specials_[i] = word;
  }
  if (length_ % 64 != 0) specials_[(length_ - 1) / 64] &= (std::uint64_t{1} << (length_ % 64)) - 1;
  renderer_ = &s_.Rendered().renderer;
}

std::size_t BodyScanner::LineWalk::NextSpecial(std::size_t k) const {
  for (std::size_t i = k / 64; i < specials_.size(); ++i) {
    std::uint64_t word = specials_[i];
    if (i == k / 64) word &= ~std::uint64_t{0} << (k % 64);
    if (word != 0)
      return std::min(length_, 64 * i + static_cast<std::size_t>(std::countr_zero(word)));
  }
  return length_;
}

void BodyScanner::LineWalk::WalkUpTo(std::size_t at) {
  if (ahead_.walked > walk_.walked && at >= ahead_.pos) walk_ = ahead_;
  const auto noCells = [](std::uint8_t, std::size_t) {};
  while (!walk_.ended && walk_.walked < at) {
    const std::size_t s = NextSpecial(walk_.walked);
    if (s >= at) {
      walk_.walked = at;
      break;
    }
    Step(walk_, s, noCells);
  }
}

BodyScanner::Verdict BodyScanner::LineWalk::Candidate(std::size_t at, bool firstLooked) {
  if (!firstLooked && !s_.NearMayShow(start_, start_ + length_, start_ + at))
    return Verdict::kCannot;
  if (renderer_ == nullptr) Prepare();
  WalkUpTo(at);
  if (walk_.ended) return Verdict::kNoneLater;
  // A run's count or character, or part of an attribute.
  if (at < walk_.pos)
    return renderer_->IsRun(ByteAt(walk_.lastStep)) ? Verdict::kMay : Verdict::kCannot;
  if (Special(at)) return Verdict::kMay;
  if (walk_.hidden) return Verdict::kCannot;
  if (const std::optional<Verdict> before = CellsBefore(at)) return *before;
  return CellsAfter(at);
}

std::optional<BodyScanner::Verdict> BodyScanner::LineWalk::CellsBefore(std::size_t at) const {
  std::size_t k = at;
  for (std::size_t j = s_.query_.rarestAt; j > 0;) {
    // A step's cells, or the line's start.
    if (k == walk_.pos) return walk_.stepped ? Verdict::kMay : Verdict::kCannot;
    --k;
    --j;
    if (kScrambledFold[line_[k]] != s_.q_[j]) return Verdict::kCannot;
  }
  return std::nullopt;
}

BodyScanner::Verdict BodyScanner::LineWalk::CellsAfter(std::size_t at) {
  const std::size_t qn = s_.qn_;
  const std::uint8_t* const q = s_.q_;
  Walk& on = ahead_;
  on = walk_;
  std::size_t j = s_.query_.rarestAt + 1;
  bool differs = false;
  auto compare = [&](std::uint8_t cell, std::size_t count) {
    for (std::size_t c = 0; c < count && j < qn && !differs; ++c, ++j)
      differs = kScrambledFold[cell] != q[j];
  };
  std::size_t next = at + 1;
  while (j < qn && !differs && !on.ended && next < length_) {
    if (!Special(next)) {
      if (on.hidden) {
        next = NextSpecial(next);
        continue;
      }
      if (kScrambledFold[line_[next]] != q[j]) break;
      ++j;
      ++next;
      continue;
    }
    Step(on, next, compare);
    next = on.pos;
  }
  // Up to `next` the walk has taken all (not past the line's end, where it stops).
  if (!on.ended) on.walked = std::max(on.walked, std::min(next, length_));
  return j == qn && !differs ? Verdict::kMay : Verdict::kCannot;
}

// The letters are looked at from the one at `from` on, the first that the first look let
// through (later ones are looked at first that way too). Kept out of the scan's loop: most
// lines are told from the first look.
bool BodyScanner::WalkedShows(std::size_t start, std::size_t length, std::size_t from) {
  LineWalk walk(*this, start, length);
  bool may = false;
  masks_.Bits(Rare, from, start + length, [&](std::uint64_t word, std::size_t base) {
    for (; word != 0; word &= word - 1) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(word));
      const Verdict verdict = walk.Candidate(at - start, at == from);
      if (verdict != Verdict::kCannot) {
        may = verdict == Verdict::kMay;
        return true;
      }
    }
    return false;
  });
  return may && RenderedShows(start, length);
}

}  // namespace

BodyScan ScanScrambledBody(std::span<const std::uint8_t> body, const SearchStyle& style,
                           const BodyQuery& query, std::uint32_t linesBefore) {
  return BodyScanner(body, style, query).Scan(linesBefore);
}

BodyScan TallyScrambledBody(std::span<const std::uint8_t> body, const SearchStyle& style,
                            const BodyQuery& query, BodyTally& tally, std::uint32_t linesBefore) {
  return BodyScanner(body, style, query).Scan(linesBefore, &tally);
}

}  // namespace viewer
