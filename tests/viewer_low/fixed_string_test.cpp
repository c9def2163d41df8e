#include "viewer/common/fixed_string.h"

#include <gtest/gtest.h>

#include <string>

namespace viewer {
namespace {

// The text ends at the first NUL, or fills the whole array when there is none; an assignment
// cuts at the text's own NUL and at the array's size. Checked at compile time and at run time,
// which find the end in different ways.
constexpr std::size_t CompileTimeLength(std::string_view text) {
  FixedString<4> s(text);
  return s.Length();
}
static_assert(CompileTimeLength("") == 0);
static_assert(CompileTimeLength("ab") == 2);
static_assert(CompileTimeLength("abcdef") == 4);
static_assert(FixedString<0>().Length() == 0);

TEST(FixedString, EndsAtTheFirstNulOrTheArrayEnd) {
  struct Case {
    std::string assigned;
    std::string view;
  };
  for (const Case& c : {Case{"", ""}, Case{"a", "a"}, Case{"abc", "abc"}, Case{"abcd", "abcd"},
                        Case{"abcdefg", "abcd"}, Case{std::string("ab\0cd", 5), "ab"}}) {
    FixedString<4> s(c.assigned);
    EXPECT_EQ(std::string(s.View()), c.view) << c.assigned;
    EXPECT_EQ(s.Length(), c.view.size()) << c.assigned;
  }
  FixedString<4> raw;
  raw[0] = 'x';
  raw[2] = 'y';  // behind the terminator at 1: not part of the text
  EXPECT_EQ(raw.Length(), 1u);
  raw[1] = raw[3] = 'z';
  EXPECT_EQ(std::string(raw.View()), "xzyz");
}

}  // namespace
}  // namespace viewer
