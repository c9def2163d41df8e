// The writer's document section on native images: what the image keeps, the table that
// follows, and the images whose headers do not allow one.
#include "tools/book/document_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/container.h"

namespace book {
namespace {

namespace container = viewer::container;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uint64_t Get(const Bytes& b, std::size_t at, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = size; i-- > 0;) v = (v << 8) | b[at + i];
  return v;
}

Book OneChapter(const std::string& text) {
  Book b;
  Chapter c;
  c.entry.name = container::PadName("Sommaire");
  c.lines = {text};
  b.chapters.push_back(c);
  return b;
}

// The section table of an image: each entry's 64 bytes.
std::vector<Bytes> Table(const Bytes& image) {
  std::vector<Bytes> entries;
  const std::uint64_t at = Get(image, 0x28, 8);
  for (std::uint64_t i = 0; i < Get(image, 0x3C, 2); ++i) {
    const auto from = image.begin() + static_cast<std::ptrdiff_t>(at + i * 64);
    entries.emplace_back(from, from + 64);
  }
  return entries;
}

// The section gets one entry more at the table's end: every other entry keeps its index and
// its fields but the names', which move behind the document; the segments' bytes stay put.
TEST(DocumentSection, IsAddedAsTheLastEntryAndLeavesEveryOtherSectionWhereItWas) {
  const Bytes viewer = ReadAll(MARQELOT_IMAGE);
  Bytes image = viewer;
  ASSERT_EQ(PutDocumentSection(OneChapter("bonjour"), image), "");
  const std::vector<Bytes> before = Table(viewer);
  const std::vector<Bytes> after = Table(image);
  ASSERT_EQ(after.size(), before.size() + 1);
  const std::uint64_t names = Get(viewer, 0x3E, 2);
  EXPECT_EQ(Get(image, 0x3E, 2), names);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == names) continue;
    EXPECT_EQ(after[i], before[i]) << "section " << i;
    const std::uint64_t offset = Get(before[i], 0x18, 8), size = Get(before[i], 0x20, 8);
    if (Get(before[i], 4, 4) != 8 /* NOBITS */ && size > 0) {
      EXPECT_TRUE(std::equal(viewer.begin() + static_cast<std::ptrdiff_t>(offset),
                             viewer.begin() + static_cast<std::ptrdiff_t>(offset + size),
                             image.begin() + static_cast<std::ptrdiff_t>(offset)))
          << "section " << i << "'s bytes";
    }
  }
  container::MemorySource source(image);
  const container::ElfSection section =
      container::FindElfSection(source, container::kDocumentSectionName);
  ASSERT_TRUE(section.found);
  EXPECT_EQ(section.index, before.size());
  EXPECT_EQ(Get(after.back(), 4, 4), 1u);     // PROGBITS
  EXPECT_EQ(Get(after.back(), 8, 8), 0u);     // no flags: not loaded
  EXPECT_EQ(Get(after.back(), 0x10, 8), 0u);  // no address
  const Decoded decoded = DecodeBook(image);
  EXPECT_TRUE(decoded.problems.empty());
  EXPECT_TRUE(decoded.inSection);
  ASSERT_EQ(decoded.book.chapters.size(), 1u);
  EXPECT_EQ(decoded.book.chapters[0].lines, std::vector<std::string>{"bonjour"});
}

// An entry whose name starts just past the old names would be named like the document's once
// its name is added there: the name goes elsewhere, and the reader finds the document.
TEST(DocumentSection, TheNameIsAddedWhereNoEntrysNameStarts) {
  Bytes image = ReadAll(MARQELOT_IMAGE);
  const std::uint64_t table = Get(image, 0x28, 8);
  const std::uint64_t names = Get(image, 0x3E, 2);
  const std::uint64_t namesSize = Get(image, table + names * 64 + 0x20, 8);
  const std::size_t other = names == 1 ? 2 : 1;  // some section that is not the names
  for (std::size_t i = 0; i < 4; ++i)
    image[table + other * 64 + i] = static_cast<std::uint8_t>(namesSize >> (8 * i));
  ASSERT_EQ(PutDocumentSection(OneChapter("bonjour"), image), "");
  container::MemorySource source(image);
  const container::ElfSection found =
      container::FindElfSection(source, container::kDocumentSectionName);
  EXPECT_EQ(found.index, Get(image, 0x3C, 2) - 1);
  EXPECT_TRUE(DecodeBook(image).problems.empty());
}

// An image whose tables cannot be read is refused as it is, and left unchanged.
TEST(DocumentSection, AnImageWhoseHeadersCannotBeReadIsRefusedAndLeftAsItWas) {
  const Bytes viewer = ReadAll(MARQELOT_IMAGE);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    std::string error;
  };
  const std::uint64_t names = Get(viewer, 0x28, 8) + 64 * Get(viewer, 0x3E, 2);
  const std::vector<Case> cases = {
      {"a 32-bit image", 4, 1, "not a 64-bit little-endian ELF image"},
      {"the table past the file's end", 0x2D, 0x10, "its section header table cannot be read"},
      {"entries of another size", 0x3A, 40, "its section header table cannot be read"},
      {"the names' index past the table", 0x3F, 0x10, "its section header table cannot be read"},
      {"the names past the file's end", static_cast<std::size_t>(names + 0x1D), 0x10,
       "its section names cannot be read"},
      {"program headers past the file's end", 0x25, 0x10,
       "its program header table cannot be read"},
  };
  for (const Case& c : cases) {
    Bytes image = viewer;
    image[c.at] = c.value;
    const Bytes damaged = image;
    EXPECT_EQ(PutDocumentSection(OneChapter("x"), image), c.error) << c.what;
    EXPECT_EQ(image, damaged) << c.what;
  }
}

}  // namespace
}  // namespace book
