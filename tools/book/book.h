// A book as marqelot-book sees it: the chapters in the order of their bodies, each with its
// index entry and its stored lines (header tags and text, as bytes). Encoding lays the
// document out behind a program image; decoding reads one back and says what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/container.h"

namespace book {

using Bytes = std::vector<std::uint8_t>;

struct Chapter {
  viewer::container::ChapterEntry entry;  // bodyPosition is set by encoding
  std::vector<std::string> lines;         // stored bytes of each line, without terminator
  // Empty, or the name of an earlier chapter whose body this one shows.
  std::string sharesBodyOf;
};

struct Book {
  std::vector<Chapter> chapters;  // in body order
};

// What the chapter's stored lines take of the viewer's memory while it is on screen: a heap
// block for each text line and one for the end line, as the viewer allocates them.
std::size_t ChapterHeapBytes(const Chapter& chapter);
// The memory the viewer has for them: its DOS heap, as its program sets the machine up.
std::size_t ViewerHeapLimit();

// The document (header, sorted index, scrambled bodies) for an image of `start` bytes.
Bytes EncodeDocument(const Book& book, std::uint32_t start);
// The same document appended to `out`, which holds the image (`start` is its size): the
// book is laid out once, in the one buffer that is written.
void AppendDocument(const Book& book, std::uint32_t start, Bytes& out);
// The scrambled body of these lines, end line included.
Bytes EncodeBody(const std::vector<std::string>& lines);

struct Decoded {
  Book book;
  // In the document section, whose start documentStart is, and from which the index's and
  // the bodies' positions count; else behind the image, the positions absolute.
  bool inSection = false;
  std::uint32_t documentStart = 0;
  std::uint32_t indexStart = 0;
  std::uint32_t indexEnd = 0;
  std::vector<viewer::container::ChapterEntry> index;  // as stored, positions included
  std::vector<std::string> problems;                   // empty for a sound book
  // Text lines of each chapter as the viewer counts them, by chapter index in `book`.
  std::vector<std::uint32_t> textLines;
};
// Reads the book in the document section or behind the program image in `file`. Problems are
// listed, never thrown; what could be read is kept.
Decoded DecodeBook(std::span<const std::uint8_t> file);

}  // namespace book
