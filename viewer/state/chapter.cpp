#include "viewer/state/chapter.h"

#include <utility>

namespace viewer {

Chapter::Chapter(Chapter&& other) noexcept
    : store_(std::move(other.store_)),
      head_(std::exchange(other.head_, nullptr)),
      tail_(std::exchange(other.tail_, nullptr)) {}

Chapter& Chapter::operator=(Chapter&& other) noexcept {
  if (this != &other) {
    store_ = std::move(other.store_);
    head_ = std::exchange(other.head_, nullptr);
    tail_ = std::exchange(other.tail_, nullptr);
  }
  return *this;
}

LineStore& Chapter::Store(platform::Heap& heap, SpareLineBlocks& spares) {
  if (!store_) store_ = std::make_unique<LineStore>(heap, spares);
  return *store_;
}

void Chapter::Append(LineNode* first, LineNode* last) {
  first->previous = tail_;
  if (head_ == nullptr) {
    head_ = first;
  } else {
    tail_->next = first;
  }
  tail_ = last;
}

void Chapter::Release() {
  store_.reset();
  head_ = tail_ = nullptr;
}

}  // namespace viewer
