#include "platform/core/staged_state.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {
namespace {

// A reading place is a few kilobytes at most; a state beyond this is written only by its
// owner's own write.
constexpr std::size_t kMaxBytes = 16 * 1024;

struct StagedWrite {
  std::uint64_t owner = 0;
  std::size_t length = 0;
  std::uint8_t bytes[kMaxBytes];
  char temporary[PATH_MAX];
  char target[PATH_MAX];
};

// Each slot's two buffers and which of them holds its staged write (-1: none). A handler
// reads `staged` once; a Save fills the buffer that is not staged and only then names it.
struct StagedSlot {
  StagedWrite writes[2];
  std::atomic<int> staged{-1};
};
StagedSlot g_slots[kStagedStateSlots];
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers read it");

// The gathered writes of one file, for a handler; `owner` 0 while nothing is staged or while
// the other fields change.
struct StagedOutput {
  std::atomic<std::uint64_t> owner{0};
  int fd = -1;
  std::int64_t offset = 0;
  const std::uint8_t* bytes = nullptr;
  std::atomic<std::size_t> length{0};
};
StagedOutput g_output;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "signal handlers read it");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "signal handlers read it");

int CreatePrivateFile(const char* file) {
  return ::open(file, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
}

bool CopyPath(char (&to)[PATH_MAX], const char* from) {
  const std::size_t length = std::strlen(from);
  if (length >= PATH_MAX) return false;
  std::memcpy(to, from, length + 1);
  return true;
}

}  // namespace

bool WriteStateFile(std::span<const std::uint8_t> bytes, const char* temporary,
                    const char* target) {
  const int saved_errno = errno;
  int fd = CreatePrivateFile(temporary);
  if (fd < 0 && errno == EEXIST && ::unlink(temporary) == 0) fd = CreatePrivateFile(temporary);
  bool ok = fd >= 0;
  if (ok) {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ::ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && written == bytes.size();
    ok = ok && ::rename(temporary, target) == 0;
    if (!ok) ::unlink(temporary);
  }
  errno = saved_errno;
  return ok;
}

bool StageStateWrite(std::size_t slot, std::uint64_t owner, std::span<const std::uint8_t> bytes,
                     const char* temporary, const char* target) {
  StagedSlot& into = g_slots[slot];
  const int staged = into.staged.load();
  StagedWrite& next = into.writes[staged == 0 ? 1 : 0];
  if (bytes.size() > kMaxBytes || !CopyPath(next.temporary, temporary) ||
      !CopyPath(next.target, target)) {
    UnstageStateWrite(slot, owner);
    return false;
  }
  next.owner = owner;
  next.length = bytes.size();
  std::memcpy(next.bytes, bytes.data(), bytes.size());
  into.staged.store(staged == 0 ? 1 : 0);
  return true;
}

void UnstageStateWrite(std::size_t slot, std::uint64_t owner) {
  StagedSlot& from = g_slots[slot];
  const int staged = from.staged.load();
  if (staged >= 0 && from.writes[staged].owner == owner) from.staged.store(-1);
}

void WriteStagedState() {
  for (StagedSlot& slot : g_slots) {
    const int staged = slot.staged.exchange(-1);
    if (staged < 0) continue;
    const StagedWrite& write = slot.writes[staged];
    WriteStateFile(std::span(write.bytes, write.length), write.temporary, write.target);
  }
}

void StageFileOutput(std::uint64_t owner, int fd, std::int64_t offset, const std::uint8_t* bytes,
                     std::size_t length) {
  if (g_output.owner.load() == owner && g_output.fd == fd && g_output.offset == offset &&
      g_output.bytes == bytes) {
    g_output.length.store(length);
    return;
  }
  g_output.owner.store(0);
  g_output.fd = fd;
  g_output.offset = offset;
  g_output.bytes = bytes;
  g_output.length.store(length);
  g_output.owner.store(owner);
}

void UnstageFileOutput(std::uint64_t owner) {
  std::uint64_t staged = owner;
  g_output.owner.compare_exchange_strong(staged, 0);
}

void WriteStagedOutput() {
  if (g_output.owner.exchange(0) == 0) return;
  const int saved_errno = errno;
  const std::uint8_t* bytes = g_output.bytes;
  std::size_t left = g_output.length.load();
  ::off_t at = static_cast<::off_t>(g_output.offset);
  while (left > 0) {
    const ::ssize_t n = ::pwrite(g_output.fd, bytes, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    left -= static_cast<std::size_t>(n);
    at += n;
  }
  errno = saved_errno;
}

}  // namespace platform
