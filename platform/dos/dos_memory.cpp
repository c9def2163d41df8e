// DOS memory: the heap a program allocates from, limited by the machine setting, and the
// arena of memory control blocks in which DOS lays out PSPs and environments.
#include <utility>

#include "platform/core/machine.h"
#include "platform/dos/dos_state.h"

namespace platform {

namespace {
// The paragraph where conventional memory ends: A000h for 640 KB, where the adapters begin.
std::uint32_t ArenaEnd(const MachineSettings& settings) {
  return static_cast<std::uint32_t>(settings.conventionalMemoryKb) * 1024 / 16;
}

// A memory control block: 'M' (another follows) or 'Z' (last), owner PSP (0 free), size in
// paragraphs of the block that follows it.
void WriteControlBlock(Memory& memory, std::uint16_t segment, char type, std::uint16_t owner,
                       std::uint16_t paragraphs) {
  memory.Write8(segment, 0, static_cast<std::uint8_t>(type));
  memory.Write16(segment, 1, owner);
  memory.Write16(segment, 3, paragraphs);
}
}  // namespace

HeapBlock::HeapBlock(Heap* heap, std::size_t size)
    : heap_(heap), bytes_(std::make_unique<std::uint8_t[]>(size)), size_(size) {}

HeapBlock::HeapBlock(HeapBlock&& other) noexcept
    : heap_(std::exchange(other.heap_, nullptr)),
      bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)) {}

HeapBlock& HeapBlock::operator=(HeapBlock&& other) noexcept {
  if (this != &other) {
    if (heap_) heap_->Release(size_);
    heap_ = std::exchange(other.heap_, nullptr);
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

HeapBlock::~HeapBlock() {
  if (heap_) heap_->Release(size_);
}

std::optional<HeapBlock> Heap::Allocate(std::size_t size) {
  if (size > Available()) return std::nullopt;
  used_ += size;
  return HeapBlock(this, size);
}

HeapCharge::HeapCharge(HeapCharge&& other) noexcept
    : heap_(other.heap_), size_(std::exchange(other.size_, 0)) {}

HeapCharge& HeapCharge::operator=(HeapCharge&& other) noexcept {
  if (this != &other) {
    heap_->Release(size_);
    heap_ = other.heap_;
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

HeapCharge::~HeapCharge() {
  heap_->Release(size_);
}

Heap& Dos::Heap() {
  return state_->heap;
}

std::optional<std::uint16_t> Dos::State::AllocateParagraphs(std::uint16_t paragraphs,
                                                            std::uint16_t owner) {
  const std::uint32_t block = arenaTop + 1u;
  // Room for the block and for the control block of the free memory behind it.
  if (block + paragraphs + 1u > ArenaEnd(machine.Settings())) return std::nullopt;
  WriteControlBlock(machine.Memory(), arenaTop, 'M', owner, paragraphs);
  arenaTop = static_cast<std::uint16_t>(block + paragraphs);
  WriteFreeArenaBlock();
  return static_cast<std::uint16_t>(block);
}

void Dos::State::ReleaseArenaTo(std::uint16_t mark) {
  arenaTop = mark;
  WriteFreeArenaBlock();
}

void Dos::State::WriteFreeArenaBlock() {
  WriteControlBlock(machine.Memory(), arenaTop, 'Z', 0,
                    static_cast<std::uint16_t>(ArenaEnd(machine.Settings()) - arenaTop - 1));
}

}  // namespace platform
