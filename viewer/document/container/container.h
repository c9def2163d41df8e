// The book container: the document appended behind the viewer's program image. Pure code over
// bytes, shared by the viewer (which reads books through DOS) and by marqelot-book (which
// writes them with host file I/O). Layout, little-endian throughout:
//   D        DocumentHeader (59 bytes): signature text padded with 00h to 39 bytes, IndexEnd,
//            16 reserved bytes "/"
//   D + 59   ChapterIndex: N entries of 66 bytes, sorted by their blank-padded names
//   ...      the chapters' bodies, every byte XORed with one key byte
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace viewer::container {

inline constexpr std::size_t kHeaderSize = 59;
inline constexpr std::size_t kSignatureSize = 39;
inline constexpr std::size_t kReservedSize = 16;
inline constexpr std::uint8_t kReservedByte = 0x2F;
inline constexpr std::size_t kEntrySize = 66;
inline constexpr std::size_t kNameSize = 20;

// The one place where the viewer and the writer agree on the signature and the scrambling.
inline constexpr std::string_view kSignaturePrefix = "ORPALEX V";
inline constexpr std::string_view kVersionText = "2.47";
inline constexpr std::string_view kMakerNotice = " - livre MARQELOT";  // at most 25 characters
inline constexpr std::uint8_t kScrambleKey = 0x5A;
static_assert(kMakerNotice.size() <= 25);

// Bytes with a meaning inside a stored line.
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kAttributeByte = 0x0D;
inline constexpr std::uint8_t kTagByte = 0xF0;      // "≡": header tag line, or hidden target
inline constexpr std::uint8_t kEndLineByte = 0xFE;  // first byte of a body's last line
inline constexpr std::uint8_t kRunByte = 0xFF;      // FFh n c: n copies of c
// A line holds at most this many bytes before its terminator; a reader that meets one more
// without a terminator cuts the line there.
inline constexpr std::size_t kMaxLineBytes = 219;
inline constexpr std::size_t kLineCut = 220;

inline std::uint8_t Scramble(std::uint8_t byte) {
  return byte ^ kScrambleKey;
}

// "ORPALEX V" + version + maker notice: the text the header must carry.
std::string ExpectedSignature();

struct DocumentHeader {
  std::array<std::uint8_t, kSignatureSize> signature{};
  std::uint32_t indexEnd = 0;
  std::array<std::uint8_t, kReservedSize> reserved{};
};
std::array<std::uint8_t, kHeaderSize> EncodeHeader(std::uint32_t index_end);
DocumentHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes);
// The signature field compared as the viewer does it: the text up to its first 00h, at most
// 38 characters, must equal ExpectedSignature().
bool SignatureMatches(std::span<const std::uint8_t, kSignatureSize> field);

using Name = std::array<std::uint8_t, kNameSize>;
// The first 20 bytes of `text` (up to a NUL), blank-padded to 20.
Name PadName(std::string_view text);
// The name as text, trailing blanks removed.
std::string TrimmedName(const Name& name);
// Strings of unsigned bytes, each ending at its first NUL (or the array's end).
int CompareNames(const Name& a, const Name& b);

// One index record, field by field as stored.
struct ChapterEntry {
  Name name{};
  std::uint32_t bodyPosition = 0;
  std::uint8_t type = 'T';
  std::uint8_t reserved = 0;
  std::uint8_t background = 0;
  std::uint8_t frameStyle = 0;
  std::uint8_t shadow = 0;
  std::uint16_t frameTop = 0, frameLeft = 0, frameBottom = 0, frameRight = 0;
  std::uint16_t upperAttribute = 0, lowerAttribute = 0, textAttribute = 0;
  std::uint16_t selectedLinkAttribute = 0, linkAttribute = 0;
  std::uint16_t printAllowed = 0;
  std::uint16_t statusRow = 0, statusColumn = 0, statusAttribute = 0;
  std::uint16_t titleRow = 0, titleColumn = 0, titleAttribute = 0;
  std::uint16_t linkOpen = 0, linkClose = 0;
  std::uint8_t showLinkMarkers = 0;
  bool operator==(const ChapterEntry&) const = default;
};
std::array<std::uint8_t, kEntrySize> EncodeEntry(const ChapterEntry& entry);
ChapterEntry DecodeEntry(std::span<const std::uint8_t, kEntrySize> bytes);

// Random access to a program file's bytes; a read past the end gives fewer bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) = 0;
};
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// The end of an MZ load image from the header's bytes-in-last-page (L, offset 2) and
// pages-in-file (P, offset 4): 512 P - (512 - L), or 512 P for a full last page; 32-bit.
std::uint32_t MzImageEnd(std::uint16_t bytes_in_last_page, std::uint16_t pages_in_file);
// The end of an ELF image: the later of the section header table's end and the last
// section's end (sections without file bytes do not count). Nothing for a damaged header.
struct ElfEnd {
  bool valid = false;
  std::uint64_t end = 0;
};
ElfEnd ElfImageEnd(ByteSource& file);
// Where the document starts in a program file: ELF files by their own headers, anything else
// by the MZ rule (a non-MZ file then points somewhere that fails the signature check).
std::uint32_t DocumentStart(ByteSource& file);

// The index search on disk: `read_name(k)` reads entry k (1-based) and gives its name. For
// N = 1 the single entry is compared; for N = 0 nothing is read.
struct SearchResult {
  bool found = false;
  std::uint32_t index = 0;  // 1-based entry found
  std::uint32_t reads = 0;  // entries read
};
template <typename ReadName>
SearchResult SearchIndex(std::uint32_t count, const Name& key, ReadName&& read_name) {
  SearchResult result;
  if (count == 0) return result;
  std::uint32_t lo = 1, hi = count;
  while (true) {
    std::uint32_t mid;
    if (hi - lo == 1) {
      mid = hi == count ? lo : hi;
    } else if (hi == lo) {
      mid = lo;
    } else {
      mid = lo + (hi - lo) / 2;
    }
    ++result.reads;
    const int order = CompareNames(key, read_name(mid));
    if (order == 0) {
      result.found = true;
      result.index = mid;
      return result;
    }
    if (order < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
    if (mid == lo || lo > hi) return result;
  }
}

// One stored line taken from the scrambled bytes `from`: unscrambled into `line` (at least
// 221 bytes). A 00h ends the line unless it directly follows a 0Dh; 220 bytes without a
// terminator are a whole line too and get one appended. `length` counts the bytes taken,
// terminator included (220 for a cut line); `complete` is false when `from` ran out first.
struct TakenLine {
  std::size_t length = 0;
  bool complete = false;
};
TakenLine TakeLine(std::span<const std::uint8_t> from, std::uint8_t* line);
// Where the stored line at the start of the scrambled bytes `from` ends, as TakeLine takes it,
// without unscrambling anything: the terminator is looked for as its scrambled byte.
TakenLine FindLineEnd(std::span<const std::uint8_t> from);
// Unscrambles `from` into `to` (as many bytes), a machine word at a time.
void Unscramble(std::span<const std::uint8_t> from, std::uint8_t* to);

// Why a line cannot be stored as it is (empty when it can): the reader would split or
// misread it.
std::string_view LineFault(std::span<const std::uint8_t> line);

}  // namespace viewer::container
