/*
 * Binds the shared state and the screen, mouse and key modules for dialogs.
 */
#include "viewer/dialog/memv_more.h"

namespace viewer {

MemvMore::MemvMore(MemvVars& vars, Qvideo& qvideo, Grafik& grafik, SOURIS& souris,
                   Fonction& fonction)
    : vars_(vars), qvideo_(qvideo), grafik_(grafik), souris_(souris), fonction_(fonction) {}

}  // namespace viewer
