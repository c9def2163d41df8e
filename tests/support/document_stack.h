// The viewer's modules on a headless machine, wired by ViewerModules, with no page window
// behind the document layer: chapter loading draws nothing. The benchmarks and the fuzz
// target use it to measure and shake the document code on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/core/machine.h"
#include "platform/headless/headless.h"
#include "viewer/app/viewer_modules.h"
#include "viewer/document/page_display.h"

namespace marqelot_test {

class NoPageDisplay : public viewer::PageDisplay {
 public:
  void ClearVirtualScreen(std::uint8_t) override {}
  void DrawPageFrame(const viewer::PageView&) override {}
  void RedrawPage(viewer::PageView&) override {}
  void DrawButtonBar(const viewer::PageView&) override {}
  void ShowLineNumber(const viewer::ChapterDescriptor&, std::uint32_t) override {}
  bool DisplayAllowed() const override { return true; }
};

// The machine and the silent display, built before the modules that bind them.
struct DocumentStackBase {
  explicit DocumentStackBase(std::size_t heapLimit,
                             platform::MachineSettings settings = platform::MachineSettings())
      : machine(Settings(heapLimit, std::move(settings))) {
    machine.SetFrontend(&frontend);
  }
  ~DocumentStackBase() { machine.SetFrontend(nullptr); }
  DocumentStackBase(const DocumentStackBase&) = delete;
  DocumentStackBase& operator=(const DocumentStackBase&) = delete;

  static platform::MachineSettings Settings(std::size_t heapLimit,
                                            platform::MachineSettings settings) {
    settings.heapLimit = heapLimit;
    return settings;
  }

  platform::HeadlessFrontend frontend;
  platform::Machine machine;
  NoPageDisplay display;
};

struct DocumentStack : DocumentStackBase, viewer::ViewerModules {
  // `settings` other than the heap's limit: the ports' connections, for instance.
  explicit DocumentStack(std::size_t heapLimit,
                         platform::MachineSettings settings = platform::MachineSettings())
      : DocumentStackBase(heapLimit, std::move(settings)),
        ViewerModules(DocumentStackBase::machine, &display) {}
  using DocumentStackBase::machine;
};

}  // namespace marqelot_test
