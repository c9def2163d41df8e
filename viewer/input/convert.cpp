/*
 * A zeroed two-byte buffer is filled through DOS, so bytes 34h 12h in the file become 1234h.
 */
#include "viewer/input/convert.h"

#include <array>

#include "platform/dos/dos.h"

namespace viewer {

void Convert::ReadFileWord(std::uint16_t file, std::uint16_t& value) {
  std::array<std::uint8_t, 2> bytes{0, 0};
  machine_.dos().Read(file, bytes);
  value = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
}

}  // namespace viewer
