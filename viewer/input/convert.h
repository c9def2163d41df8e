// Convert: reads the document's 16-bit little-endian numbers from an open file.
#pragma once

#include <cstdint>

#include "platform/core/pc.h"

namespace viewer {

class Convert {
 public:
  explicit Convert(platform::Pc& machine) : machine_(machine) {}
  Convert(const Convert&) = delete;
  Convert& operator=(const Convert&) = delete;

  // Reads two bytes at the file's position and gives second * 256 + first. Bytes that a short
  // read at the end of the file does not give count as 0; no error is reported.
  std::uint16_t ReadFileWord(std::uint16_t file);

 private:
  platform::Pc& machine_;
};

}  // namespace viewer
