#include "viewer/dialog/memv_more.h"

namespace viewer {

MemvMore::MemvMore(Screen& screen, Fonction& fonction) : screen_(screen), fonction_(fonction) {}

}  // namespace viewer
