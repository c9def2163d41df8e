// The document section's contract between the writer and the reader, on any program file:
// the reader looks at it without harm; and when the writer takes the file as a viewer, the
// book it makes is found by the reader in the section and reads back whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// True when the reader and the writer keep that contract on these bytes.
bool DocumentSectionKeepsItsContract(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
