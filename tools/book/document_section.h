// The document section of a native viewer (container.h): how the writer puts a book's
// document in it. The image keeps every byte its segments and sections need; the document,
// the section names and the section header table follow, the table with the document
// section's entry (the one the image already had, or one more at its end, so that no
// section's index changes).
#pragma once

#include <string>

#include "tools/book/book.h"

namespace book {

// Whether `image` is a 64-bit little-endian ELF file: the images that get the section.
bool TakesDocumentSection(const Bytes& image);

// Puts `book`'s document in the document section of `image`. Empty, or why the image's
// headers do not allow it (then `image` is unchanged).
std::string PutDocumentSection(const Book& book, Bytes& image);

}  // namespace book
