// libFuzzer entry: damaged books behind the native viewer's image (an ELF executable) through
// OpenDocument, FindChapter and ReadChapterText.
#include <cstddef>
#include <cstdint>

#include "fuzz/document_fuzz_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The one machine of the fuzzing process, reset before every input.
  static fuzz::DocumentRunner runner(fuzz::BookImage::kElf, fuzz::AbsentNameBox::kLookUpOnly);
  runner.Run(data, size);
  return 0;
}
