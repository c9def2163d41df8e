// Every module of one viewer run, built in the one place that wires them: the program, the
// headless tests, the benchmarks and the fuzz targets all use this type.
//
// Construction contract: a module's constructor only binds the references it is given and
// calls nothing on them (Ticker alone hooks int 08h, through the machine). Every binding
// below is to a member of the exact declared type, so it is valid whether that member is
// built yet or not. The one exception to the order's freedom: Dialogs builds its line editor
// on the parts of the Screen, which therefore comes first. The one conversion, the page
// window as the document layer's PageDisplay, is made in the constructor's body, once every
// member exists. The spare blocks that the chapters' stores give back come before the page
// window, which holds the chapters (the one on screen, the page below a note).
#pragma once

#include "platform/core/pc.h"
#include "viewer/app/memv.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/anallexi.h"
#include "viewer/document/fndisque.h"
#include "viewer/document/lectmr3.h"
#include "viewer/document/memv_document.h"
#include "viewer/document/page_display.h"
#include "viewer/document/virtual.h"
#include "viewer/find/memv_find.h"
#include "viewer/input/convert.h"
#include "viewer/input/error.h"
#include "viewer/input/fonction.h"
#include "viewer/input/ticker.h"
#include "viewer/lists/memv_lists.h"
#include "viewer/page/memv_page.h"
#include "viewer/print/memv_print.h"
#include "viewer/screen/screen.h"
#include "viewer/script/language.h"

namespace viewer {

struct ViewerModules {
  // `display` stands in for the page window where chapter loading and display draw (a test's
  // recorder, or a display that draws nothing); null means the page window itself.
  explicit ViewerModules(platform::Pc& machine, PageDisplay* display = nullptr);
  ViewerModules(const ViewerModules&) = delete;
  ViewerModules& operator=(const ViewerModules&) = delete;

  platform::Pc& machine;
  // The host blocks of released chapters, kept for the next ones: it outlives every chapter,
  // so it comes before the records that hold them.
  SpareLineBlocks lineBlocks;
  // The text screen and the mouse.
  Screen screen;
  // Input.
  Ticker ticker;
  Fonction fonction;
  Error error;
  Convert convert;
  // Messages, questions, the input box and its line editor, the progress window.
  Dialogs dialogs;
  // Document.
  ANALLEXI anallexi;
  Virtual virtualScreen;
  LECTMR3 lectmr3;
  FNDISQUE fndisque;
  MemvDocument document;
  // Page.
  MemvPage page;
  // Pick lists and the information box.
  MemvLists lists;
  // Finding text in the chapter and in the book.
  MemvFind finder;
  // Printing.
  MemvPrint print;
  // Page scripts.
  Language language;
  // The spine.
  MEMV memv;
};

}  // namespace viewer
