// What the "Recherche" list shows of each chapter a book-wide find found: its name, how many
// matches it holds and its first matching line. The list asks for a row only as its window
// shows it; the find, which knows the text and reads the bodies, answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer/state/page_view.h"

namespace viewer {

struct FoundRow {
  ChapterName name;
  std::uint32_t matches = 0;
  // The first matching line as its cells show it, cut to the width asked for (no markup
  // byte and no control character: those show as blanks).
  std::string line;
};

class FoundRows {
 public:
  FoundRows() = default;
  FoundRows(const FoundRows&) = delete;
  FoundRows& operator=(const FoundRows&) = delete;

  // How many chapters were found (at least one while the list is open).
  virtual std::uint32_t Count() const = 0;
  // The row of the 1-based entry, its line cut to `lineWidth` characters.
  virtual FoundRow Row(std::uint32_t entry, std::size_t lineWidth) = 0;

 protected:
  ~FoundRows() = default;
};

}  // namespace viewer
