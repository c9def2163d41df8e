// A book is untrusted input: every entry field may hold any value its bytes allow (frames off
// the screen or upside down, titles and position lines at the screen's last cell, link
// characters that are also markup bytes) and its lines any bytes. The export draws such
// books without reading or writing outside its cells (the test build runs under
// AddressSanitizer) and makes every page.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/book_file.h"
#include "tools/book/export_epub.h"
#include "tools/book/export_screen.h"
#include "tools/book/export_site.h"

namespace {

namespace container = viewer::container;

book::Book RandomBook(std::mt19937& random) {
  book::Book b;
  const char* names[] = {"Sommaire", "Introduction", "Fond001", "Note", "A"};
  for (const char* name : names) {
    book::Chapter c;
    c.entry = container::SourceDefaults();
    c.entry.name = container::PadName(name);
    for (const container::EntryFieldInfo& f : container::kEntryFields) {
      if (f.field == container::EntryField::name || f.field == container::EntryField::type)
        continue;
      container::SetNumber(c.entry, f.field, static_cast<std::uint32_t>(random()));
    }
    c.entry.type = "TTTNE"[random() % 5];
    for (int n = static_cast<int>(random() % 30); n > 0; --n) {
      std::string line;
      for (int k = static_cast<int>(random() % 200); k > 0; --k) {
        // Mostly text, with markup bytes and the names of the other chapters mixed in.
        const unsigned pick = random() % 16;
        if (pick == 0) {
          line += names[random() % 5];
        } else if (pick < 4) {
          line.push_back(static_cast<char>("\x0D\x09\xFF\xF0\x11\x10"[random() % 6]));
        } else {
          line.push_back(static_cast<char>(0x20 + random() % 0xE0));
        }
      }
      // The framing's own rules: no bare 00h, no line ending in 0Dh, none that looks like the
      // end line.
      for (char& ch : line)
        if (ch == 0) ch = ' ';
      if (!line.empty() && static_cast<std::uint8_t>(line.back()) == 0x0D) line.back() = ' ';
      if (!line.empty() && static_cast<std::uint8_t>(line[0]) == 0xFE) line[0] = ' ';
      c.lines.push_back(line);
    }
    b.chapters.push_back(std::move(c));
  }
  return b;
}

TEST(AnyEntry, IsExportedWithoutFault) {
  std::mt19937 random(2027);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const book::Decoded decoded = book::DecodeBook(marqelot_test::BookFile(RandomBook(random)));
    const book::ExportBook exported(decoded);
    int pages = 0;
    const book::Site site = book::ExportSite(exported, {"fr", false}, [&](book::ExportFile&& f) {
      pages += f.path.ends_with(".html");
      return true;
    });
    EXPECT_TRUE(site.complete);
    EXPECT_EQ(pages, static_cast<int>(exported.Chapters().size()) + 3);
    std::vector<std::string> warnings;
    EXPECT_FALSE(
        book::MakeEpub(exported, "fr", "urn:uuid:0", "2027-01-01T00:00:00Z", warnings).empty());
    EXPECT_FALSE(book::ExportText(exported).empty());
  }
}

}  // namespace
