#include <gtest/gtest.h>

#include "platform/core/memory.h"

namespace platform {
namespace {

// A fill writes its word pattern over exactly its bytes, whatever their count: one word, a
// power of two, and counts that end a doubling copy part-way.
TEST(MemoryFillWords, CoversExactlyItsBytesWithTheWordLowByteFirst) {
  for (const std::uint32_t bytes : {2u, 6u, 64u, 4000u, 32768u}) {
    Memory memory;
    const std::uint32_t base = 0xB8000;
    memory.Write8(base - 1, 0xEE);
    memory.Write8(base + bytes, 0xEE);
    memory.FillWords(base, bytes, 0x0720);
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < bytes; i += 2)
      if (memory.Read16(base + i) != 0x0720) ++wrong;
    EXPECT_EQ(wrong, 0u) << bytes << " bytes";
    EXPECT_EQ(memory.Read8(base - 1), 0xEE) << bytes << " bytes";
    EXPECT_EQ(memory.Read8(base + bytes), 0xEE) << bytes << " bytes";
  }
}

}  // namespace
}  // namespace platform
