// One run of the viewer's document code over a damaged book: the program image is fixed, the
// bytes behind it are the input. Opening, looking up every name the index holds and loading
// each chapter must end normally (a fatal screen included) whatever the bytes.
//
// A runner keeps one machine for all its runs: each run builds the viewer's modules on it and
// serves the book from memory through the emulated DOS, and at its end the modules go and the
// machine is reset, so a run costs what the document code costs and frees what it allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tests/support/document_stack.h"
#include "viewer/app/viewer_modules.h"

namespace fuzz {

// The program image in front of the document: the viewer's DOS form (an MZ header, whose
// page counts give the document's start) or its native form (an ELF executable, whose
// section table and sections give it).
enum class BookImage { kMz, kElf };

// The program file a run reads: the image of `kind`, then `document`.
std::vector<std::uint8_t> WrapDocument(BookImage kind, const std::uint8_t* document,
                                       std::size_t size);
// The same behind an image already made.
std::vector<std::uint8_t> WrapDocument(const std::vector<std::uint8_t>& image,
                                       const std::uint8_t* document, std::size_t size);

// Whether a run ends by looking up a name that is not there with its message box (kShow) or
// without (kLookUpOnly). The box draws the same screen whatever the book, and its copies of
// the screen to and from text memory wait for a retrace at every cell, which costs many times
// the rest of a run: the fuzzers leave it out, the corpus replay in the tests shows it. (Each
// cell is two new polling loops, to the end of one blank and the start of the next: the
// machine skips a loop's reads only once two of them agree, so a cell still takes about six
// reads and ten platform calls, some 40,000 calls for the box.)
enum class AbsentNameBox { kShow, kLookUpOnly };

class DocumentRunner {
 public:
  DocumentRunner(BookImage kind, AbsentNameBox box);
  DocumentRunner(const DocumentRunner&) = delete;
  DocumentRunner& operator=(const DocumentRunner&) = delete;

  // One run over `size` bytes of document; the runner is as new again when it returns.
  void Run(const std::uint8_t* data, std::size_t size);

 private:
  // Opens the book, looks up `names` and loads what they find, then the absent name.
  void RunViewer(std::span<const std::string_view> names);

  std::vector<std::uint8_t> image_;
  AbsentNameBox box_;
  // The frontend that every run starts with: its keys, its stall limit.
  platform::HeadlessFrontend keyedFrontend_;
  marqelot_test::DocumentStackBase stack_;
  std::optional<viewer::ViewerModules> modules_;
};

}  // namespace fuzz
