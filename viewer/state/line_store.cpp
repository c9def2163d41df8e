#include "viewer/state/line_store.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define MARQELOT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARQELOT_ASAN 1
#endif
#endif
#ifdef MARQELOT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace viewer {
namespace {

// A spare block's bytes may not be touched until a store takes the block again.
void SetAddressable(const SpareLineBlocks::Block& block, bool addressable) {
#ifdef MARQELOT_ASAN
  if (addressable) {
    ASAN_UNPOISON_MEMORY_REGION(block.bytes.get(), block.size);
  } else {
    ASAN_POISON_MEMORY_REGION(block.bytes.get(), block.size);
  }
#else
  (void)block;
  (void)addressable;
#endif
}

}  // namespace

SpareLineBlocks::~SpareLineBlocks() {
  // The allocator gets its blocks back as it gave them out.
  for (const Block& block : spares_) SetAddressable(block, true);
}

SpareLineBlocks::Block SpareLineBlocks::Take(std::size_t size) {
  const auto spare = std::find_if(spares_.begin(), spares_.end(),
                                  [size](const Block& block) { return block.size == size; });
  if (spare == spares_.end()) return {std::make_unique_for_overwrite<std::byte[]>(size), size};
  Block block = std::move(*spare);
  spares_.erase(spare);
  SetAddressable(block, true);
  return block;
}

void SpareLineBlocks::Give(Block block) {
  SetAddressable(block, false);
  spares_.push_back(std::move(block));
}

LineStore::~LineStore() {
  for (SpareLineBlocks::Block& block : blocks_) spares_.Give(std::move(block));
}

LineStore::Added LineStore::AddEmptyLines(std::uint16_t size, std::size_t count) {
  constexpr std::size_t kBytes = RoundedUp(sizeof(LineNode) + 1);
  const std::size_t lines = size == 0 ? count : std::min(count, charge_.Room() / size);
  Added added;
  if (lines == 0) return added;
  charge_.Add(lines * size);
  LineNode* previous = nullptr;  // the node made last
  while (added.count < lines) {
    if (kBytes > room_) StartBlock(kBytes);
    // The nodes that fit in the rest of this block, one after the other: each one's next is
    // the one that follows it, and the last one's is set when the block's run is done.
    const std::size_t here = std::min(lines - added.count, room_ / kBytes);
    std::byte* at = free_;
    auto* const first = reinterpret_cast<LineNode*>(at);
    if (previous == nullptr) {
      added.first = first;
    } else {
      previous->next = first;
    }
    for (std::size_t k = 0; k < here; ++k) {
      previous = new (at) LineNode{previous, reinterpret_cast<LineNode*>(at + kBytes), size, 1};
      at[sizeof(LineNode)] = std::byte{0};
      at += kBytes;
    }
    previous->next = nullptr;
    free_ = at;
    room_ -= here * kBytes;
    added.count += here;
  }
  added.last = previous;
  return added;
}

void LineStore::StartBlock(std::size_t bytes) {
  nextBlock_ = std::clamp(nextBlock_ * 2, kFirstBlock, kLargestBlock);
  const std::size_t block = std::max(nextBlock_, bytes);
  blocks_.push_back(spares_.Take(block));
  free_ = blocks_.back().bytes.get();
  room_ = block;
  hostBytes_ += block;
  if (first_ == nullptr) first_ = reinterpret_cast<const LineNode*>(free_);
}

}  // namespace viewer
