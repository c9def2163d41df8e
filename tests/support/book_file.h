// Book files for tests and benchmarks: a book's document behind the smallest DOS image the
// viewer takes for a program (an MZ header and its pages, nothing to run), as marqelot-book
// would append it to a viewer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "format/container.h"
#include "tools/book/book.h"

namespace marqelot_test {

// A text chapter in the whole window under the title row (rows 2-24, columns 1-80), its links
// between 11h and 10h, with the stored lines given; every other field as a new entry has it.
inline book::Chapter PageChapter(std::string_view name, std::vector<std::string> lines = {}) {
  book::Chapter c;
  c.entry.name = viewer::container::PadName(name);
  c.entry.frameTop = 2;
  c.entry.frameLeft = 1;
  c.entry.frameBottom = 24;
  c.entry.frameRight = 80;
  c.entry.linkOpen = 0x11;
  c.entry.linkClose = 0x10;
  c.lines = std::move(lines);
  return c;
}

// An MZ image of `bytes` bytes (at least one 512-byte page): the header counts its pages
// and the bytes in the last one, so the document starts right behind it.
inline book::Bytes MzImage(std::uint32_t bytes = 512) {
  book::Bytes image(bytes, 0);
  image[0] = 'M';
  image[1] = 'Z';
  image[2] = static_cast<std::uint8_t>(bytes % 512);
  image[3] = static_cast<std::uint8_t>((bytes % 512) >> 8);
  image[4] = static_cast<std::uint8_t>((bytes + 511) / 512);
  return image;
}

// The whole book file: the image, then the document placed where the image ends.
inline book::Bytes BookFile(const book::Book& b, std::uint32_t imageBytes = 512) {
  book::Bytes file = MzImage(imageBytes);
  const book::Bytes document = book::EncodeDocument(b, imageBytes);
  file.insert(file.end(), document.begin(), document.end());
  return file;
}

inline void WriteBookFile(const std::filesystem::path& path, const book::Book& b,
                          std::uint32_t imageBytes = 512) {
  const book::Bytes file = BookFile(b, imageBytes);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace marqelot_test
