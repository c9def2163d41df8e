// The pick lists and the information box opened from the page: the keyword index, the
// history list and the chapter information.
#include "viewer/app/memv.h"

namespace viewer {

// A chosen name opens its chapter. The list answers TRUE for any choice, and the look-up
// may still fail (the current chapter's alias can send the name elsewhere, or a damaged
// index may not find its own entry): then nothing is opened and the page stays.
void MEMV::OpenKeywordList() {
  if (KeywordChoice choice = lists_.KeywordList(); choice.found) {
    pending_ = std::move(*choice.found);
    pageResult_ = page_action::kOpen;
  }
  page_.RedrawPage();
}

// A chosen entry has cut the history back to it; going back returns there.
void MEMV::OpenHistoryList() {
  if (lists_.HistoryList(history_)) pageResult_ = page_action::kBack;
  page_.RedrawPage();
}

// "O" at the box's question shows the chapter's note chapter, looked up silently.
void MEMV::OpenChapterInfo() {
  if (lists_.ChapterInfo()) {
    const FixedString<21> note = page_.Current().chapter.note;
    GoToChapterName(note.View(), false);
  }
}

}  // namespace viewer
