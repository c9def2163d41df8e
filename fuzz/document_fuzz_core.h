// One run of the viewer's document code over a damaged book: the program image is fixed, the
// bytes behind it are the input. Opening, looking up every name the index holds and loading
// each chapter must end normally (a fatal screen included) whatever the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void RunDocument(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
