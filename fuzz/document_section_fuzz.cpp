// libFuzzer entry: any program file, as a received book and as the viewer given to the
// writer. A book the writer makes that the reader cannot find or read whole aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/document_section_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::DocumentSectionKeepsItsContract(data, size)) std::abort();
  return 0;
}
