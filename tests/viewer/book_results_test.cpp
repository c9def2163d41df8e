// The first matching line as the "Recherche" list shows it: cut to the row, the match kept in
// sight, no control character.
#include "viewer/find/book_results.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/param_names.h"

namespace viewer {
namespace {

struct ExcerptCase {
  std::string name;
  std::string cells;  // the line's cells from column 1
  int column;         // of the first match
  std::size_t textLength;
  std::size_t width;
  std::string shown;
};

class LineExcerptTest : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(LineExcerptTest, ShowsTheLineAroundItsFirstMatch) {
  const ExcerptCase& c = GetParam();
  BodyTally tally;
  tally.firstColumn = c.column;
  tally.firstCells.fill(' ');
  for (std::size_t k = 0; k < c.cells.size(); ++k)
    tally.firstCells[k] = static_cast<std::uint8_t>(c.cells[k]);
  EXPECT_EQ(LineExcerpt(tally, c.textLength, c.width), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineExcerptTest,
    ::testing::Values(
        ExcerptCase{"blanks around the text dropped", "   un chat   ", 7, 4, 20, "un chat"},
        ExcerptCase{"cut at the row's end", "un chat noir et blanc", 4, 4, 10, "un chat no"},
        ExcerptCase{"control characters as blanks", "\x11un\x10 chat\x07!\x7F", 6, 4, 20,
                    "un  chat !"},
        ExcerptCase{"a match past the row shown with what stands before it",
                    std::string(60, 'x') + " le chat " + std::string(40, 'y'), 65, 4, 20,
                    "xxxx le chat yyyyyyy"},
        ExcerptCase{"a match near the line's end shown with the row filled",
                    std::string(60, 'x') + " le chat dort", 65, 4, 20, "xxxxxxx le chat dort"},
        ExcerptCase{"a text as wide as the row starts the row", std::string(30, '.') + "abcdef", 31,
                    6, 6, "abcdef"},
        ExcerptCase{"a text wider than the row", std::string(30, '.') + "abcdefgh", 31, 8, 5,
                    "abcde"},
        ExcerptCase{"a line of blanks", "   ", 1, 1, 20, ""}),
    marqelot_test::RowNamedBy<&ExcerptCase::name>{});

}  // namespace
}  // namespace viewer
