// Dialogs: what the modules that talk with the reader take in one piece: the key waits, the
// two-letter question and the tick delays (Fonction), the message box, the progress window
// and the cursor stack (MemvMore), and the input box with the line editor it drives.
#pragma once

#include "viewer/dialog/memv_more.h"
#include "viewer/edit/input_box.h"
#include "viewer/edit/saisie.h"
#include "viewer/input/fonction.h"
#include "viewer/screen/screen.h"

namespace viewer {

class Dialogs {
 public:
  // Fonction is the input layer's and is only bound; the others are built here.
  Dialogs(Screen& screen, Fonction& fonction)
      : fonction(fonction),
        memvMore(screen, fonction),
        saisie(screen.qvideo, screen.grafik),
        inputBox(screen, saisie) {}
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  Fonction& fonction;
  MemvMore memvMore;
  Saisie saisie;
  MemvInputBox inputBox;
};

}  // namespace viewer
