// A decoded book as the export reads it: the chapters in index order with the header tags the
// viewer applies to each, and the look-up by name the viewer makes from a chapter (its aliases
// first, then the index).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/book/book.h"

namespace book {

struct ExportChapter {
  viewer::container::ChapterEntry entry;
  std::string name;                 // code page 437, trailing blanks removed
  std::vector<std::string> text;    // the text lines as stored (tag lines left out)
  std::string title, author, date;  // as the viewer keeps them (60, 40, 10 characters)
  std::string note;                 // the information box's note (20 characters)
  viewer::container::Name previous{}, next{};
  bool buttons = false;  // the button bar on row 25
  struct Alias {
    viewer::container::Name name{}, target{};
  };
  std::array<Alias, 10> aliases{};  // slot 10 is AL0
  std::array<bool, 10> aliasSet{};  // which slots a tag filled
  // Its page's name without extension: "c-NAME" with NAME made safe, and "-2", "-3"... after
  // it for a later chapter whose name differs from an earlier one only in case.
  std::string page;
};

class ExportBook {
 public:
  explicit ExportBook(const Decoded& decoded);

  const std::vector<ExportChapter>& Chapters() const { return chapters_; }
  // The chapter of this index name (its first 20 bytes, blank-padded), or null.
  const ExportChapter* Find(const std::string& name) const;
  // The chapter that `name` opens from `from`: through `from`'s aliases, then the index.
  const ExportChapter* Resolve(const ExportChapter& from, const std::string& name) const;
  // The chapter "Fond" + three digits of a background number, or null.
  const ExportChapter* Background(const ExportChapter& chapter) const;

 private:
  std::vector<ExportChapter> chapters_;
  std::map<viewer::container::Name, std::size_t> byName_;
};

// A chapter name as a file name: ASCII letters, digits, '-' and '.' kept, every other byte as
// "_XX" (its hex value), so that every name gives a distinct, portable name.
std::string SafeFileName(const std::string& name);

}  // namespace book
