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
#include <optional>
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

// The viewer assembles one line (tag expansions included) in a buffer of this many bytes.
inline constexpr std::size_t kLineBufferSize = 261;

// ---- Chapter names the viewer opens by itself ----
inline constexpr std::string_view kIntroductionChapterName = "Introduction";  // first, if any
inline constexpr std::string_view kContentsChapterName = "Sommaire";          // start, contents key
inline constexpr std::string_view kHelpChapterName = "Aide/Help";             // F1
// "Fond" and the number in three digits: the chapter shown before one whose background
// number it is.
std::string BackgroundChapterName(std::uint8_t number);

// ---- Header tags: one table ----
//
// A tag line is F0h ("≡") and three characters, then (after one optional blank) its value.
// The viewer applies the tags below to the chapter it loads and ignores every other one; the
// writer warns about those and checks the names that the tags give.
enum class TagKind : std::uint8_t {
  kPrevious,
  kNext,
  kTitle,
  kAuthor,
  kDate,
  kNote,
  kButtons,
  kAlias,
  kPageLength,
};
struct HeaderTag {
  TagKind kind;
  // The three characters after "≡". The ten alias tags share "AL" and end in a digit, 0 to 9.
  std::string_view letters;
  // How many characters of the value the viewer keeps (0: the value is no text), and whether
  // it pads them with blanks to a chapter name's 20.
  std::size_t kept;
  bool padded;
  // The value is the name of a chapter (looked up through the chapter's aliases).
  bool namesChapter;
  std::string_view meaning;
};
inline constexpr HeaderTag kHeaderTags[] = {
    {TagKind::kPrevious, "PDT", 20, true, true, "the previous chapter (Shift+Up)"},
    {TagKind::kNext, "SVT", 20, true, true, "the next chapter (Shift+Down)"},
    {TagKind::kTitle, "TIT", 60, false, false, "the chapter's title"},
    {TagKind::kAuthor, "AUT", 40, false, false, "the chapter's author"},
    {TagKind::kDate, "DAT", 10, false, false, "the chapter's date"},
    {TagKind::kNote, "NOT", 20, false, true, "the note opened from the information box"},
    {TagKind::kButtons, "BRO", 0, false, false, "the button bar on row 25"},
    {TagKind::kAlias, "AL", 20, true, false, "an alias NAME==TARGET for links of this chapter"},
    {TagKind::kPageLength, "NBL", 0, false, false, "the page length for printing"},
};
// Three letters a tag, two for the alias tags (their digit is the third).
constexpr bool TagLettersFit() {
  for (const HeaderTag& tag : kHeaderTags) {
    if (tag.letters.size() != (tag.kind == TagKind::kAlias ? 2u : 3u)) return false;
  }
  return true;
}
static_assert(TagLettersFit());
// The tag of a tag line from its first four bytes (F0h and three characters), or nothing for
// one the viewer ignores. For an alias tag, `aliasSlot` is 1 to 10 (AL1..AL9, AL0 is 10).
struct TagMatch {
  const HeaderTag* tag = nullptr;
  std::size_t aliasSlot = 0;
};
std::optional<TagMatch> MatchTag(std::string_view firstFour);
// A tag line split as the viewer splits it: the four bytes of the tag, and the rest after the
// one blank that may follow them.
struct TagParts {
  std::string_view tag, value;
};
TagParts SplitTagLine(std::string_view line);

// ---- What a loaded chapter costs the viewer ----
//
// The viewer keeps each stored line of the chapter on screen in a heap block of whole 16-byte
// paragraphs: ((L + 4) div 16 + 2) * 16 bytes for a line of L bytes, terminator included.
constexpr std::uint16_t LineNodeSize(std::uint32_t storedBytes) {
  return static_cast<std::uint16_t>(((storedBytes + 4) / 16 + 2) * 16);
}
// The end line is stored at the text area's width (frame right - frame left - 1, 16-bit), kept
// within the line buffer.
constexpr std::size_t EndLineStoredBytes(std::uint16_t textWidth) {
  return textWidth < 2 ? 2 : (textWidth > kLineBufferSize ? kLineBufferSize : textWidth);
}

inline std::uint8_t Scramble(std::uint8_t byte) {
  return byte ^ kScrambleKey;
}

// ---- The viewer marker ----
//
// Every viewer program carries the marker text in its image (viewer/app/viewer_marker.cpp),
// and marqelot-book appends a book only to a program that holds it. It is kept here
// scrambled, so that a program which only looks for it (marqelot-book) does not carry it.
inline constexpr char kViewerMarkerText[] = "MARQELOT viewer program; its books: ORPALEX V2.47";
inline constexpr std::size_t kViewerMarkerSize = sizeof kViewerMarkerText - 1;
using MarkerBytes = std::array<std::uint8_t, kViewerMarkerSize>;
consteval MarkerBytes ScrambledViewerMarker() {
  MarkerBytes bytes{};
  for (std::size_t i = 0; i < kViewerMarkerSize; ++i)
    bytes[i] =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(kViewerMarkerText[i]) ^ kScrambleKey);
  return bytes;
}
// The marker in plain bytes, made while compiling: for the viewer program to carry.
consteval MarkerBytes PlainViewerMarker() {
  MarkerBytes bytes = ScrambledViewerMarker();
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(b ^ kScrambleKey);
  return bytes;
}
// Whether `image` holds the marker.
bool HoldsViewerMarker(std::span<const std::uint8_t> image);

// "ORPALEX V" + version + maker notice: the text the header must carry.
std::string ExpectedSignature();

struct DocumentHeader {
  std::array<std::uint8_t, kSignatureSize> signature{};
  std::uint32_t indexEnd = 0;
  std::array<std::uint8_t, kReservedSize> reserved{};
};
std::array<std::uint8_t, kHeaderSize> EncodeHeader(std::uint32_t indexEnd);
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

// What a chapter is, from its entry's type byte: a text page with links, a note (text that
// scrolls and closes), or a page script. Any other byte is kept as it is and shows nothing.
enum class ChapterType : char {
  kText = 'T',
  kNote = 'N',
  kScript = 'E',
};
constexpr ChapterType ChapterTypeOf(std::uint8_t stored) {
  return static_cast<ChapterType>(static_cast<char>(stored));
}

// ---- The chapter entry: one table ----
//
// Every field of a ChapterEntry, in the order of its 66 bytes, one row each:
//   FIELD(member, offset, size, descriptor type, lowest, highest, source default)
// - offset and size: where the field lies in the entry, little-endian;
// - descriptor type: how the viewer's ChapterDescriptor keeps it (viewer/state/page_view.h);
// - lowest and highest: the values a book source may give it (marqelot-book checks them);
// - source default: what a chapter gets when neither its source nor @book sets it.
// KEPT_APART rows are not part of the descriptor: the look-up hands the body position over on
// its own. Everything that reads or writes an entry (the record below, its encoding, the
// descriptor and its filling, the writer's fields and defaults) expands this one table.
// `type` has its own check in the writer (T, N or E); `name` is text, not a number.
#define MARQELOT_CHAPTER_ENTRY(FIELD, KEPT_APART)                  \
  FIELD(name, 0, 20, ChapterName, 0, 0, 0)                         \
  KEPT_APART(bodyPosition, 20, 4, std::uint32_t, 0, 0xFFFFFFFF, 0) \
  FIELD(type, 24, 1, ChapterType, 0, 255, 'T')                     \
  FIELD(reserved, 25, 1, std::uint8_t, 0, 255, 0)                  \
  FIELD(background, 26, 1, std::uint8_t, 0, 255, 0)                \
  FIELD(frameStyle, 27, 1, std::uint16_t, 0, 8, 1)                 \
  FIELD(shadow, 28, 1, std::uint16_t, 0, 1, 0)                     \
  FIELD(frameTop, 29, 2, std::uint16_t, 0, 25, 2)                  \
  FIELD(frameLeft, 31, 2, std::uint16_t, 0, 80, 1)                 \
  FIELD(frameBottom, 33, 2, std::uint16_t, 1, 26, 24)              \
  FIELD(frameRight, 35, 2, std::uint16_t, 1, 81, 80)               \
  FIELD(upperAttribute, 37, 2, std::uint16_t, 0, 255, 0x1F)        \
  FIELD(lowerAttribute, 39, 2, std::uint16_t, 0, 255, 0x1F)        \
  FIELD(textAttribute, 41, 2, std::uint16_t, 0, 255, 0x1E)         \
  FIELD(selectedLinkAttribute, 43, 2, std::uint16_t, 0, 255, 0x70) \
  FIELD(linkAttribute, 45, 2, std::uint16_t, 0, 255, 0x1B)         \
  FIELD(printAllowed, 47, 2, bool, 0, 1, 1)                        \
  FIELD(statusRow, 49, 2, std::uint16_t, 0, 25, 0)                 \
  FIELD(statusColumn, 51, 2, std::uint16_t, 0, 80, 0)              \
  FIELD(statusAttribute, 53, 2, std::uint16_t, 0, 255, 0)          \
  FIELD(titleRow, 55, 2, std::uint16_t, 0, 25, 0)                  \
  FIELD(titleColumn, 57, 2, std::uint16_t, 0, 80, 0)               \
  FIELD(titleAttribute, 59, 2, std::uint16_t, 0, 255, 0)           \
  FIELD(linkOpen, 61, 2, std::uint16_t, 1, 255, 0x11)              \
  FIELD(linkClose, 63, 2, std::uint16_t, 1, 255, 0x10)             \
  FIELD(showLinkMarkers, 65, 1, std::uint16_t, 0, 1, 1)

// How an entry field of `size` bytes is held in the record: as stored.
template <std::size_t Size>
struct EntryStorage;
template <>
struct EntryStorage<1> {
  using type = std::uint8_t;
};
template <>
struct EntryStorage<2> {
  using type = std::uint16_t;
};
template <>
struct EntryStorage<4> {
  using type = std::uint32_t;
};
template <>
struct EntryStorage<kNameSize> {
  using type = Name;
};

// One index record, field by field as stored.
struct ChapterEntry {
#define MARQELOT_ENTRY_MEMBER(member, offset, size, ...) EntryStorage<size>::type member{};
  MARQELOT_CHAPTER_ENTRY(MARQELOT_ENTRY_MEMBER, MARQELOT_ENTRY_MEMBER)
#undef MARQELOT_ENTRY_MEMBER
  // A record made here starts as a text page with every other field 0.
  constexpr ChapterEntry() {
    type = 'T';
  }
  bool operator==(const ChapterEntry&) const = default;
};
std::array<std::uint8_t, kEntrySize> EncodeEntry(const ChapterEntry& entry);
ChapterEntry DecodeEntry(std::span<const std::uint8_t, kEntrySize> bytes);

// The table's rows as data, for code that walks the fields by name.
enum class EntryField : std::uint8_t {
#define MARQELOT_ENTRY_ID(member, ...) member,
  MARQELOT_CHAPTER_ENTRY(MARQELOT_ENTRY_ID, MARQELOT_ENTRY_ID)
#undef MARQELOT_ENTRY_ID
};
struct EntryFieldInfo {
  EntryField field;
  std::string_view member;
  std::size_t offset, size;
  std::uint32_t lowest, highest, sourceDefault;
};
inline constexpr EntryFieldInfo kEntryFields[] = {
#define MARQELOT_ENTRY_INFO(member, offset, size, type, lowest, highest, initial) \
  {EntryField::member, #member, offset, size, lowest, highest, initial},
    MARQELOT_CHAPTER_ENTRY(MARQELOT_ENTRY_INFO, MARQELOT_ENTRY_INFO)
#undef MARQELOT_ENTRY_INFO
};
constexpr const EntryFieldInfo& InfoOf(EntryField field) {
  return kEntryFields[static_cast<std::size_t>(field)];
}
// The rows cover the 66 bytes in order, each field where the previous one ends.
constexpr bool EntryFieldsTileTheEntry() {
  std::size_t at = 0;
  for (const EntryFieldInfo& f : kEntryFields) {
    if (f.offset != at) return false;
    at += f.size;
  }
  return at == kEntrySize;
}
static_assert(EntryFieldsTileTheEntry());

// A numeric field's value, and setting it (cut to the field's width). The name has no number:
// it reads as 0 and is not set.
std::uint32_t NumberOf(const ChapterEntry& entry, EntryField field);
void SetNumber(ChapterEntry& entry, EntryField field, std::uint32_t value);
// An entry with every numeric field at its source default.
ChapterEntry SourceDefaults();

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
std::uint32_t MzImageEnd(std::uint16_t bytesInLastPage, std::uint16_t pagesInFile);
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

// ---- The document section ----
//
// In a native (ELF) viewer the writer puts the document in a section of its own, named
// below: not loaded, without flags, it is kept by strip (--strip-all, --strip-unneeded,
// --strip-debug, install -s) and objcopy unless one is told to remove it by name, where a
// document appended behind the image is lost to any tool that rewrites the file. Such a tool
// may move the section, so the positions that a document in a section stores (its index end
// and its bodies') count from the section's start, where its header lies: the reader adds
// the section's offset. A document appended behind an image (a DOS image, a book built
// before the section) keeps its absolute positions.
inline constexpr std::string_view kDocumentSectionName = ".marqelot";
struct ElfSection {
  bool found = false;
  std::uint32_t index = 0;  // in the section header table
  std::uint64_t offset = 0, size = 0;
};
// The section of that name in a 64-bit little-endian ELF file; not found in anything else,
// when the section table or its names cannot be read, or when either is larger than
// kMaxSectionTableBytes (a viewer's are a few kilobytes; the writer refuses larger ones).
inline constexpr std::size_t kMaxSectionTableBytes = 64 * 1024;
ElfSection FindElfSection(ByteSource& file, std::string_view name);
// Where a program file's document lies: `origin` is what its stored positions count from,
// and its header is at origin + start. In the document section: origin = the section's
// offset, start 0, `size` the section's; behind the image: origin 0, start = DocumentStart.
struct DocumentPlace {
  bool inSection = false;
  std::uint32_t origin = 0;
  std::uint32_t start = 0;
  std::uint32_t size = 0;  // in the section
};
DocumentPlace FindDocument(ByteSource& file);

// The index search on disk: `readName(k)` reads entry k (1-based) and gives its name. For
// N = 1 the single entry is compared; for N = 0 nothing is read.
struct SearchResult {
  bool found = false;
  std::uint32_t index = 0;  // 1-based entry found
  std::uint32_t reads = 0;  // entries read
};
template <typename ReadName>
SearchResult SearchIndex(std::uint32_t count, const Name& key, ReadName&& readName) {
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
    const int order = CompareNames(key, readName(mid));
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
// Unscrambles `from` into `to` (as many bytes, not overlapping them), a machine word at a
// time.
void Unscramble(std::span<const std::uint8_t> from, std::uint8_t* to);

// Why a line cannot be stored as it is (empty when it can): the reader would split or
// misread it.
std::string_view LineFault(std::span<const std::uint8_t> line);

}  // namespace viewer::container
