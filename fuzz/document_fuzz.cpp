// libFuzzer entry: damaged books through OpenDocument, FindChapter and ReadChapterText.
#include <cstddef>
#include <cstdint>

#include "fuzz/document_fuzz_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunDocument(data, size);
  return 0;
}
