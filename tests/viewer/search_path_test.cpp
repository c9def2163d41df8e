/*
 * Checks how a file is looked for along a list of directories separated by semicolons, using a
 * probe that notes each name tried instead of touching a disk.
 */
#include "viewer/document/search_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace viewer {
namespace {

struct Probe {
  std::set<std::string> files;
  std::vector<std::string> tried;
  // The function keeps a pointer to this object, which must outlive it.
  FileProbe Function() {
    return [this](std::string_view name) {
      tried.emplace_back(name);
      return files.count(std::string(name)) > 0;
    };
  }
};

TEST(SearchDirectoryList, SkipsEmptyEntriesAndNeverTheCurrentDirectory) {
  Probe probe;
  // The old content must be gone after a failed search. A backslash is added only where the
  // directory lacks one.
  FixedString<256> result("stale");
  EXPECT_FALSE(SearchDirectoryList("X.EXE", "C:\\DOS;;D:\\TOOLS\\", probe.Function(), result));
  EXPECT_EQ(probe.tried, (std::vector<std::string>{"C:\\DOS\\X.EXE", "D:\\TOOLS\\X.EXE"}));
  EXPECT_TRUE(result.Empty());
}

TEST(SearchDirectoryList, GivesTheFirstExistingCandidate) {
  Probe probe;
  probe.files = {"D:\\TOOLS\\X.EXE", "E:\\X.EXE"};
  FixedString<256> result;
  EXPECT_TRUE(SearchDirectoryList("X.EXE", "C:\\DOS;D:\\TOOLS;E:\\", probe.Function(), result));
  EXPECT_EQ(result.View(), "D:\\TOOLS\\X.EXE");
  // The search stops at its first hit, so E: is not tried.
  EXPECT_EQ(probe.tried.size(), 2u);
}

TEST(SearchDirectoryList, CutsCandidatesTo76Characters) {
  Probe probe;
  const std::string dir(74, 'd');
  FixedString<256> result;
  SearchDirectoryList("X.EXE", dir, probe.Function(), result);
  ASSERT_EQ(probe.tried.size(), 1u);
  // 74 characters, a backslash and X.EXE make 80, of which 76 are kept.
  EXPECT_EQ(probe.tried[0], dir + "\\X");
}

TEST(SearchDirectoryList, EmptyVariableTriesNothing) {
  Probe probe;
  FixedString<256> result;
  EXPECT_FALSE(SearchDirectoryList("X.EXE", "", probe.Function(), result));
  EXPECT_TRUE(probe.tried.empty());
}

}  // namespace
}  // namespace viewer
