// A chapter owns its lines: the chain and the heap they are charged to go with the one
// chapter that holds them, wherever it was moved.
#include "viewer/state/chapter.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "platform/dos/dos.h"

namespace viewer {
namespace {

// Stores `lines` in `chapter` as the loader does: each node charged its DOS size.
void StoreLines(Chapter& chapter, platform::Heap& heap, SpareLineBlocks& spares,
                std::initializer_list<std::string_view> lines) {
  for (const std::string_view text : lines) {
    const auto length = static_cast<std::uint16_t>(text.size() + 1);
    LineNode* node = chapter.Store(heap, spares).Add(LineNodeSize(length), length);
    ASSERT_NE(node, nullptr);
    std::copy(text.begin(), text.end(), node->Bytes());
    node->Bytes()[text.size()] = 0;
    chapter.Append(node, node);
  }
}

TEST(Chapter, MovedItKeepsItsLinesAndTheHeapTheyAreChargedTo) {
  platform::Heap heap(64 * 1024);
  SpareLineBlocks spares;
  Chapter page;
  StoreLines(page, heap, spares, {"one", "two"});
  const std::size_t charged = heap.Used();
  ASSERT_GT(charged, 0u);

  Chapter below = std::move(page);
  // What a move leaves behind: an empty chapter that frees nothing when it goes.
  EXPECT_TRUE(page.Empty());
  EXPECT_EQ(page.HostBytes(), 0u);
  ASSERT_FALSE(below.Empty());
  EXPECT_EQ(below.Head()->Text(), "one");
  EXPECT_EQ(below.Tail()->Text(), "two");
  EXPECT_EQ(below.Head()->next, below.Tail());
  EXPECT_EQ(below.Tail()->previous, below.Head());
  EXPECT_EQ(heap.Used(), charged) << "a move charges and frees nothing";

  // Moved back over a chapter that holds lines of its own: those go, the moved ones stay.
  StoreLines(page, heap, spares, {"note"});
  page = std::move(below);
  EXPECT_EQ(heap.Used(), charged);
  EXPECT_EQ(page.Head()->Text(), "one");
}

TEST(Chapter, ReleasedOrGoneItGivesTheHeapBack) {
  platform::Heap heap(64 * 1024);
  SpareLineBlocks spares;
  {
    Chapter chapter;
    StoreLines(chapter, heap, spares, {"a", "b", "c"});
    chapter.Release();
    EXPECT_TRUE(chapter.Empty());
    EXPECT_EQ(chapter.Head(), nullptr);
    EXPECT_EQ(chapter.Tail(), nullptr);
    EXPECT_EQ(heap.Used(), 0u);
    // Filled again after a release: a store of its own, a chain from the first line on.
    StoreLines(chapter, heap, spares, {"d"});
    EXPECT_EQ(chapter.Head(), chapter.Tail());
    EXPECT_EQ(chapter.Head()->previous, nullptr);
    EXPECT_GT(heap.Used(), 0u);
  }
  EXPECT_EQ(heap.Used(), 0u) << "the chapter's end frees what it held";
}

}  // namespace
}  // namespace viewer
