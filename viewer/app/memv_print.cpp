// Printing the chapter on screen, from the page's print key and from a chapter that a page
// script loaded for printing: the destination question and the job are the printing module's.
#include "viewer/app/memv.h"

namespace viewer {

void MEMV::PrintChapterOnScreen() {
  print_.PrintChapter();
}

}  // namespace viewer
