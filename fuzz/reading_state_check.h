// The reading-state decoder's contract on any bytes: no state, or a state that encodes to a
// record which decodes to the same state and encodes the same way again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// True when the decoder keeps its contract on these bytes.
bool ReadingStateRoundTrips(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
