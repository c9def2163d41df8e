// A stored line as a print job sends it, for the lines whose markup meets at its edges, and
// which destinations a job writes from their start.
#include "viewer/print/print_pieces.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/param_names.h"

namespace viewer {
namespace {

struct LineCase {
  std::string name;
  std::string stored;
  std::uint8_t open;
  std::uint8_t close;
  std::string printed;
};

class PrintedLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PrintedLine, IsTheStoredLineMadePlain) {
  const LineCase& c = GetParam();
  FixedString<264> text;
  BuildPrintedLine(c.stored, c.open, c.close, text);
  EXPECT_EQ(std::string(text.View()), c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PrintedLine,
    ::testing::Values(
        LineCase{"colour change at the end", "fin\r\x1E", 0x11, 0x10, "fin"},
        LineCase{"carriage return last of all", "fin\r", 0x11, 0x10, "fin"},
        // Attribute 0Dh is stored 0Dh 0Dh 0Dh: the first CR takes the second, the third the
        // character after it.
        LineCase{"attribute 0D takes the next character", "a\r\r\rbc", 0x11, 0x10, "ac"},
        // Expanded first: the two carriage returns make one colour change of their own.
        LineCase{"a run of carriage returns", "\xFF\x02\rAB", 0x11, 0x10, "AB"},
        LineCase{"runs expand first", "\xFF\x03-\xFF\x02\x11x\x10", 0x11, 0x10, "---{{x}"},
        LineCase{"swapped markers are replaced once", "}x{", '}', '{', "{x}"},
        LineCase{"controls become blanks", "\x01\x09\x1F|\x7F\x80\xFE", 0x11, 0x10,
                 "   |\x7F\x80\xFE"},
        LineCase{"a full work text keeps its length", std::string(264, 'x'), 0x11, 0x10,
                 std::string(264, 'x')}),
    marqelot_test::RowNamedBy<&LineCase::name>());

struct DestinationCase {
  std::string name;
  std::string destination;
  bool fromStart;
};

class Destination : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(Destination, IsWrittenFromItsStartOnlyWhenItIsAPortName) {
  const DestinationCase& c = GetParam();
  EXPECT_EQ(IsPortDestination(c.destination), c.fromStart);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Destination,
    ::testing::Values(DestinationCase{"LPT", "LPT", true}, DestinationCase{"LPT1", "LPT1", true},
                      DestinationCase{"LPT2", "LPT2", true}, DestinationCase{"COM1", "COM1", true},
                      DestinationCase{"COM4", "COM4", true},
                      DestinationCase{"LPT3 is not in the list", "LPT3", false},
                      DestinationCase{"PRN takes the append path", "PRN", false},
                      DestinationCase{"a file", "SORTIE.TXT", false},
                      DestinationCase{"a file named like a port", "COM1.TXT", false}),
    marqelot_test::RowNamedBy<&DestinationCase::name>());

TEST(PrintLinesPerPage, ComesFromThePageLengthBetweenItsBounds) {
  EXPECT_EQ(PrintLinesPerPage(0), 63);
  EXPECT_EQ(PrintLinesPerPage(10), 63);
  EXPECT_EQ(PrintLinesPerPage(11), 8);
  EXPECT_EQ(PrintLinesPerPage(66), 63);
  EXPECT_EQ(PrintLinesPerPage(254), 251);
  EXPECT_EQ(PrintLinesPerPage(255), 63);
  EXPECT_EQ(PrintLinesPerPage(65535), 63);
}

}  // namespace
}  // namespace viewer
