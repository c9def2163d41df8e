// A small book cut at every byte offset is opened and read without a fault: what cannot be
// read is simply missing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/document/document_fixture.h"
#include "tools/book/source.h"

namespace viewer::testing {
namespace {

book::Book FixtureBook() {
  const std::string path =
      std::string(MARQELOT_SOURCE_DIR) + "/tests/book/fixtures/every_markup.book";
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const book::ParseResult parsed = book::ParseSource({{path, text}});
  EXPECT_TRUE(parsed.Ok());
  return parsed.book;
}

TEST(DamagedBook, CutAtEveryOffsetOpensAndReadsWithoutAFault) {
  const book::Book b = FixtureBook();
  const std::vector<std::uint8_t> whole = BookBytes(b);
  std::vector<std::string> names;
  for (const book::Chapter& c : b.chapters) names.push_back(container::TrimmedName(c.entry.name));
  TempFile file(whole);
  int opened = 0, fatal = 0;
  // Cuts inside the program image all lose the header alike: a few of them, then every byte
  // of the document.
  std::vector<std::size_t> cuts = {0, 1, 3, 5, 6, 512, 999};
  for (std::size_t cut = 1000; cut <= whole.size(); ++cut) cuts.push_back(cut);
  for (std::size_t cut : cuts) {
    file.Write(
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    DocumentModules m;
    m.TypeAt(m.machine.Now() + platform::Milliseconds(100), 0x0D, 0x1C);
    const int code = m.Open(file.Path());
    if (code == 102) {
      ++fatal;
      continue;
    }
    ASSERT_EQ(code, -1) << "cut at " << cut;
    ++opened;
    std::uint32_t found = 0;
    for (const std::string& name : names) found += m.Load(name) ? 1 : 0;
    if (cut == whole.size()) {
      EXPECT_EQ(found, names.size());
    }
  }
  // Until the signature's text is whole it cannot match; bytes missing behind it read as 00h.
  const int signature = static_cast<int>(container::ExpectedSignature().size());
  EXPECT_EQ(fatal, 7 + signature);
  EXPECT_EQ(opened, static_cast<int>(whole.size()) - 1000 - signature + 1);
}

TEST(DamagedBook, AnIndexEndBeforeItsStartSearchesNothingAndEndsWell) {
  std::vector<std::uint8_t> bytes = BookBytes(FixtureBook());
  // IndexEnd := 0: the size wraps to nearly 4 GiB of entries past the file's end.
  for (int i = 0; i < 4; ++i) bytes[1000 + 39 + i] = 0;
  TempFile file(bytes);
  DocumentModules m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  EXPECT_FALSE(m.document.FindChapter("Sommaire", false, m.page.Current().chapter));
  EXPECT_LE(m.document.EntriesRead(), 33u);
}

}  // namespace
}  // namespace viewer::testing
