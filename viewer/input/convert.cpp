#include "viewer/input/convert.h"

#include <array>

#include "platform/dos/dos.h"

namespace viewer {

std::uint16_t Convert::ReadFileWord(std::uint16_t file) {
  std::array<std::uint8_t, 2> bytes{0, 0};
  machine_.Dos().Read(file, bytes);
  return static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
}

}  // namespace viewer
