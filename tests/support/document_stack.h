// The viewer's document modules on a headless machine, built in import order, with no page
// window behind them: chapter loading draws nothing. The benchmarks and the fuzz target use
// it to measure and shake the document code on its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/headless/headless.h"
#include "platform/core/machine.h"
#include "viewer/document/lectmr3.h"
#include "viewer/document/memv_document.h"
#include "viewer/document/page_display.h"
#include "viewer/input/error.h"
#include "viewer/input/fonction.h"
#include "viewer/input/ticker.h"
#include "viewer/dialog/memv_more.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"
#include "viewer/document/anallexi.h"

namespace marqelot_test {

class NoPageDisplay : public viewer::PageDisplay {
 public:
  void ClearVirtualScreen(std::uint8_t) override {}
  void DrawPageFrame() override {}
  void RedrawPage() override {}
  void DrawButtonBar() override {}
  void ShowLineNumber(std::uint32_t) override {}
};

struct DocumentStack {
  explicit DocumentStack(std::size_t heap_limit)
      : machine(Settings(heap_limit)),
        souris(machine),
        qvideo(machine, souris),
        grafik(machine, qvideo, souris),
        ticker(machine),
        fonction(machine, qvideo, grafik, souris, ticker),
        error(machine),
        memvMore(vars, qvideo, grafik, souris, fonction),
        lectmr3(machine, vars, anallexi, memvMore, display),
        document(machine, vars, qvideo, grafik, souris, fonction, error, memvMore, lectmr3,
                 display) {
    machine.SetFrontend(&frontend);
  }
  ~DocumentStack() {
    lectmr3.FreeText();
    machine.SetFrontend(nullptr);
  }
  DocumentStack(const DocumentStack&) = delete;
  DocumentStack& operator=(const DocumentStack&) = delete;

  static platform::MachineSettings Settings(std::size_t heap_limit) {
    platform::MachineSettings settings;
    settings.heap_limit = heap_limit;
    return settings;
  }

  platform::HeadlessFrontend frontend;
  platform::Machine machine;
  viewer::SOURIS souris;
  viewer::Qvideo qvideo;
  viewer::Grafik grafik;
  viewer::Ticker ticker;
  viewer::Fonction fonction;
  viewer::Error error;
  viewer::MemvVars vars;
  viewer::MemvMore memvMore;
  viewer::ANALLEXI anallexi;
  NoPageDisplay display;
  viewer::LECTMR3 lectmr3;
  viewer::MemvDocument document;
};

}  // namespace marqelot_test
