// A stored line as a print job sends it, for the lines whose markup meets at its edges; the
// header's and footer's fields as printed; and which destinations a job writes from their
// start.
#include "viewer/print/print_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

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
  const FixedString<264> text = BuildPrintedLine(c.stored, c.open, c.close);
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

// Header and footer fields hold the book's bytes. Each case's field goes into the title,
// author, date, previous and next chapter at once (it fits the date's 12 places), and must
// print as `printed`: the header and footer laid out as for any field, no control character
// but their own line ends and form feed.
struct FieldCase {
  std::string name;
  std::string field;
  std::string printed;
};

// A header line's start, the printed field and the padding to `width`, which counts the field
// as stored: markup that expands into a run lays out as many places as it has bytes.
std::string Padded(std::string line, const std::string& stored, const std::string& printed,
                   std::size_t width) {
  const std::size_t laidOut = line.size() + stored.size();
  line += printed;
  if (laidOut < width) line.append(width - laidOut, ' ');
  return line;
}

std::string Header(const std::string& stored, const std::string& printed) {
  return Padded(" Titre  : ", stored, printed, 80) + "\r\n" +
         Padded(" Auteur : ", stored, printed, 59) + " Date : " + printed + "\r\n" +
         std::string(78, '\xC4') + "\r\n\r\n";
}

std::string Footer(const std::string& previous, const std::string& next) {
  return "\r\n" + std::string(78, '\xC4') + "\r\nChp - : " + previous + " Chp + : " + next +
         "      Page :      7\r\n\f\r\n";
}

// The control characters of a piece other than CR, LF and FF.
std::string StrayControls(std::string_view piece) {
  std::string stray;
  for (const char c : piece) {
    if (static_cast<std::uint8_t>(c) < 0x20 && c != '\r' && c != '\n' && c != '\f') stray += c;
  }
  return stray;
}

class PrintedField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PrintedField, PrintsWithBlanksForItsControlCharacters) {
  const FieldCase& c = GetParam();
  ASSERT_LE(c.field.size(), 12u);
  ChapterDescriptor chapter;
  chapter.title.Assign(c.field);
  chapter.author.Assign(c.field);
  chapter.date.Assign(c.field);
  chapter.previous.Assign(c.field);
  chapter.next.Assign(c.field);
  FixedString<264> text = BuildPageHeader(chapter);
  EXPECT_EQ(std::string(text.View()), Header(c.field, c.printed));
  EXPECT_EQ(StrayControls(text.View()), "");
  text = BuildPageFooter(chapter, 7);
  EXPECT_EQ(std::string(text.View()), Footer(c.printed, c.printed));
  EXPECT_EQ(StrayControls(text.View()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PrintedField,
    ::testing::Values(
        FieldCase{"plain text as it is", "Rapport \x82t\x82", "Rapport \x82t\x82"},
        FieldCase{"ESC and a colour sequence", "a\x1B[31mb", "a [31mb"},
        FieldCase{"BEL", "\x07son\x07", " son "},
        // OSC 2 retitles a terminal, OSC 52 sets its clipboard; ended by BEL or by ESC \.
        FieldCase{"OSC 2 and BEL", "\x1B]2;pris\x07", " ]2;pris "},
        FieldCase{"OSC 52 and ESC backslash", "\x1B]52;c;QQ\x1B\\", " ]52;c;QQ \\"},
        FieldCase{"CR LF, FF and tab", "a\r\nb\f\tc", "a  b  c"},
        FieldCase{"a run of ESC", "\xFF\x05\x1B", "     "},
        FieldCase{"a run of BEL inside the text", "x\xFF\x03\x07y", "x   y"},
        FieldCase{"a run of a character", "\xFF\x04-|", "----|"},
        // Markup cut at the field's end expands to nothing: it cannot take the CR LF or the
        // blanks that the layout puts behind the field.
        FieldCase{"an FFh closing the field", "fin\xFF", "fin"},
        FieldCase{"an FFh and a count closing the field", "fin\xFF\x0D", "fin"}),
    marqelot_test::RowNamedBy<&FieldCase::name>());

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
