#include "fuzz/document_section_check.h"

#include <span>
#include <string>
#include <vector>

#include "format/container.h"
#include "tools/book/book.h"
#include "tools/book/document_section.h"

namespace fuzz {

namespace container = viewer::container;

bool DocumentSectionKeepsItsContract(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  // The file as a received book: read, whatever it holds.
  container::MemorySource source(file);
  container::FindDocument(source);
  book::DecodeBook(file);
  // The file as the viewer given to the writer.
  book::Book b;
  book::Chapter c;
  c.entry.name = container::PadName("Sommaire");
  c.lines = {"bonjour", "la suite"};
  b.chapters.push_back(c);
  book::Bytes image(file.begin(), file.end());
  if (!book::PutDocumentSection(b, image).empty()) return true;  // refused: nothing written
  container::MemorySource written(image);
  if (!container::FindDocument(written).inSection) return false;
  const book::Decoded decoded = book::DecodeBook(image);
  return decoded.problems.empty() && decoded.inSection && decoded.book.chapters.size() == 1 &&
         decoded.book.chapters[0].lines == c.lines;
}

}  // namespace fuzz
