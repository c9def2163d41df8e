// libFuzzer entry: damaged books behind the viewer's DOS image (an MZ header) through
// OpenDocument, FindChapter and ReadChapterText.
#include <cstddef>
#include <cstdint>

#include "fuzz/document_fuzz_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The one machine of the fuzzing process, reset before every input.
  static fuzz::DocumentRunner runner(fuzz::BookImage::kMz, fuzz::AbsentNameBox::kLookUpOnly);
  runner.Run(data, size);
  return 0;
}
