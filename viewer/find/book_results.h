// The rows of the "Recherche" list: for each chapter a book-wide find found, how many matches
// it holds and its first matching line. The find itself stops at a chapter's first matching
// line; the rest of the body is looked through only when the list shows the chapter's row,
// so that a find over a large book costs what it did, and the list what its window shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/pc.h"
#include "viewer/find/text_search.h"
#include "viewer/lists/found_rows.h"
#include "viewer/state/page_view.h"

namespace viewer {

// A chapter that shows the text: its name and where its body stands in the open document.
struct FoundChapter {
  ChapterName name;
  std::uint32_t bodyPosition = 0;  // from the file's start
  SearchStyle style;
};

// The first matching line of `tally` as the list shows it, in at most `width` characters:
// control characters as blanks, the blanks at its start and end dropped; when its first
// match would not fit, the line is shown from a few characters before the match, or from
// where the rest of the line fills the row.
std::string LineExcerpt(const BodyTally& tally, std::size_t textLength, std::size_t width);

class BookResults final : public FoundRows {
 public:
  // `found` in index order; `file` the open document's DOS handle. `found` and `query` are
  // kept by reference: they outlive the rows.
  BookResults(platform::Dos& dos, std::uint16_t file, const std::vector<FoundChapter>& found,
              const BodyQuery& query);

  std::uint32_t Count() const override { return static_cast<std::uint32_t>(found_.size()); }
  FoundRow Row(std::uint32_t entry, std::size_t lineWidth) override;
  // The 1-based entry's matches, its body read and looked through the first time.
  const BodyTally& Tally(std::uint32_t entry);

 private:
  BodyTally ReadTally(const FoundChapter& chapter);

  platform::Dos& dos_;
  const std::uint16_t file_;
  const std::vector<FoundChapter>& found_;
  const BodyQuery& query_;
  std::vector<std::optional<BodyTally>> tallies_;
  std::vector<std::uint8_t> block_;
};

}  // namespace viewer
