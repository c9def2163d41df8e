// libFuzzer entry: terminal input bytes cut anywhere, with timeouts in between (the layout is
// in input_decoder_check.h). A broken contract aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/input_decoder_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::InputDecoderKeepsItsContract(data, size)) std::abort();
  return 0;
}
