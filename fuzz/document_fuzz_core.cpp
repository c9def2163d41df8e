#include "fuzz/document_fuzz_core.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/bios/scan_codes.h"
#include "tests/support/document_stack.h"
#include "viewer/document/container/container.h"
#include "viewer/document/fndisque.h"
#include "viewer/input/convert.h"

namespace fuzz {
namespace {

namespace container = viewer::container;

constexpr std::size_t kImageSize = 600;

// Small enough a heap that long bodies run out of it.
constexpr std::size_t kHeapLimit = 64 * 1024;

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
  marqelot_test::DocumentStack v(kHeapLimit);
  v.frontend.SetStallLimit(platform::Seconds(1));
  // Keys for whatever waits: the fatal screen, a full heap's message, the unknown-name box.
  for (int i = 1; i <= 40; ++i)
    v.frontend.KeyAt(platform::Milliseconds(100 * i), platform::keys::kEnter);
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
