#include "viewer/document/anallexi.h"

#include <gtest/gtest.h>

#include <string>
#include "tests/support/param_names.h"

namespace viewer {
namespace {

using Text = FixedString<40>;

// The result is the length left, not the number of blanks removed: 8 characters less 3 give 5. A
// tab is no blank and stops the trimming.
TEST(TrimLeft, RemovesOnlyLeadingBlanks) {
  Text s("   CLS 7");
  EXPECT_EQ(ANALLEXI::TrimLeft(s), 5);
  EXPECT_EQ(s, "CLS 7");
  Text blanks("    ");
  EXPECT_EQ(ANALLEXI::TrimLeft(blanks), 0);
  EXPECT_TRUE(blanks.Empty());
  Text tab("\t x");
  EXPECT_EQ(ANALLEXI::TrimLeft(tab), 3);
}

struct ParseCase {
  std::uint16_t count;
  std::string text;
  std::uint16_t result;
  std::vector<std::uint16_t> numbers;
  std::string rest;
};
class ParseNumbers : public ::testing::TestWithParam<ParseCase> {};

// "123456" read as two numbers gives 12345 and 6, because one number takes at most five digits.
// Blanks after the last number go too, so "5 6 7" read for one leaves "6 7".
TEST_P(ParseNumbers, ReadsTheListOrFails) {
  const ParseCase& c = GetParam();
  ANALLEXI lex;
  // The 7s show that entries behind the numbers read are really set to 0; the list itself starts
  // at entry 1.
  lex.ScriptParams.fill(7);
  Text s(c.text);
  EXPECT_EQ(lex.ParseNumbers(c.count, s), c.result);
  for (std::size_t i = 0; i < c.numbers.size(); ++i)
    EXPECT_EQ(lex.ScriptParams[i + 1], c.numbers[i]) << "entry " << i + 1;
  if (c.result != ANALLEXI::ParseError) {
    for (std::size_t i = c.numbers.size() + 1; i <= 35; ++i) EXPECT_EQ(lex.ScriptParams[i], 0);
    EXPECT_EQ(s, c.rest);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ParseNumbers,
    ::testing::Values(ParseCase{3, " 12  40 31 BONJOUR", 3, {12, 40, 31}, "BONJOUR"},
                      ParseCase{3, "12 40", 99, {}, ""}, ParseCase{2, "12,40", 99, {}, ""},
                      ParseCase{1, "", 99, {}, ""}, ParseCase{1, "65535", 1, {65535}, ""},
                      ParseCase{1, "65536", 99, {}, ""}, ParseCase{2, "123456", 2, {12345, 6}, ""},
                      ParseCase{1, "5 6 7", 1, {5}, "6 7"}, ParseCase{1, "007", 1, {7}, ""},
                      ParseCase{2, "1 x", 99, {}, ""}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, std::to_string(c.count) + " in " + c.text);
    });

TEST(ReadUnsigned, KeepsThePartialNumberOnOverflow) {
  ANALLEXI lex;
  Text s("70000 rest");
  const ANALLEXI::UnsignedRead read = lex.ReadUnsigned(s);
  EXPECT_FALSE(read.converted);
  EXPECT_EQ(read.value, 7000);
  EXPECT_EQ(s, " rest");
  EXPECT_EQ(read.rest, 5);
}

TEST(ExpandRuns, ReplacesEachRunByItsCopies) {
  struct Case {
    std::string in, out;
  };
  // In the last row the copied character is FFh itself: the copies are not scanned again, or FFh
  // FFh "y" would become 255 times "y".
  for (const Case& c : {Case{"A\xff\x03-B", "A---B"}, Case{std::string("\xff\x00ZC", 4), ""},
                        Case{"\xff\x02"
                             "a|\xff\x03"
                             "b",
                             "aa|bbb"},
                        Case{"x\xff\x02\xff"
                             "y",
                             "x\xff\xffy"}}) {
    Text s(c.in);
    ANALLEXI::ExpandRuns(s);
    EXPECT_EQ(std::string(s.View()), c.out) << c.in;
  }
}

TEST(ExpandRuns, ZeroCountRemovesTheSequence) {
  FixedString<10> s;
  const char bytes[] = {'\xff', '\x00', 'Z', 'C'};
  // The count 00h ends the text as a string: the sequence at its end is removed.
  s.Assign(std::string_view(bytes, 1));
  ANALLEXI::ExpandRuns(s);
  EXPECT_TRUE(s.Empty());
}

// "ab" leaves room for six of the nine copies; the "d" behind the run is lost. The eight bytes are
// compared directly, as they fill the array.
TEST(ExpandRuns, CopiesAreCutAtTheArrayEnd) {
  FixedString<8> s(
      "ab\xff\x09"
      "cd");
  ANALLEXI::ExpandRuns(s);
  EXPECT_EQ(std::string(s.data(), 8), "abcccccc");
}

TEST(ExpandRuns, TakesTheBytesBehindTheTerminatorAsCountAndCharacter) {
  FixedString<6> s;
  s[0] = 'a';
  s[1] = '\xff';
  s[2] = '\x02';
  s[3] = '\0';  // the character position holds the terminator: two NULs, the text ends
  s[4] = 'q';
  ANALLEXI::ExpandRuns(s);
  EXPECT_EQ(s, "a");
}

}  // namespace
}  // namespace viewer
