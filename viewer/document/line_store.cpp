#include "viewer/document/line_store.h"

#include <algorithm>
#include <new>

namespace viewer {
namespace {
constexpr std::size_t RoundUp(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}
}  // namespace

LineNode* LineStore::Add(std::uint16_t size, std::uint16_t length) {
  const std::size_t bytes = RoundUp(sizeof(LineNode) + length, alignof(LineNode));
  if (!charge_.Add(size)) return nullptr;
  if (bytes > room_) {
    next_block_ = std::clamp(next_block_ * 2, kFirstBlock, kLargestBlock);
    const std::size_t block = std::max(next_block_, bytes);
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(block));
    free_ = blocks_.back().get();
    room_ = block;
    host_bytes_ += block;
  }
  auto* node = new (free_) LineNode;
  node->size = size;
  node->length = length;
  free_ += bytes;
  room_ -= bytes;
  if (first_ == nullptr) first_ = node;
  return node;
}

}  // namespace viewer
