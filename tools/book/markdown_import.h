// marqelot-book import: a CommonMark file (with the tables, footnotes, strikethrough, task
// lists and bare links that GitHub's Markdown adds) turned into a book source. The parser is
// the cmark-gfm library's; this turns its tree into chapters:
// - each heading starts a chapter named after it (its first 20 characters, made unique), text
//   before the first heading goes to the chapter Introduction;
// - Sommaire is the document's own table of contents (a list of links to its headings) when it
//   has one, else a list of every heading;
// - links to a heading (#anchor) become links to its chapter, footnotes become notes;
// - emphasis, strong text, code and struck text take colours of the PC palette; lists, block
//   quotes, code blocks and tables stay text, laid out for the 78 columns of the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace book {

struct ImportWarning {
  int line = 0;  // in the Markdown file; 0 for the file as a whole
  std::string message;
};

struct ImportResult {
  std::string source;  // the book source, UTF-8
  std::vector<ImportWarning> warnings;
  std::size_t chapters = 0;
};

// `origin` names the Markdown file in the source's first comment.
ImportResult ImportMarkdown(std::string_view markdown, std::string_view origin);

}  // namespace book
