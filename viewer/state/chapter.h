// Chapter: the stored lines of one chapter, the TextChain, head to tail along next, with the
// store its nodes come from. It owns them: when the chapter goes, is replaced or is released,
// its nodes and their heap bytes go back at once. Move-only, so that a chain has one owner:
// the page on screen, or the page saved below an open note.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/dos/dos.h"
#include "viewer/state/line_node.h"
#include "viewer/state/line_store.h"

namespace viewer {

class Chapter {
 public:
  Chapter() = default;
  Chapter(Chapter&& other) noexcept;
  Chapter& operator=(Chapter&& other) noexcept;
  Chapter(const Chapter&) = delete;
  Chapter& operator=(const Chapter&) = delete;
  ~Chapter() = default;

  LineNode* Head() const { return head_; }
  LineNode* Tail() const { return tail_; }
  bool Empty() const { return head_ == nullptr; }

  // The store the chain's nodes come from, made when the first line is stored.
  LineStore& Store(platform::Heap& heap, SpareLineBlocks& spares);
  // Links the nodes `first` to `last`, already linked to one another, behind the tail.
  void Append(LineNode* first, LineNode* last);
  // Every node goes, and its heap bytes with it; the chapter is empty.
  void Release();
  // Host memory held for the stored lines.
  std::size_t HostBytes() const { return store_ ? store_->HostBytes() : 0; }

 private:
  std::unique_ptr<LineStore> store_;
  LineNode* head_ = nullptr;
  LineNode* tail_ = nullptr;
};

}  // namespace viewer
