/*
 * Checks that the start options come from the first argument of the command tail alone, and how
 * that argument is cut out, unquoted and put in capitals.
 */
#include "viewer/app/command_line.h"

#include <gtest/gtest.h>
#include "tests/support/param_names.h"

namespace viewer {
namespace {

struct OptionCase {
  const char* tail;
  bool cga;
  bool monochrome;
};

class StartOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(StartOptionsTest, FirstArgumentSelectsTheOption) {
  const OptionCase& c = GetParam();
  const StartOptions options = ParseStartOptions(c.tail);
  EXPECT_EQ(options.cga, c.cga) << c.tail;
  EXPECT_EQ(options.monochrome, c.monochrome) << c.tail;
}

// A slash ends an unquoted argument, so " /CGA/NB" gives /CGA, and the second option is ignored.
// The match is on the whole argument: " /CGAX" selects nothing. A quote left open still yields its
// text.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, StartOptionsTest,
    ::testing::Values(OptionCase{"", false, false}, OptionCase{" /CGA", true, false},
                      OptionCase{" /cga", true, false}, OptionCase{" /nb", false, true},
                      OptionCase{"   /NB", false, true}, OptionCase{" /CGA/NB", true, false},
                      OptionCase{" /CGA /NB", true, false}, OptionCase{" /NB /CGA", false, true},
                      OptionCase{" /CGAXYZ", false, false}, OptionCase{" /CGAX", false, false},
                      OptionCase{" \"/nb\"", false, true}, OptionCase{" '/CGA' x", true, false},
                      OptionCase{" \"/NB", false, true}, OptionCase{" NB", false, false},
                      OptionCase{" x/NB", false, false}, OptionCase{" //NB", false, false}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, std::string("tail ") + c.tail);
    });

// The seven characters of /cgaxyz are cut to six. That is still longer than /CGA, so cutting
// cannot turn a wrong word into an option.
TEST(ReadFirstArgument, KeepsSixPlacesWithoutTerminatorWhenFull) {
  const FixedString<6> argument = ReadFirstArgument(" /cgaxyz");
  EXPECT_EQ(argument.View(), "/CGAXY");
  EXPECT_EQ(argument.Length(), 6u);
}

TEST(ReadFirstArgument, QuotedArgumentKeepsBlanksAndSlashes) {
  EXPECT_EQ(ReadFirstArgument(" 'a b/c' d").View(), "A B/C");
}

}  // namespace
}  // namespace viewer
