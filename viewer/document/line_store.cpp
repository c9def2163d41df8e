#include "viewer/document/line_store.h"

#include <algorithm>

namespace viewer {

void LineStore::StartBlock(std::size_t bytes) {
  next_block_ = std::clamp(next_block_ * 2, kFirstBlock, kLargestBlock);
  const std::size_t block = std::max(next_block_, bytes);
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(block));
  free_ = blocks_.back().get();
  room_ = block;
  host_bytes_ += block;
  if (first_ == nullptr) first_ = reinterpret_cast<const LineNode*>(free_);
}

}  // namespace viewer
