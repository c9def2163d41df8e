// The node of one stored line, as a chapter's chain links them.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/container.h"

namespace viewer {

// One stored line of the chapter on screen. The viewer carves its nodes from blocks of its
// own (LineStore) and charges each node's DOS size to the heap, so that the heap limit of the
// machine bounds what a chapter may hold as if every node were a block of DOS memory; the
// host keeps only the line's bytes behind the node.
struct LineNode {
  LineNode* previous = nullptr;
  LineNode* next = nullptr;
  std::uint16_t size = 0;    // bytes of DOS memory the node takes, as charged
  std::uint16_t length = 0;  // bytes kept behind the node, the terminator included
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
  const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
  std::string_view Text() const {
    const auto* p = reinterpret_cast<const char*>(Bytes());
    std::size_t n = 0;
    while (n < length && p[n] != '\0') ++n;
    return {p, n};
  }
};

// The heap block of a line of L bytes (terminator included), as the writer reckons it too.
using container::LineNodeSize;

}  // namespace viewer
