// The writer's warning that a chapter will not fit the viewer's memory agrees with the viewer:
// the longest chapter it builds without the warning loads, and one line more shows the
// viewer's out-of-memory message.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/viewer_e2e/viewer_run.h"
#include "tools/book/source.h"

namespace viewer::testing {
namespace {

constexpr std::string_view kNoRoom = "Pas assez de mémoire !";

// The start chapter with `lines` text lines of `width` characters.
std::string Source(int lines, int width) {
  std::string source = "@chapter Sommaire\n";
  for (int i = 0; i < lines; ++i)
    source += "|" + std::string(static_cast<std::size_t>(width), 'm') + "\n";
  return source;
}

bool WriterWarnsAboutMemory(const std::string& source) {
  const book::ParseResult result = book::ParseSource({{"t.book", source}});
  EXPECT_TRUE(result.Ok());
  for (const book::Diagnostic& d : result.diagnostics) {
    if (d.message.find("does not fit the viewer's memory") != std::string::npos) return true;
  }
  return false;
}

// The most lines of `width` characters that the writer lets through without the warning.
int LongestChapterWithoutWarning(int width) {
  int fits = 1;
  int fails = 1;
  while (!WriterWarnsAboutMemory(Source(fails, width))) {
    fits = fails;
    fails *= 2;
  }
  while (fails - fits > 1) {
    const int middle = fits + (fails - fits) / 2;
    (WriterWarnsAboutMemory(Source(middle, width)) ? fails : fits) = middle;
  }
  return fits;
}

bool ViewerRunsOutOfMemory(int lines, int width) {
  ViewerRun run(Source(lines, width));
  run.Run();
  return run.Screen().find(kNoRoom) != std::string::npos;
}

TEST(ChapterMemory, TheWritersLimitIsTheViewersLimit) {
  for (const int width : {1, 70}) {
    const int longest = LongestChapterWithoutWarning(width);
    EXPECT_FALSE(ViewerRunsOutOfMemory(longest, width)) << width << "-character lines";
    EXPECT_TRUE(ViewerRunsOutOfMemory(longest + 1, width)) << width << "-character lines";
  }
}

}  // namespace
}  // namespace viewer::testing
