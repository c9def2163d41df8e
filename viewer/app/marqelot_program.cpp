#include "viewer/app/marqelot_program.h"

#include <memory>
#include <utility>

#include "viewer/document/fndisque.h"
#include "viewer/document/lectmr3.h"
#include "viewer/app/memv.h"
#include "viewer/document/memv_document.h"
#include "viewer/state/memv_vars.h"
#include "viewer/document/virtual.h"
#include "viewer/input/convert.h"
#include "viewer/input/error.h"
#include "viewer/input/fonction.h"
#include "viewer/input/ticker.h"
#include "viewer/dialog/memv_more.h"
#include "viewer/page/memv_page.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"
#include "viewer/document/anallexi.h"

namespace viewer {
namespace {

// One run's modules. Construction order is import order: each module gets the ones it
// imports, already built.
struct MarqelotModules {
  explicit MarqelotModules(platform::Pc& machine)
      : souris(machine),
        qvideo(machine, souris),
        grafik(machine, qvideo, souris),
        ticker(machine),
        fonction(machine, qvideo, grafik, souris, ticker),
        error(machine),
        convert(machine),
        memvMore(vars, qvideo, grafik, souris, fonction),
        virtualScreen(machine, vars, souris),
        page(machine, vars, qvideo, grafik, souris, fonction, memvMore, virtualScreen),
        lectmr3(machine, vars, anallexi, memvMore, page),
        fndisque(machine),
        document(machine, vars, qvideo, grafik, souris, fonction, error, memvMore, lectmr3, page),
        memv(machine, vars, qvideo, grafik, souris, fonction, error, memvMore, virtualScreen, page,
             lectmr3, fndisque, document) {}

  // However the run ends (the reader quits, a fatal screen, or the machine is switched
  // off under a waiting program), the stored lines go back to the heap: the chapter on
  // screen and, while a note is open, the page below it.
  ~MarqelotModules() {
    if (vars.CurrentChapter.type == 'N') {
      std::swap(vars.TextView, vars.SavedTextView);
      lectmr3.FreeText();
      lectmr3.ResetText();
      std::swap(vars.TextView, vars.SavedTextView);
    }
    lectmr3.FreeText();
    lectmr3.ResetText();
  }

  SOURIS souris;
  Qvideo qvideo;
  Grafik grafik;
  Ticker ticker;
  Fonction fonction;
  Error error;
  Convert convert;
  MemvVars vars;
  MemvMore memvMore;
  Virtual virtualScreen;
  MemvPage page;
  ANALLEXI anallexi;
  LECTMR3 lectmr3;
  FNDISQUE fndisque;
  MemvDocument document;
  MEMV memv;
};

}  // namespace

void MarqelotEntry(platform::Pc& machine) {
  // The shared state alone is larger than a thread's stack likes (the work buffer and the
  // virtual screen), so the run's modules live on the heap.
  auto modules = std::make_unique<MarqelotModules>(machine);
  modules->memv.RunProgram();
}

}  // namespace viewer
