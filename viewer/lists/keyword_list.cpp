// The keyword index: the names of the book's chapter index, in the order they stand there,
// read from the open document as they are shown, so that a book of any size opens at once.
#include "viewer/lists/memv_lists.h"

namespace viewer {
namespace {

constexpr std::string_view kKeywordTitle = " Mots-Cl\x82s r\x82pertori\x82s ";

}  // namespace

KeywordChoice MemvLists::KeywordList() {
  const std::uint32_t count = document_.Book().EntryCount();
  SaveScreen();
  KeywordChoice choice;
  choice.chosen = RunList(Kind::kKeywords, kKeywordTitle, count);
  if (choice.chosen) {
    SeekEntry(position_.current);
    ReadRecord(container::kNameSize);
    const ChapterName name = record_.View();
    choice.found = document_.FindChapter(name.View(), false, page_.Current().chapter);
  }
  RestoreScreen();
  return choice;
}

}  // namespace viewer
