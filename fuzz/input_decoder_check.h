// The terminal input decoder's contract on any input, laid out as the fuzz target reads it:
// the first byte picks the terminal kind (its two low bits), whether wheel turns become arrow
// keys (bit 2), as the terminal frontend asks, and what the locale types (bits 3 and up,
// modulo 3: UTF-8, an 8-bit set, ASCII); then come chunks, each led by a control byte whose
// six low bits say how many bytes follow (fewer when the input ends first) and whose top bit
// lets the escape timeout pass after them. Whatever comes in, the decoder must keep mouse
// cells on the PC's screen and must decide everything pending once the timeout has passed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// True when the decoder keeps its contract on these bytes.
bool InputDecoderKeepsItsContract(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
