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

// A clear leaves every byte 00h again, wherever the writes went: the last byte of a page and
// the first of the next, a word across two pages, an address past the megabyte (which wraps),
// a fill over several pages, and a second round of writes after a first clear.
TEST(MemoryClear, ZeroesEveryByteWrittenSinceTheLastClear) {
  Memory memory;
  const auto expectAllZero = [&memory](const char* round) {
    std::uint32_t nonzero = 0;
    for (std::uint32_t a = 0; a < Memory::kSize; ++a)
      if (memory.Read8(a) != 0) ++nonzero;
    EXPECT_EQ(nonzero, 0u) << round;
  };
  for (const char* round : {"first", "second"}) {
    memory.Write8(0x0FFF, 0x11);
    memory.Write8(0x1000, 0x22);
    memory.Write16(0x2FFF, 0x3344);
    memory.Write32(0xFFFFE, 0x55667788);  // the last two bytes wrap to 0000h and 0001h
    memory.Write8(Memory::kSize + 0x5000, 0x99);
    memory.FillWords(0xB7FFE, 0x3004, 0x0720);
    memory.Clear();
    expectAllZero(round);
  }
}

}  // namespace
}  // namespace platform
