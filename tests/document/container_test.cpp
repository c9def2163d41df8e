#include "format/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>
#include "tests/support/param_names.h"

namespace viewer::container {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct MzCase {
  std::uint16_t lastPage;
  std::uint16_t pages;
  std::uint32_t start;
};
class MzStart : public ::testing::TestWithParam<MzCase> {};

TEST_P(MzStart, FollowsFromPagesAndLastPage) {
  const MzCase c = GetParam();
  Bytes file(64, 0);
  file[0] = 'M';
  file[1] = 'Z';
  file[2] = static_cast<std::uint8_t>(c.lastPage);
  file[3] = static_cast<std::uint8_t>(c.lastPage >> 8);
  file[4] = static_cast<std::uint8_t>(c.pages);
  file[5] = static_cast<std::uint8_t>(c.pages >> 8);
  MemorySource source(file);
  EXPECT_EQ(DocumentStart(source), c.start);
}

INSTANTIATE_TEST_SUITE_P(Headers, MzStart,
                         ::testing::Values(MzCase{0, 100, 51200},  // full last page
                                           MzCase{1, 1, 1}, MzCase{511, 1, 511},
                                           MzCase{0x1F0, 3, 1520},  // 1024 + 496
                                           MzCase{0, 0, 0}, MzCase{0, 0xFFFF, 512u * 0xFFFF},
                                           // no pages but a partial one: 32-bit wrap, a
                                           // position past any file
                                           MzCase{16, 0, 0xFFFFFE10u}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return marqelot_test::RowName(
                               info.index, "last page " + std::to_string(c.lastPage) + " pages " +
                                               std::to_string(c.pages));
                         });

// The three bytes supply only the low half of the last-page word. The result has to equal the {16,
// 0} row above, wrap included.
TEST(MzStart, ShortFileReadsMissingBytesAsZero) {
  Bytes file = {'M', 'Z', 0x10};  // L = 0010h, P missing = 0
  MemorySource source(file);
  EXPECT_EQ(DocumentStart(source), 0xFFFFFE10u);
}

// A little ELF image with the section table at `shoff` and sections given as
// (type, offset, size).
struct Section {
  // The order matters, because the tables below fill these by position.
  std::uint32_t type, offset, size;
};
Bytes MakeElf(bool is64, std::uint32_t shoff, const std::vector<Section>& sections,
              std::size_t fileSize) {
  Bytes file(fileSize, 0);
  file[0] = 0x7F;
  file[1] = 'E';
  file[2] = 'L';
  file[3] = 'F';
  file[4] = is64 ? 2 : 1;
  file[5] = 1;
  auto put = [&](std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const std::uint16_t entsize = is64 ? 64 : 40;
  if (is64) {
    put(0x28, shoff, 8);
    put(0x3A, entsize, 2);
    put(0x3C, sections.size(), 2);
  } else {
    put(0x20, shoff, 4);
    put(0x2E, entsize, 2);
    put(0x30, sections.size(), 2);
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t at = shoff + i * entsize;
    put(at + 4, sections[i].type, 4);
    if (is64) {
      put(at + 0x18, sections[i].offset, 8);
      put(at + 0x20, sections[i].size, 8);
    } else {
      put(at + 0x10, sections[i].offset, 4);
      put(at + 0x14, sections[i].size, 4);
    }
  }
  return file;
}

// One image and the expected end of it, which is where the document begins.
struct ElfCase {
  const char* what;
  bool is64;
  std::uint32_t shoff;
  std::vector<Section> sections;
  std::uint32_t start;
};
class ElfStart : public ::testing::TestWithParam<ElfCase> {};

// The 4096 bytes hold every section table listed below; a new row with a table reaching further
// needs a larger size here.
TEST_P(ElfStart, IsTheLaterOfSectionTableAndLastSection) {
  const ElfCase& c = GetParam();
  const Bytes file = MakeElf(c.is64, c.shoff, c.sections, 4096);
  MemorySource source(file);
  EXPECT_EQ(DocumentStart(source), c.start) << c.what;
}

// In the first row the table ends at 1000 + 128 = 1128, past the section's end at 964, so the
// table wins. In the second the table ends at 328 and the section at 400 + 3000 = 3400, so the
// section wins. Type 8 occupies no file space, hence its 100000 bytes do not count.
INSTANTIATE_TEST_SUITE_P(
    Images, ElfStart,
    ::testing::Values(
        ElfCase{"64-bit, table last", true, 1000, {{0, 0, 0}, {1, 64, 900}}, 1000 + 2 * 64},
        ElfCase{"64-bit, section after table", true, 200, {{1, 64, 100}, {1, 400, 3000}}, 3400},
        ElfCase{"64-bit, bss past the end is no file byte",
                true,
                1000,
                {{1, 64, 900}, {8, 1000, 100000}},
                1128},
        ElfCase{"32-bit, table last", false, 2000, {{1, 52, 1900}, {3, 1952, 40}}, 2080},
        ElfCase{"32-bit, no sections", false, 0, {}, 0}),
    marqelot_test::RowNamedBy<&ElfCase::what>());

// A table larger than one read: every entry counts, and an entry that the file's end cuts
// makes it no ELF image.
TEST(ElfStart, ATableOfManyEntriesIsReadToItsLastEntry) {
  std::vector<Section> sections(150, Section{1, 64, 10});
  // This entry ends at 25000, beyond the table's own end at 19600. A reader that stopped before
  // entry 140 would answer 19600.
  sections[140] = {1, 20000, 5000};
  const Bytes file = MakeElf(true, 10000, sections, 30000);  // the table is 10000..19600
  MemorySource source(file);
  EXPECT_EQ(DocumentStart(source), 25000u);
  // Keeps 149 whole entries and 63 of the last one's 64 bytes, so the table is short by a single
  // byte.
  const Bytes cut(file.begin(), file.begin() + 10000 + 149 * 64 + 63);
  MemorySource cutSource(cut);
  EXPECT_FALSE(ElfImageEnd(cutSource).valid);
}

// An invalid ELF result is not an error for DocumentStart: it goes on to the MZ calculation, which
// does not depend on an MZ mark being there.
TEST(ElfStart, DamagedSectionTableFallsBackToTheMzRule) {
  Bytes file = MakeElf(true, 100, {{1, 64, 10}}, 512);
  file[0x3A] = 8;  // entries too small to hold a section header
  MemorySource source(file);
  EXPECT_FALSE(ElfImageEnd(source).valid);
  // The MZ rule reads the ELF's own bytes at 2 and 4 ('L', 'F', class, data): some position
  // that then fails the signature check.
  EXPECT_EQ(DocumentStart(source), MzImageEnd(0x464C, 0x0102));
}

// Needs Linux, where /proc/self/exe opens the running program. It also needs a binary with nothing
// appended after its last section or section table.
TEST(ElfStart, ThisTestProgramEndsWhereItsFileEnds) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Guards against a failed open, which would leave the vector empty and make the comparison below
  // meaningless.
  ASSERT_GT(file.size(), 1000u);
  MemorySource source(file);
  EXPECT_EQ(DocumentStart(source), file.size());
}

// Lays text out as the fixed-size signature field: shorter text is followed by NULs, longer text
// is cut. Text that fills the field leaves no room for a terminator.
std::array<std::uint8_t, kSignatureSize> Field(std::string_view text) {
  std::array<std::uint8_t, kSignatureSize> field{};
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

TEST(Signature, FitsTheFieldWithATerminator) {
  // The field has 39 places, so 38 characters is the most that still leaves one for the NUL.
  EXPECT_LE(ExpectedSignature().size(), 38u);
  EXPECT_EQ(ExpectedSignature().substr(0, 13), "ORPALEX V2.47");
  const auto header = EncodeHeader(1234);
  EXPECT_TRUE(SignatureMatches(std::span(header).first<kSignatureSize>()));
  const DocumentHeader decoded = DecodeHeader(header);
  EXPECT_EQ(decoded.indexEnd, 1234u);
  EXPECT_TRUE(std::all_of(decoded.reserved.begin(), decoded.reserved.end(),
                          [](std::uint8_t b) { return b == '/'; }));
}

TEST(Signature, OneCharacterChangedAnywhereIsRejected) {
  const std::string good = ExpectedSignature();
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    // Flipping the lowest bit always yields a different character, so each round has exactly one
    // wrong position and the length is unchanged.
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    EXPECT_FALSE(SignatureMatches(Field(bad))) << "changed at " << i;
  }
}

TEST(Signature, ExtraCharactersBeforeTheNulAreRejected) {
  // The first text is right but runs on where the NUL should be; the second lacks its first
  // character, so everything after it is shifted by one.
  EXPECT_FALSE(SignatureMatches(Field(ExpectedSignature() + "x")));
  EXPECT_FALSE(SignatureMatches(Field(ExpectedSignature().substr(1))));
  EXPECT_FALSE(SignatureMatches(Field("")));
}

TEST(Signature, ArbitraryBytesAfterTheNulAreAccepted) {
  auto field = Field(ExpectedSignature());
  // Starting at size() + 1 keeps the NUL itself intact. The bytes written are all nonzero, so a
  // comparison of the whole field would fail.
  for (std::size_t i = ExpectedSignature().size() + 1; i < field.size(); ++i)
    field[i] = static_cast<std::uint8_t>(0xA0 + i);
  EXPECT_TRUE(SignatureMatches(field));
}

TEST(Signature, TheLastPlaceIsAlwaysATerminator) {
  // A 39-character text whose first 38 characters are wrong cannot be made right by its 39th.
  std::string text = ExpectedSignature();
  // Keeps the expected text and fills up to 39 characters with x, so Field has no space left to
  // add a NUL.
  text.resize(kSignatureSize, 'x');
  EXPECT_FALSE(SignatureMatches(Field(text)));
}

TEST(Entry, EncodesEveryFieldAtItsOffset) {
  ChapterEntry e;
  e.name = PadName("Sommaire");
  // Four different bytes, so the checks at 20 and 23 reveal both the offset and the byte order.
  e.bodyPosition = 0x04030201;
  e.type = 'N';
  e.background = 7;
  e.frameStyle = 3;
  e.shadow = 1;
  e.frameTop = 0x0102;
  e.frameLeft = 0x0304;
  e.frameBottom = 0x0506;
  e.frameRight = 0x0708;
  e.linkOpen = 0x7B;
  e.linkClose = 0x7D;
  e.showLinkMarkers = 1;
  const auto bytes = EncodeEntry(e);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "Sommaire            ");
  EXPECT_EQ(bytes[20], 0x01);
  EXPECT_EQ(bytes[23], 0x04);
  EXPECT_EQ(bytes[24], 'N');
  EXPECT_EQ(bytes[26], 7);
  EXPECT_EQ(bytes[29], 0x02);  // frame top, low byte first
  EXPECT_EQ(bytes[31], 0x04);  // frame left
  EXPECT_EQ(bytes[33], 0x06);  // frame bottom
  EXPECT_EQ(bytes[35], 0x08);  // frame right
  EXPECT_EQ(bytes[61], 0x7B);
  EXPECT_EQ(bytes[63], 0x7D);
  EXPECT_EQ(bytes[65], 1);
  // The round trip also covers frameStyle and shadow, which have no offset check of their own
  // above.
  EXPECT_EQ(DecodeEntry(bytes), e);
}

TEST(Entry, EveryNumericFieldIsSetAndReadThroughTheTable) {
  // Each field gets a value of its own that fits its width; encoding then decoding keeps
  // them all, so no two rows of the table share bytes.
  ChapterEntry e;
  // Values run 1, 3, 5 and so on. They must stay distinct, or an overlap could go unnoticed, and
  // small enough for the narrowest field.
  std::uint32_t value = 1;
  for (const EntryFieldInfo& f : kEntryFields) {
    if (f.field == EntryField::name) continue;
    SetNumber(e, f.field, value);
    value += 2;
  }
  const ChapterEntry back = DecodeEntry(EncodeEntry(e));
  value = 1;
  for (const EntryFieldInfo& f : kEntryFields) {
    // The name is text, not a number. Both loops must skip it alike, or the expected values fall
    // out of step with the ones set.
    if (f.field == EntryField::name) continue;
    EXPECT_EQ(NumberOf(back, f.field), value) << f.member;
    value += 2;
  }
}

TEST(HeaderTags, TheViewersTagsAndTheAliasSlots) {
  struct TagCase {
    std::string line;
    std::optional<TagKind> kind;
    std::size_t slot;
  };
  // A tag line's first four bytes: the tag byte, then the letters.
  auto tag = [](const char* letters) { return "\xF0" + std::string(letters); };
  const std::vector<TagCase> cases = {
      {tag("TIT"), TagKind::kTitle, 0},      {tag("PDT"), TagKind::kPrevious, 0},
      {tag("SVT"), TagKind::kNext, 0},       {tag("NOT"), TagKind::kNote, 0},
      {tag("NBL"), TagKind::kPageLength, 0}, {tag("AUT"), TagKind::kAuthor, 0},
      {tag("DAT"), TagKind::kDate, 0},       {tag("BRO"), TagKind::kButtons, 0},
      {tag("NBX"), std::nullopt, 0},         {tag("PDX"), std::nullopt, 0},
      {tag("AUX"), std::nullopt, 0},         {tag("AL1"), TagKind::kAlias, 1},
      {tag("AL9"), TagKind::kAlias, 9},      {tag("AL0"), TagKind::kAlias, 10},
      {tag("ALX"), std::nullopt, 0},         {tag("TTI"), std::nullopt, 0},
      {tag("tit"), std::nullopt, 0},         {"=TIT", std::nullopt, 0},
      {tag("TI"), std::nullopt, 0},
  };
  for (const TagCase& c : cases) {
    const std::optional<TagMatch> match = MatchTag(c.line);
    ASSERT_EQ(match.has_value(), c.kind.has_value()) << c.line;
    if (!match) continue;
    EXPECT_EQ(match->tag->kind, *c.kind) << c.line;
    EXPECT_EQ(match->aliasSlot, c.slot) << c.line;
  }
  const TagParts parts = SplitTagLine("\xF0TIT  Titre");
  EXPECT_EQ(parts.tag, "\xF0TIT");
  EXPECT_EQ(parts.value, " Titre");  // one blank is the separator, the next is the value's
}

TEST(Names, SortByUnsignedBytesWithBlankPadding) {
  // Upper case before lower case, a name before its longer forms, high bytes last.
  const std::vector<std::string> sorted = {"A", "AB", "Ab", "B", "a", "\x82t\xe9"};
  // Comparing neighbours is enough to fix the whole order. The last pair needs unsigned bytes: as
  // signed values 82h would be negative and sort before 'a'.
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    EXPECT_LT(CompareNames(PadName(sorted[i]), PadName(sorted[i + 1])), 0) << sorted[i];
  EXPECT_EQ(CompareNames(PadName("abc"), PadName("abc   ")), 0);
  EXPECT_NE(CompareNames(PadName(" abc"), PadName("abc")), 0);
  // Names hold 20 bytes, so the 24-character one is cut to its first 20.
  EXPECT_EQ(PadName("123456789012345678901234"), PadName("12345678901234567890"));
  Name empty{};
  EXPECT_GT(CompareNames(PadName(""), empty), 0);  // an unread entry sorts first
}

// An index of `count` sorted names, searched the way the viewer searches the file.
std::vector<Name> SortedNames(std::uint32_t count) {
  // Numbers go up in steps of two, leaving the odd ones free as names that are certain to be
  // absent. Up to 300 names they stay at four digits (C1000 to C1598), so byte order and numeric
  // order agree.
  std::vector<Name> names;
  for (std::uint32_t i = 0; i < count; ++i)
    names.push_back(PadName("C" + std::to_string(1000 + 2 * i)));
  std::sort(names.begin(), names.end(),
            [](const Name& a, const Name& b) { return CompareNames(a, b) < 0; });
  return names;
}

// SearchIndex counts entries from 1, the vector from 0. The EXPECT checks do not stop a bad k, but
// at() then throws instead of reading outside; k = 0 wraps to a huge index and throws too.
SearchResult Search(const std::vector<Name>& names, const Name& key) {
  return SearchIndex(static_cast<std::uint32_t>(names.size()), key, [&](std::uint32_t k) {
    EXPECT_GE(k, 1u);
    EXPECT_LE(k, names.size());
    return names.at(k - 1);
  });
}

TEST(IndexSearch, FindsEveryNameAndNoAbsentOneForEverySizeUpTo300) {
  for (std::uint32_t n = 0; n <= 300; ++n) {
    const std::vector<Name> names = SortedNames(n);
    std::uint32_t worst = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const SearchResult r = Search(names, names[i]);
      ASSERT_TRUE(r.found) << "size " << n << ", entry " << i + 1;
      ASSERT_EQ(r.index, i + 1);
      worst = std::max(worst, r.reads);
    }
    // Absent names: before the first, between every pair (odd numbers), after the last.
    for (std::uint32_t i = 0; i <= n; ++i) {
      // From i = 1 on this is an odd number: i = 1 gives C1001, between C1000 and C1002, and i = n
      // gives one past the last name.
      const Name absent = PadName("C" + std::to_string(999 + 2 * i));
      const SearchResult r = Search(names, absent);
      ASSERT_FALSE(r.found) << "size " << n << ", gap " << i;
      worst = std::max(worst, r.reads);
    }
    EXPECT_FALSE(Search(names, PadName("")).found);
    EXPECT_FALSE(Search(names, PadName("\xff")).found);
    // Halving 300 goes 300, 150, 75, 37, 18, 9, 4, 2, 1, which is nine reads. The bound covers
    // failed searches as well as successful ones.
    EXPECT_LE(worst, 9u) << "size " << n;
  }
}

TEST(IndexSearch, EmptyIndexReadsNothing) {
  EXPECT_EQ(Search({}, PadName("x")).reads, 0u);
}

TEST(IndexSearch, UnreadableEntriesEndTheSearchWithoutAFind) {
  for (std::uint32_t n : {2u, 3u, 17u, 300u}) {
    // The callback returns the same blank-less name for whatever position is asked, so the search
    // must end by narrowing its range, within the usual bound.
    const SearchResult r =
        SearchIndex(n, PadName("Sommaire"), [](std::uint32_t) { return Name{}; });
    EXPECT_FALSE(r.found);
    EXPECT_LE(r.reads, 9u);
  }
}

// The cast comes first because char may be signed and Scramble works on byte values.
Bytes Scrambled(std::string_view plain) {
  Bytes out;
  for (char c : plain) out.push_back(Scramble(static_cast<std::uint8_t>(c)));
  return out;
}

TEST(TakeLine, EndsAtTheFirstNulThatFollowsNoAttributeByte) {
  std::array<std::uint8_t, 221> line{};
  // The explicit length 7 is needed since the text contains NULs, and the literal is split because
  // "\x00c" would be read as one hex escape.
  const Bytes body =
      Scrambled(std::string("ab\x0d\x00"
                            "c\x00z",
                            7));
  const TakenLine t = TakeLine(body, line.data());
  EXPECT_TRUE(t.complete);
  // The NUL at index 3 follows 0Dh and belongs to the line; the one at index 5 ends it. The length
  // counts that terminator, and z is left for the next line.
  EXPECT_EQ(t.length, 6u);
  EXPECT_EQ(std::string(line.begin(), line.begin() + 6), std::string("ab\x0d\x00"
                                                                     "c\x00",
                                                                     6));
}

TEST(TakeLine, ALineWithoutItsTerminatorIsIncomplete) {
  std::array<std::uint8_t, 221> line{};
  const TakenLine t = TakeLine(Scrambled("abc"), line.data());
  EXPECT_FALSE(t.complete);
  EXPECT_EQ(t.length, 3u);
}

TEST(TakeLine, TwoHundredTwentyBytesWithoutTerminatorAreOneLine) {
  std::array<std::uint8_t, 221> line{};
  const Bytes body = Scrambled(std::string(230, 'x'));
  const TakenLine t = TakeLine(body, line.data());
  EXPECT_TRUE(t.complete);
  // Reaching the cut counts as a complete line although no terminator was seen; the remaining ten
  // bytes are not consumed.
  EXPECT_EQ(t.length, 220u);
  EXPECT_EQ(line[219], 'x');
  // The buffer has 221 places so that a line of full length is still followed by a NUL.
  EXPECT_EQ(line[220], 0);
  // 219 bytes and a terminator: the usual longest line.
  const Bytes longest = Scrambled(std::string(219, 'y') + std::string(1, '\0'));
  EXPECT_EQ(TakeLine(longest, line.data()).length, 220u);
}

// The reader's rule byte by byte, as the description gives it: the word-wide search must
// find the same end.
TakenLine LineEndByteByByte(std::span<const std::uint8_t> from) {
  std::uint8_t previous = 0;
  for (std::size_t k = 0; k < from.size(); ++k) {
    // Scramble undoes itself, so the same call that scrambled the body gives back the plain byte.
    const std::uint8_t byte = Scramble(from[k]);
    // Only the byte directly before counts: in 0D 00 00 the first NUL is kept and the second ends
    // the line, length 3.
    if (byte == 0 && !(k > 0 && previous == kAttributeByte)) return {k + 1, true};
    // Tested after the NUL, but it ends the line whatever the byte is, even a NUL that follows an
    // attribute byte at the 220th place.
    if (k + 1 == kLineCut) return {kLineCut, true};
    previous = byte;
  }
  return {from.size(), false};
}

TEST(FindLineEnd, FindsTheEndTheByteByByteRuleFinds) {
  // Bodies rich in the bytes that matter (00h, 0Dh), of every length around the cut.
  std::mt19937 random(12);
  // 0Dh is listed twice to make runs of it and 0D 00 pairs frequent, the places where a word-wide
  // search could go wrong. The fixed seed keeps a reported trial repeatable with the same standard
  // library.
  const std::uint8_t alphabet[] = {0x00, 0x0D, 0x0D, 'a', 0xFF, 0x5A};
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int> plainRun(0, 250);
  for (int trial = 0; trial < 3000; ++trial) {
    Bytes body;
    // Sizes cycle through 0 to 239, so each one comes up at least 12 times, including those on
    // both sides of the 220-byte cut.
    const int size = trial % 240;
    const int plain = plainRun(random);  // a plain stretch first, as text lines have
    for (int k = 0; k < size; ++k)
      body.push_back(Scramble(k < plain ? 'x' : alphabet[pick(random)]));
    const TakenLine expected = LineEndByteByByte(body);
    const TakenLine found = FindLineEnd(body);
    ASSERT_EQ(found.length, expected.length) << "trial " << trial;
    ASSERT_EQ(found.complete, expected.complete) << "trial " << trial;
  }
}

TEST(Unscramble, GivesEveryByteOfAnyLengthAndAlignment) {
  // Because 37 is odd, k * 37 modulo 256 takes every byte value once in the first 256 steps.
  Bytes plain;
  // Past 256 bytes: every chunk size, and the loop that only longer spans take.
  for (int k = 0; k < 300; ++k) plain.push_back(static_cast<std::uint8_t>(k * 37));
  const Bytes scrambled = Scrambled(std::string(plain.begin(), plain.end()));
  // Eight starts cover every offset within an 8-byte word, and n runs from 0 to the end of the
  // buffer for each of them.
  for (std::size_t start = 0; start < 8; ++start) {
    for (std::size_t n = 0; n + start <= scrambled.size(); ++n) {
      // One byte more than needed, holding a marker that must survive; with n = 0 it is the only
      // byte and nothing may be written.
      Bytes out(n + 1, 0xEE);
      Unscramble(std::span<const std::uint8_t>(scrambled).subspan(start, n), out.data());
      ASSERT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n),
                             plain.begin() + static_cast<std::ptrdiff_t>(start)))
          << start << " " << n;
      ASSERT_EQ(out[n], 0xEE) << "nothing written past the end";
    }
  }
}

TEST(LineFault, NamesWhatTheReaderWouldMisread) {
  // An empty result means no fault. 219 bytes and the terminator make 220, the longest line; with
  // 220 bytes the cut would come before the terminator.
  EXPECT_TRUE(LineFault(Bytes(219, 'a')).empty());
  EXPECT_FALSE(LineFault(Bytes(220, 'a')).empty());
  // A NUL is allowed as the byte after 0Dh, while one on its own would end the line early. A final
  // 0Dh is refused because it would swallow the line's terminator and run on into the next line.
  EXPECT_TRUE(LineFault(Bytes{'a', 0x0D, 0x00, 'b'}).empty());
  EXPECT_FALSE(LineFault(Bytes{'a', 0x00, 'b'}).empty());
  EXPECT_FALSE(LineFault(Bytes{'a', 0x0D}).empty());
}

}  // namespace
}  // namespace viewer::container

namespace viewer::container {
namespace {

// A 64-bit ELF file of three sections, as the writer leaves a book: the names, then a
// section of `name` holding 100 bytes at offset 200; the names at 120, the table at 400.
std::vector<std::uint8_t> SectionElf(std::string_view name, std::uint32_t type = 1) {
  std::vector<std::uint8_t> file(400 + 3 * 64, 0);
  const std::string_view ident =
      "\x7F"
      "ELF\x02\x01\x01";
  std::copy(ident.begin(), ident.end(), file.begin());
  const auto put = [&file](std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
      file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0x28, 400, 8);  // the section table
  put(0x3A, 64, 2);
  put(0x3C, 3, 2);
  put(0x3E, 1, 2);  // the names are section 1
  const std::string names = std::string("\0.shstrtab\0", 11) + std::string(name) + '\0';
  std::copy(names.begin(), names.end(), file.begin() + 120);
  put(400 + 64 + 0, 1, 4);  // ".shstrtab"
  put(400 + 64 + 4, 3, 4);  // STRTAB
  put(400 + 64 + 0x18, 120, 8);
  put(400 + 64 + 0x20, names.size(), 8);
  put(400 + 128 + 0, 11, 4);
  put(400 + 128 + 4, type, 4);
  put(400 + 128 + 0x18, 200, 8);
  put(400 + 128 + 0x20, 100, 8);
  return file;
}

TEST(DocumentSection, IsFoundByItsExactNameThroughTheSectionTable) {
  std::vector<std::uint8_t> file = SectionElf(kDocumentSectionName);
  MemorySource source(file);
  const ElfSection found = FindElfSection(source, kDocumentSectionName);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.index, 2u);
  EXPECT_EQ(found.offset, 200u);
  EXPECT_EQ(found.size, 100u);
  const DocumentPlace place = FindDocument(source);
  EXPECT_TRUE(place.inSection);
  EXPECT_EQ(place.origin, 200u);
  EXPECT_EQ(place.start, 0u);
  EXPECT_EQ(place.size, 100u);
}

// Whatever keeps the section from being read, the document is looked for behind the image,
// as in a book built before the section.
TEST(DocumentSection, ADamagedOrAbsentSectionLeavesTheDocumentBehindTheImage) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  };
  std::vector<Case> cases = {
      {"another name that starts alike", SectionElf(".marqelotx")},
      {"a shorter name", SectionElf(".marqelo")},
      {"a section without bytes in the file", SectionElf(kDocumentSectionName, 8)},
  };
  const auto damaged = [](const char* what, std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> file = SectionElf(kDocumentSectionName);
    file[at] = value;
    return Case{what, file};
  };
  cases.push_back(damaged("a 32-bit file", 4, 1));
  cases.push_back(damaged("a big-endian file", 5, 2));
  cases.push_back(damaged("the names' index past the table", 0x3E, 3));
  cases.push_back(damaged("entries too small", 0x3A, 40));
  cases.push_back(damaged("the table past the end of the file", 0x29, 0x10));
  cases.push_back(damaged("the names past the end of the file", 400 + 64 + 0x19, 0x10));
  cases.push_back(damaged("the name's place past the names", 400 + 128, 200));
  for (const Case& c : cases) {
    MemorySource source(c.file);
    EXPECT_FALSE(FindElfSection(source, kDocumentSectionName).found) << c.what;
    const DocumentPlace place = FindDocument(source);
    EXPECT_FALSE(place.inSection) << c.what;
    EXPECT_EQ(place.origin, 0u) << c.what;
    EXPECT_EQ(place.start, DocumentStart(source)) << c.what;
  }
}

}  // namespace
}  // namespace viewer::container
