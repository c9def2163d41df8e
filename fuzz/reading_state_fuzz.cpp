// libFuzzer entry: the reader's state file as any bytes. A broken round trip aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/reading_state_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::ReadingStateRoundTrips(data, size)) std::abort();
  return 0;
}
