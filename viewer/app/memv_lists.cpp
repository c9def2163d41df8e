// The pick lists and the information box opened from the page: the keyword index, the
// history list and the chapter information.
#include "viewer/app/memv.h"

namespace viewer {

// Not built yet: the keyword index (Ctrl+PgDn) comes with the pick lists; a chosen chapter
// will set the result to 1 and the page is then redrawn.
void MEMV::OpenKeywordList() {}

// Not built yet: the history list (Ctrl+PgUp) comes with the pick lists; a choice will set
// the result to 10 and the page is then redrawn.
void MEMV::OpenHistoryList() {}

// Not built yet: the information box (Alt+I) comes with its own work; its TRUE answer will
// open the chapter's note chapter by GoToChapterName(note, FALSE).
void MEMV::OpenChapterInfo() {}

}  // namespace viewer
