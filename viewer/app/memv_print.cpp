// Printing the chapter on screen: the destination question, the print job with its progress
// window, and what a scripted page's print leaves behind.
#include "viewer/app/memv.h"

namespace viewer {

// Not built yet: printing the chapter on screen (with its destination dialog and progress
// window) comes with the printing work.
void MEMV::PrintChapterOnScreen() {}

}  // namespace viewer
