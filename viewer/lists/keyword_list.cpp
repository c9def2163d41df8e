// The keyword index: the names of the book's chapter index, in the order they stand there,
// read from the open document as they are shown, so that a book of any size opens at once.
#include "viewer/lists/memv_lists.h"

namespace viewer {
namespace {

constexpr std::string_view kKeywordTitle = " Mots-Cl\x82s r\x82pertori\x82s ";

}  // namespace

bool MemvLists::KeywordList(std::uint32_t& target) {
  const std::uint32_t count = document_.Book().EntryCount();
  SaveScreen();
  const bool chosen = RunList(Kind::kKeywords, kKeywordTitle, count);
  if (chosen) {
    SeekEntry(position_.current);
    ReadRecord(container::kNameSize);
    const ChapterName name = record_.View();
    vars_.LastLookupFound = document_.FindChapter(name.View(), false, target);
  } else {
    target = 0;
  }
  RestoreScreen();
  return chosen;
}

}  // namespace viewer
