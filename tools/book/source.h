// The book source: UTF-8 text that an author writes by hand (see docs/book-source.md).
// Parsing turns it into a Book and file:line:column diagnostics; formatting turns a Book back
// into source that parses to the same bytes.
#pragma once

#include <string>
#include <vector>

#include "tools/book/book.h"

namespace book {

struct SourceFile {
  std::string name;
  std::string text;
};

struct Diagnostic {
  std::string file;
  int line = 0;
  int column = 0;
  std::string message;
  bool error = true;
  std::string ToString() const;
};

struct ParseResult {
  Book book;
  std::vector<Diagnostic> diagnostics;
  bool Ok() const;
};

// The files in order, as one source: `@book` fields set the defaults of the chapters that
// follow them.
ParseResult ParseSource(const std::vector<SourceFile>& files);
// The same, taking the files: each one's text is released as soon as it is read, so that the
// checks of the whole book run without the source beside it.
ParseResult ParseSource(std::vector<SourceFile>&& files);

// Source text for `book`; the defaults are taken from its first chapter.
std::string FormatSource(const Book& book);

}  // namespace book
