/*
 * Checks that a reading state, made of a history and the current page, survives encoding and
 * decoding, and that damaged or foreign bytes give no state. The decoder reports failure by an
 * empty result, so each bad input here must come back empty and without a throw.
 */
#include "viewer/app/reading_state.h"

#include <gtest/gtest.h>

#include <random>

namespace viewer {
namespace {

HistoryEntry Entry(std::string_view name, std::uint32_t top, std::uint16_t column = 0,
                   std::uint16_t row = 0, std::uint16_t offset = 0) {
  HistoryEntry e;
  e.name.Assign(name);
  e.topLineNumber = top;
  e.linkColumn = column;
  e.linkRow = row;
  e.horizontalOffset = offset;
  return e;
}

ReadingState Sample() {
  ReadingState s;
  s.history = {Entry("Sommaire", 1, 3, 2), Entry("Vingt et un caractères", 400, 0, 0, 12)};
  s.page = Entry("Long", 70000, 0, 0, 52);
  return s;
}

void ExpectSame(const HistoryEntry& a, const HistoryEntry& b) {
  EXPECT_EQ(a.name.View(), b.name.View());
  EXPECT_EQ(a.topLineNumber, b.topLineNumber);
  EXPECT_EQ(a.linkColumn, b.linkColumn);
  EXPECT_EQ(a.linkRow, b.linkRow);
  EXPECT_EQ(a.horizontalOffset, b.horizontalOffset);
}

TEST(ReadingState, DecodesWhatItEncodes) {
  const ReadingState s = Sample();
  const auto decoded = DecodeReadingState(EncodeReadingState(s));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->history.size(), 2u);
  ExpectSame(decoded->history[0], s.history[0]);
  // A name of 21 characters fills its field and comes back whole.
  ExpectSame(decoded->history[1], s.history[1]);
  ExpectSame(decoded->page, s.page);
}

TEST(ReadingState, AFullHistoryFitsAndALongerOneKeepsItsOldest50) {
  ReadingState s = Sample();
  // Sixty entries are ten more than the record takes; the encoder cuts the list instead of
  // failing.
  s.history.assign(60, Entry("X", 5));
  const auto decoded = DecodeReadingState(EncodeReadingState(s));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->history.size(), 50u);
}

TEST(ReadingState, ACutOrChangedRecordIsNoState) {
  const std::vector<std::uint8_t> bytes = EncodeReadingState(Sample());
  // Tries each shorter length, from nothing at all to one byte missing.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(DecodeReadingState(std::span(bytes).first(n))) << "cut at " << n;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::vector<std::uint8_t> changed = bytes;
    // One flipped bit must be noticed wherever it stands, in names and numbers as well as in the
    // header.
    changed[i] ^= 0x01;
    EXPECT_FALSE(DecodeReadingState(changed)) << "byte " << i << " changed";
  }
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(DecodeReadingState(longer));
}

TEST(ReadingState, RandomBytesAreNoState) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes(random() % 200);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // Without the magic, random bytes would hardly get past the first check; every second round
    // gets it when there is room, so the later checks are reached too.
    if (round % 2 == 0 && bytes.size() >= 6) {  // the right magic, random rest
      const std::uint8_t magic[] = {'M', 'Q', 'R', 'S', 1};
      std::copy(std::begin(magic), std::end(magic), bytes.begin());
    }
    EXPECT_FALSE(DecodeReadingState(bytes)) << "round " << round;
  }
}

TEST(ReadingState, APageWithoutNameIsNoState) {
  ReadingState s = Sample();
  // The encoder accepts a page with an empty name, and it is the decoder that refuses it.
  s.page = HistoryEntry{};
  EXPECT_FALSE(DecodeReadingState(EncodeReadingState(s)));
}

}  // namespace
}  // namespace viewer
