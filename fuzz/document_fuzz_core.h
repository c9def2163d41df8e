// One run of the viewer's document code over a damaged book: the program image is fixed, the
// bytes behind it are the input. Opening, looking up every name the index holds and loading
// each chapter must end normally (a fatal screen included) whatever the bytes.
//
// A runner keeps one machine and one set of viewer modules for all its runs: before each run
// the machine is reset and the modules are built anew on it, and the book is served from
// memory through the emulated DOS, so a run costs what the document code costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Whether a run ends by looking up a name that is not there with its message box (kShow) or
// without (kLookUpOnly). The box draws the same screen whatever the book, and its copies of
// the screen to and from text memory wait for a retrace at every cell, which costs many times
// the rest of a run: the fuzzers leave it out, the corpus replay in the tests shows it.
enum class AbsentNameBox { kShow, kLookUpOnly };

class DocumentRunner {
 public:
  DocumentRunner(BookImage kind, AbsentNameBox box);
  DocumentRunner(const DocumentRunner&) = delete;
  DocumentRunner& operator=(const DocumentRunner&) = delete;

  void Run(const std::uint8_t* data, std::size_t size);

 private:
  BookImage kind_;
  AbsentNameBox box_;
  marqelot_test::DocumentStackBase stack_;
  std::optional<viewer::ViewerModules> modules_;
};

}  // namespace fuzz
