// marqelot-book export: a book as a web site (one page per chapter, drawn on the PC's 80 x 25
// grid in its colours and glyphs), as an EPUB 3 of the same pages, and as plain UTF-8 text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/book/export_book.h"

namespace book {

struct ExportFile {
  std::string path;  // relative, with '/' between folders
  std::string bytes;
};

struct SiteOptions {
  std::string lang;    // the pages' language; empty: told from the texts
  bool xhtml = false;  // XHTML for an EPUB: no script, self-closed empty elements
};

// Takes each file as it is made; false stops the export (the sink keeps why).
using FileSink = std::function<bool(ExportFile&&)>;

struct Site {
  std::vector<std::string> paths;  // of the files made, in their order
  bool complete = false;           // every file was taken
  std::vector<std::string> warnings;
  std::string lang, title, author;  // as the pages carry them
  // Pages of the contents chapter's links, in their order, then of every chapter.
  std::vector<std::pair<std::string, std::string>> contents;  // page, label
};

// Every page of the site: index.html (the contents chapter), keywords.html (the keyword index
// in the viewer's order), chapters.html (every chapter), a page per chapter, style.css and,
// for the web, keys.js; each handed to `sink` as soon as it is made, so that the site is
// never held whole.
Site ExportSite(const ExportBook& book, const SiteOptions& options, const FileSink& sink);

// Every chapter in index order, headed by its name, its lines as they read, links as
// "text [→ Target]".
std::string ExportText(const ExportBook& book);

// The language of the book's texts: "fr" or "en" by their commonest words; "fr" when neither
// is told apart, the viewer's own language.
std::string GuessLanguage(const ExportBook& book);

}  // namespace book
