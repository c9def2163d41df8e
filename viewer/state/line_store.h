// The memory of one TextChain: its nodes carved one after the other from a few large blocks
// of host memory, each node followed by its line's bytes, and each node's DOS size charged to
// the emulated heap. A chapter of many lines then costs the host a handful of allocations and
// little more than its text; the heap accounting is the one a block per node would give.
// The whole chain goes at once, as FreeText releases it; its blocks go back to the spares it
// was given, for the next chain to take: a reader that loads chapter after chapter then asks
// the host for new blocks only when a chain grows past what the earlier ones held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/dos/dos.h"
#include "viewer/state/line_node.h"

namespace viewer {

// Blocks that a released chain gave back, kept for the next chains. A spare block's bytes are
// marked unaddressable in a sanitized build until a store takes it again, so that a node read
// through a pointer kept from a released chain is still caught as a use after free.
class SpareLineBlocks {
 public:
  SpareLineBlocks() = default;
  SpareLineBlocks(const SpareLineBlocks&) = delete;
  SpareLineBlocks& operator=(const SpareLineBlocks&) = delete;
  ~SpareLineBlocks();

  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size = 0;
  };
  // A block of exactly `size` bytes: a spare one when there is one, else a new one.
  Block Take(std::size_t size);
  void Give(Block block);

 private:
  std::vector<Block> spares_;
};

class LineStore {
 public:
  // Blocks grow from a few pages for a short chapter to this size, whose unused end is small
  // beside a long chapter's text.
  static constexpr std::size_t kFirstBlock = 4 * 1024;
  static constexpr std::size_t kLargestBlock = 64 * 1024;

  // `spares` gives the store its blocks and takes them back when the store goes; it outlives
  // the store.
  LineStore(platform::Heap& heap, SpareLineBlocks& spares) : charge_(heap), spares_(spares) {}
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;
  ~LineStore();

  // A node whose `length` bytes of text the caller fills, charged `size` bytes of the heap;
  // null, with nothing charged, when the heap has no room. Its links are null.
  // Inline: a chapter's reading asks it for every line it stores.
  LineNode* Add(std::uint16_t size, std::uint16_t length) {
    const std::size_t bytes = RoundedUp(sizeof(LineNode) + length);
    if (!charge_.Add(size)) return nullptr;
    if (bytes > room_) StartBlock(bytes);
    auto* node = new (free_) LineNode{nullptr, nullptr, size, length};
    free_ += bytes;
    room_ -= bytes;
    return node;
  }
  // Up to `count` nodes of empty lines (a lone terminator each, charged `size` bytes each),
  // as many as the heap has room for, each as Add(size, 1) would give it with its text
  // written. They are linked to one another; the first one's previous and the last one's
  // next are null, as Add leaves a node's links. A chapter's empty lines come in runs, and
  // one call for a run makes its nodes without the checks of a call for each.
  struct Added {
    LineNode* first = nullptr;
    LineNode* last = nullptr;
    std::size_t count = 0;
  };
  Added AddEmptyLines(std::uint16_t size, std::size_t count);
  // The first node given out: the chain's head.
  const LineNode* First() const { return first_; }
  // Host memory held for the nodes and their text.
  std::size_t HostBytes() const { return hostBytes_; }

 private:
  // `n` rounded up to the alignment of a node, so that the next one may follow.
  static constexpr std::size_t RoundedUp(std::size_t n) {
    return (n + alignof(LineNode) - 1) / alignof(LineNode) * alignof(LineNode);
  }
  // A block with room for a node of `bytes` bytes at least; the first one's start is where
  // the first node goes.
  void StartBlock(std::size_t bytes);

  platform::HeapCharge charge_;
  SpareLineBlocks& spares_;
  std::vector<SpareLineBlocks::Block> blocks_;
  std::byte* free_ = nullptr;  // the rest of the last block
  std::size_t room_ = 0;
  std::size_t nextBlock_ = 0;
  std::size_t hostBytes_ = 0;
  const LineNode* first_ = nullptr;
};

}  // namespace viewer
