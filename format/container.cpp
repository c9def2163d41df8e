#include "format/container.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace viewer::container {
namespace {

// A little-endian field: on a little-endian host one copy, whose address is worked out (and
// checked, in a sanitized build) once, not once a byte; every index look-up decodes entries.
template <typename Unsigned>
Unsigned LittleEndian(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint8_t* const p = b.data() + at;
  if constexpr (std::endian::native == std::endian::little) {
    Unsigned value;
    std::memcpy(&value, p, sizeof value);
    return value;
  } else {
    Unsigned value = 0;
    for (std::size_t k = sizeof value; k-- > 0;) value = static_cast<Unsigned>(value << 8 | p[k]);
    return value;
  }
}
std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return LittleEndian<std::uint16_t>(b, at);
}
std::uint32_t Dword(std::span<const std::uint8_t> b, std::size_t at) {
  return LittleEndian<std::uint32_t>(b, at);
}
std::uint64_t Qword(std::span<const std::uint8_t> b, std::size_t at) {
  return LittleEndian<std::uint64_t>(b, at);
}
void PutWord(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutDword(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Up to the first 00h, or all of `bytes` (memchr: every probe of an index look-up asks it).
std::size_t TextLength(std::span<const std::uint8_t> bytes) {
  const void* end = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  return end == nullptr
             ? bytes.size()
             : static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - bytes.data());
}

constexpr std::uint64_t kKeyWord = 0x0101010101010101ull * kScrambleKey;

// A chunk of scrambled bytes as one unsigned of 2, 4 or 8 bytes, or as pairs of smaller chunks:
// a plain aggregate that the compiler keeps in registers once copied in (an array of words
// indexed in a loop would stay in memory, and its copies become library calls).
template <typename Half>
struct ChunkPair {
  Half low, high;
};
template <typename Unsigned>
inline void XorKey(Unsigned& value) {
  value = static_cast<Unsigned>(value ^ static_cast<Unsigned>(kKeyWord));
}
template <typename Half>
inline void XorKey(ChunkPair<Half>& pair) {
  XorKey(pair.low);
  XorKey(pair.high);
}
// A chunk of `Bytes` bytes: the unsigned of that size up to 8 bytes, a pair of halves above.
template <std::size_t Bytes>
struct ChunkOf {
  using Type = ChunkPair<typename ChunkOf<Bytes / 2>::Type>;
};
template <std::size_t Bytes>
requires(Bytes <= 8) struct ChunkOf<Bytes> {
  using Type = std::conditional_t<Bytes == 2, std::uint16_t,
                                  std::conditional_t<Bytes == 4, std::uint32_t, std::uint64_t>>;
};

// `Bytes` scrambled bytes at `from` unscrambled to `to`, copied in and out at once: there is
// no address to work out (and check) for each word.
template <std::size_t Bytes>
inline void UnscrambleAtOnce(const std::uint8_t* from, std::uint8_t* to) {
  typename ChunkOf<Bytes>::Type chunk;
  static_assert(sizeof chunk == Bytes);
  std::memcpy(&chunk, from, Bytes);
  XorKey(chunk);
  std::memcpy(to, &chunk, Bytes);
}

// `n` bytes, at least `Bytes` and at most twice as many, as two chunks: the first from the
// start, the second ending where the bytes end. The second may overlap bytes already written,
// but it is read from `from`, so they get the same values again.
template <std::size_t Bytes>
inline void UnscrambleTwoChunks(const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
  UnscrambleAtOnce<Bytes>(from, to);
  UnscrambleAtOnce<Bytes>(from + (n - Bytes), to + (n - Bytes));
}

}  // namespace

std::string ExpectedSignature() {
  std::string text(kSignaturePrefix);
  text += kVersionText;
  text += kMakerNotice;
  return text;
}

std::array<std::uint8_t, kHeaderSize> EncodeHeader(std::uint32_t indexEnd) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  const std::string signature = ExpectedSignature();
  std::memcpy(bytes.data(), signature.data(), signature.size());
  PutDword(bytes, kSignatureSize, indexEnd);
  std::fill_n(bytes.begin() + kSignatureSize + 4, kReservedSize, kReservedByte);
  return bytes;
}

DocumentHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
  DocumentHeader header;
  std::copy_n(bytes.begin(), kSignatureSize, header.signature.begin());
  header.indexEnd = Dword(bytes, kSignatureSize);
  std::copy_n(bytes.begin() + kSignatureSize + 4, kReservedSize, header.reserved.begin());
  return header;
}

bool SignatureMatches(std::span<const std::uint8_t, kSignatureSize> field) {
  // The last place is always treated as a terminator: at most 38 characters take part.
  const std::size_t length = TextLength(field.first(kSignatureSize - 1));
  const std::string expected = ExpectedSignature();
  return length == expected.size() &&
         std::equal(expected.begin(), expected.end(), field.begin(),
                    [](char e, std::uint8_t f) { return static_cast<std::uint8_t>(e) == f; });
}

Name PadName(std::string_view text) {
  Name name;
  name.fill(' ');
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::copy_n(text.begin(), std::min(text.size(), kNameSize), name.begin());
  return name;
}

std::string TrimmedName(const Name& name) {
  std::string text(name.begin(), name.begin() + TextLength(name));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int CompareNames(const Name& a, const Name& b) {
  const std::size_t la = TextLength(a), lb = TextLength(b);
  const std::size_t n = std::min(la, lb);
  // memcmp orders by the first differing byte taken as unsigned, as the names' bytes are.
  if (const int order = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n); order != 0)
    return order < 0 ? -1 : 1;
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

namespace {

// One field of the entry in and out of its bytes, by the type the record holds it in.
void PutField(std::span<std::uint8_t> b, std::size_t at, const Name& name) {
  std::copy(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
void PutField(std::span<std::uint8_t> b, std::size_t at, std::uint8_t v) {
  b[at] = v;
}
void PutField(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  PutWord(b, at, v);
}
void PutField(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  PutDword(b, at, v);
}
void GetField(std::span<const std::uint8_t> b, std::size_t at, Name& name) {
  std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), kNameSize, name.begin());
}
void GetField(std::span<const std::uint8_t> b, std::size_t at, std::uint8_t& v) {
  v = b[at];
}
void GetField(std::span<const std::uint8_t> b, std::size_t at, std::uint16_t& v) {
  v = Word(b, at);
}
void GetField(std::span<const std::uint8_t> b, std::size_t at, std::uint32_t& v) {
  v = Dword(b, at);
}

template <typename T>
std::uint32_t AsNumber(const T& value) {
  if constexpr (std::is_integral_v<T>) {
    return value;
  } else {
    return 0;
  }
}
template <typename T>
void FromNumber(T& value, std::uint32_t number) {
  if constexpr (std::is_integral_v<T>) value = static_cast<T>(number);
}

}  // namespace

std::array<std::uint8_t, kEntrySize> EncodeEntry(const ChapterEntry& e) {
  std::array<std::uint8_t, kEntrySize> b{};
#define MARQELOT_PUT(member, offset, ...) PutField(b, offset, e.member);
  MARQELOT_CHAPTER_ENTRY(MARQELOT_PUT, MARQELOT_PUT)
#undef MARQELOT_PUT
  return b;
}

ChapterEntry DecodeEntry(std::span<const std::uint8_t, kEntrySize> b) {
  ChapterEntry e;
#define MARQELOT_GET(member, offset, ...) GetField(b, offset, e.member);
  MARQELOT_CHAPTER_ENTRY(MARQELOT_GET, MARQELOT_GET)
#undef MARQELOT_GET
  return e;
}

std::uint32_t NumberOf(const ChapterEntry& e, EntryField field) {
  switch (field) {
#define MARQELOT_READ(member, ...) \
  case EntryField::member:         \
    return AsNumber(e.member);
    MARQELOT_CHAPTER_ENTRY(MARQELOT_READ, MARQELOT_READ)
#undef MARQELOT_READ
  }
  return 0;
}

void SetNumber(ChapterEntry& e, EntryField field, std::uint32_t value) {
  switch (field) {
#define MARQELOT_WRITE(member, ...) \
  case EntryField::member:          \
    FromNumber(e.member, value);    \
    return;
    MARQELOT_CHAPTER_ENTRY(MARQELOT_WRITE, MARQELOT_WRITE)
#undef MARQELOT_WRITE
  }
}

ChapterEntry SourceDefaults() {
  ChapterEntry e;
  for (const EntryFieldInfo& f : kEntryFields) SetNumber(e, f.field, f.sourceDefault);
  return e;
}

std::string BackgroundChapterName(std::uint8_t number) {
  std::string name = "Fond";
  name += static_cast<char>('0' + number / 100);
  name += static_cast<char>('0' + number / 10 % 10);
  name += static_cast<char>('0' + number % 10);
  return name;
}

namespace {

// For each first letter, the rows of kHeaderTags that start with it (bit k for row k).
using TagRows = std::uint16_t;
static_assert(std::size(kHeaderTags) <= 16, "one bit a row");
constexpr std::array<TagRows, 256> RowsByFirstLetter() {
  std::array<TagRows, 256> rows{};
  for (std::size_t k = 0; k < std::size(kHeaderTags); ++k)
    rows[static_cast<std::uint8_t>(kHeaderTags[k].letters[0])] |= static_cast<TagRows>(1u << k);
  return rows;
}
constexpr std::array<TagRows, 256> kRowsByFirstLetter = RowsByFirstLetter();

}  // namespace

std::optional<TagMatch> MatchTag(std::string_view firstFour) {
  if (firstFour.size() < 4 || static_cast<std::uint8_t>(firstFour[0]) != kTagByte)
    return std::nullopt;
  // Compared character by character, not as strings, and only with the rows that start with
  // the first letter, in the table's order: every tag line of a chapter asks this, and a walk
  // through the whole table is some thirty compares (each traced in a fuzzing build).
  const char first = firstFour[1], second = firstFour[2], third = firstFour[3];
  for (TagRows rows = kRowsByFirstLetter[static_cast<std::uint8_t>(first)]; rows != 0;
       rows = static_cast<TagRows>(rows & (rows - 1))) {
    const HeaderTag& tag = kHeaderTags[std::countr_zero(rows)];
    if (second != tag.letters[1]) continue;
    if (tag.kind == TagKind::kAlias) {
      if (third >= '0' && third <= '9')
        return TagMatch{&tag, third == '0' ? 10u : static_cast<std::size_t>(third - '0')};
    } else if (third == tag.letters[2]) {
      return TagMatch{&tag, 0};
    }
  }
  return std::nullopt;
}

TagParts SplitTagLine(std::string_view line) {
  if (line.size() < 4) return {line, {}};
  return {line.substr(0, 4), line.substr(line.size() > 4 && line[4] == ' ' ? 5 : 4)};
}

bool HoldsViewerMarker(std::span<const std::uint8_t> image) {
  // Compared scrambled, so that this program never holds the plain marker itself.
  static constexpr MarkerBytes kScrambled = ScrambledViewerMarker();
  return std::search(image.begin(), image.end(), kScrambled.begin(), kScrambled.end(),
                     [](std::uint8_t byte, std::uint8_t scrambled) {
                       return Scramble(byte) == scrambled;
                     }) != image.end();
}

std::size_t MemorySource::ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) {
  if (position >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes_.size() - position);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position), n, buffer.begin());
  return n;
}

std::uint32_t MzImageEnd(std::uint16_t bytesInLastPage, std::uint16_t pagesInFile) {
  const std::uint32_t pages = 512u * pagesInFile;
  if (bytesInLastPage == 0) return pages;
  return pages - (512u - bytesInLastPage);
}

ElfEnd ElfImageEnd(ByteSource& file) {
  std::array<std::uint8_t, 64> header{};
  const std::size_t got = file.ReadAt(0, header);
  if (got < 52 || header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
    return {};
  const bool is64 = header[4] == 2;
  if ((header[4] != 1 && !is64) || header[5] != 1 /* little-endian only */) return {};
  if (is64 && got < 64) return {};
  const std::uint64_t shoff = is64 ? Qword(header, 0x28) : Dword(header, 0x20);
  const std::uint16_t shentsize = Word(header, is64 ? 0x3A : 0x2E);
  const std::uint16_t shnum = Word(header, is64 ? 0x3C : 0x30);
  const std::size_t needed = is64 ? 64 : 40;
  if (shnum != 0 && shentsize < needed) return {};
  std::uint64_t end = shoff + std::uint64_t{shnum} * shentsize;
  // The table is read in as many whole entries as a buffer holds, not an entry at a time:
  // each read is a trip through DOS to the host.
  std::array<std::uint8_t, 4096> table{};
  const std::size_t perRead =
      std::max<std::size_t>(1, table.size() / std::max<std::size_t>(shentsize, 1));
  for (std::uint32_t first = 0; first < shnum; first += static_cast<std::uint32_t>(perRead)) {
    const std::size_t count = std::min<std::size_t>(perRead, shnum - first);
    const std::size_t span = perRead == 1 ? needed : count * shentsize;
    const std::size_t got =
        file.ReadAt(shoff + std::uint64_t{first} * shentsize, std::span(table).first(span));
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = i * shentsize;
      if (got < at + needed) return {};  // the table runs past the end of the file
      const std::span<const std::uint8_t> section(table.data() + at, needed);
      const std::uint32_t type = Dword(section, 4);
      if (type == 8 /* SHT_NOBITS: no bytes in the file */) continue;
      const std::uint64_t offset = is64 ? Qword(section, 0x18) : Dword(section, 0x10);
      const std::uint64_t size = is64 ? Qword(section, 0x20) : Dword(section, 0x14);
      end = std::max(end, offset + size);
    }
  }
  return {true, end};
}

std::uint32_t DocumentStart(ByteSource& file) {
  const ElfEnd elf = ElfImageEnd(file);
  if (elf.valid) {
    // Positions in the document are 32-bit; a larger image cannot carry one.
    return elf.end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(elf.end);
  }
  // Short reads count as 00h bytes, as a DOS word read does.
  std::array<std::uint8_t, 4> words{};
  file.ReadAt(2, words);
  return MzImageEnd(Word(words, 0), Word(words, 2));
}

ElfSection FindElfSection(ByteSource& file, std::string_view name) {
  std::array<std::uint8_t, 64> header{};
  if (file.ReadAt(0, header) != header.size() || header[0] != 0x7F || header[1] != 'E' ||
      header[2] != 'L' || header[3] != 'F' || header[4] != 2 /* 64-bit */ ||
      header[5] != 1 /* little-endian */)
    return {};
  const std::uint64_t shoff = Qword(header, 0x28);
  const std::uint16_t shentsize = Word(header, 0x3A);
  const std::uint16_t shnum = Word(header, 0x3C);
  const std::uint16_t shstrndx = Word(header, 0x3E);
  constexpr std::size_t kEntry = 64;
  // The table and the names are read whole, one trip through DOS each.
  constexpr std::size_t kMaxRead = kMaxSectionTableBytes;
  const std::size_t tableSize = std::size_t{shnum} * shentsize;
  if (shentsize < kEntry || shstrndx >= shnum || tableSize > kMaxRead) return {};
  std::vector<std::uint8_t> table(tableSize);
  if (file.ReadAt(shoff, table) != table.size()) return {};
  const auto entry = [&](std::uint32_t index) {
    return std::span<const std::uint8_t>(table).subspan(std::size_t{index} * shentsize, kEntry);
  };
  const std::uint64_t namesSize = Qword(entry(shstrndx), 0x20);
  if (namesSize > kMaxRead) return {};
  std::vector<std::uint8_t> names(static_cast<std::size_t>(namesSize));
  if (file.ReadAt(Qword(entry(shstrndx), 0x18), names) != names.size()) return {};
  for (std::uint32_t index = 1; index < shnum; ++index) {
    if (index == shstrndx) continue;  // the names, whatever they are called
    const std::uint32_t at = Dword(entry(index), 0);
    if (at >= names.size() || names.size() - at <= name.size()) continue;
    if (!std::equal(name.begin(), name.end(), names.begin() + at) || names[at + name.size()] != 0)
      continue;
    if (Dword(entry(index), 4) == 8 /* SHT_NOBITS */) return {};
    return {true, index, Qword(entry(index), 0x18), Qword(entry(index), 0x20)};
  }
  return {};
}

DocumentPlace FindDocument(ByteSource& file) {
  const ElfSection section = FindElfSection(file, kDocumentSectionName);
  // Positions are 32-bit: a section that does not lie within them carries no document.
  if (section.found && section.offset + section.size <= 0xFFFFFFFFu)
    return {true, static_cast<std::uint32_t>(section.offset), 0,
            static_cast<std::uint32_t>(section.size)};
  return {false, 0, DocumentStart(file), 0};
}

TakenLine FindLineEnd(std::span<const std::uint8_t> from) {
  constexpr std::uint8_t kScrambledEnd = kScrambleKey;  // 00h
  const std::uint8_t scrambledAttribute = Scramble(kAttributeByte);
  const std::size_t limit = std::min(from.size(), kLineCut);
  const std::uint8_t* const bytes = from.data();
  std::size_t k = 0;
  while (k < limit) {
    const void* hit = std::memchr(bytes + k, kScrambledEnd, limit - k);
    if (hit == nullptr) break;
    k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
    // A 00h right after 0Dh is the attribute byte of an attribute change, not the end.
    if (k == 0 || bytes[k - 1] != scrambledAttribute) return {k + 1, true};
    ++k;
  }
  if (limit == kLineCut) return {kLineCut, true};
  return {from.size(), false};
}

void Unscramble(std::span<const std::uint8_t> from, std::uint8_t* to) {
  // As two chunks of the largest size that fits (2, 4, 8, 16 or 32 bytes each), or past 64
  // bytes in 32-byte chunks with the last one ending where the bytes end: a few compares and
  // no loop byte by byte, whose compares (each traced in a fuzzing build) cost more than the
  // bytes. (Chunks larger than 32 bytes are copied through the library, not in registers.)
  const std::uint8_t* const in = from.data();
  const std::size_t n = from.size();
  if (n > 32) {
    if (n <= 64) {
      UnscrambleTwoChunks<32>(in, to, n);
    } else {
      for (std::size_t i = 0; i + 32 < n; i += 32) UnscrambleAtOnce<32>(in + i, to + i);
      UnscrambleAtOnce<32>(in + (n - 32), to + (n - 32));
    }
  } else if (n > 8) {
    if (n <= 16) {
      UnscrambleTwoChunks<8>(in, to, n);
    } else {
      UnscrambleTwoChunks<16>(in, to, n);
    }
  } else if (n > 1) {
    if (n <= 4) {
      UnscrambleTwoChunks<2>(in, to, n);
    } else {
      UnscrambleTwoChunks<4>(in, to, n);
    }
  } else if (n == 1) {
    to[0] = Scramble(in[0]);
  }
}

TakenLine TakeLine(std::span<const std::uint8_t> from, std::uint8_t* line) {
  const TakenLine taken = FindLineEnd(from);
  Unscramble(from.first(taken.length), line);
  if (taken.complete && taken.length == kLineCut) line[kLineCut] = 0;
  return taken;
}

std::string_view LineFault(std::span<const std::uint8_t> line) {
  if (line.size() > kMaxLineBytes) return "line longer than 219 bytes";
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == 0 && !(k > 0 && line[k - 1] == kAttributeByte))
      return "a 00h byte would end the line here";
  }
  if (!line.empty() && line.back() == kAttributeByte)
    return "a line cannot end with an attribute change that has no attribute byte";
  return {};
}

}  // namespace viewer::container
