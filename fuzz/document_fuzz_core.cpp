#include "fuzz/document_fuzz_core.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/machine.h"
#include "viewer/document/container.h"
#include "viewer/document/fndisque.h"
#include "viewer/document/lectmr3.h"
#include "viewer/document/memv_document.h"
#include "viewer/input/convert.h"
#include "viewer/input/error.h"
#include "viewer/input/fonction.h"
#include "viewer/input/ticker.h"
#include "viewer/page/memv_more.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"
#include "viewer/script/anallexi.h"

namespace fuzz {
namespace {

namespace container = viewer::container;

constexpr std::size_t kImageSize = 600;

class NoDisplay : public viewer::PageDisplay {
 public:
  void ClearVirtualScreen(std::uint8_t) override {}
  void DrawPageFrame() override {}
  void RedrawPage() override {}
  void DrawButtonBar() override {}
  void ShowLineNumber(std::uint32_t) override {}
};

struct Viewer {
  Viewer()
      : machine(Settings()),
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
    frontend.SetStallLimit(platform::Seconds(1));
  }
  ~Viewer() {
    lectmr3.FreeText();
    machine.SetFrontend(nullptr);
  }
  static platform::MachineSettings Settings() {
    platform::MachineSettings s;
    s.heap_limit = 64 * 1024;  // small enough that long bodies run out of it
    return s;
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
  NoDisplay display;
  viewer::LECTMR3 lectmr3;
  viewer::MemvDocument document;
};

std::string BookPath() {
  return (std::filesystem::temp_directory_path() /
          ("marqelot-fuzz-" + std::to_string(::getpid()) + ".exe"))
      .string();
}

}  // namespace

void RunDocument(const std::uint8_t* data, std::size_t size) {
  // An MZ image of 600 bytes (pages 2, last page 88), then the input.
  std::vector<std::uint8_t> file(kImageSize, 0);
  file[0] = 'M';
  file[1] = 'Z';
  file[2] = kImageSize - 512;
  file[4] = 2;
  file.insert(file.end(), data, data + size);
  const std::string path = BookPath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  Viewer v;
  // Keys for whatever waits: the fatal screen, a full heap's message, the unknown-name box.
  for (int i = 1; i <= 40; ++i)
    v.frontend.KeyAt(platform::Milliseconds(100 * i), platform::KeyStroke{0x0D, 0x1C, 0});
  try {
    v.document.OpenDocument(path);
    // Every name the index holds (up to 64 of them), and names that are not there.
    std::vector<std::string> names = {"Sommaire", "Introduction", "", "\xff\xff"};
    const std::size_t index = kImageSize + container::kHeaderSize;
    for (std::size_t at = index; at + container::kNameSize <= file.size() && names.size() < 68;
         at += container::kEntrySize)
      names.emplace_back(reinterpret_cast<const char*>(file.data() + at), container::kNameSize);
    // The first chapter found is shown whole (background, frame, delays); the others are
    // only loaded, which is where the bytes are read. One absent name gets its message box.
    bool shown = false;
    for (const std::string& name : names) {
      std::uint32_t position = 0;
      if (!v.document.FindChapter(name, false, position)) continue;
      // A note keeps the page's chain for its caller, who saved it; this caller keeps none.
      v.lectmr3.FreeText();
      v.lectmr3.ResetText();
      if (!shown) {
        v.document.ShowChapter(position);
        shown = true;
      } else {
        v.document.LoadChapter(position);
      }
    }
    std::uint32_t position = 0;
    v.document.FindChapter(
        "\x01"
        "absent",
        true, position);
  } catch (const platform::ProgramExit&) {
    // A fatal screen ends the program: a normal end for a damaged book.
  } catch (const platform::HeadlessStall&) {
    // More boxes than keys: the run is over.
  }
  std::filesystem::remove(path);
}

}  // namespace fuzz
