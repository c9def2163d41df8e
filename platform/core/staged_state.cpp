#include "platform/core/staged_state.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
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
StagedSlot gSlots[kStagedStateSlots];
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers read it");

// The gathered writes of one file or port job, for a handler; `owner` 0 while nothing is
// staged or while the other fields change. `offset` is -1 for a port, whose bytes go at the
// descriptor's own place.
struct StagedOutput {
  std::atomic<std::uint64_t> owner{0};
  int fd = -1;
  std::int64_t offset = 0;
  const std::uint8_t* bytes = nullptr;
  std::atomic<std::size_t> length{0};
};
StagedOutput gFileOutput;
StagedOutput gPortOutput;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "signal handlers read it");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "signal handlers read it");

void Stage(StagedOutput& into, std::uint64_t owner, int fd, std::int64_t offset,
           const std::uint8_t* bytes, std::size_t length) {
  if (into.owner.load() == owner && into.fd == fd && into.offset == offset && into.bytes == bytes) {
    into.length.store(length);
    return;
  }
  into.owner.store(0);
  into.fd = fd;
  into.offset = offset;
  into.bytes = bytes;
  into.length.store(length);
  into.owner.store(owner);
}

void Unstage(StagedOutput& from, std::uint64_t owner) {
  std::uint64_t staged = owner;
  from.owner.compare_exchange_strong(staged, 0);
}

void WriteFileRun(const StagedOutput& run) {
  const std::uint8_t* bytes = run.bytes;
  std::size_t left = run.length.load();
  ::off_t at = static_cast<::off_t>(run.offset);
  while (left > 0) {
    const ::ssize_t n = ::pwrite(run.fd, bytes, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    left -= static_cast<std::size_t>(n);
    at += n;
  }
}

int MillisecondsSince(const timespec& start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 +
                          (now.tv_nsec - start.tv_nsec) / 1'000'000);
}

void WritePortRun(const StagedOutput& run) {
  // A reader that has gone would raise SIGPIPE and end the process by it instead of the signal
  // being handled: ignored meanwhile, which also discards the one raised.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const std::uint8_t* bytes = run.bytes;
  std::size_t left = run.length.load();
  while (left > 0) {
    const ::ssize_t n = ::write(run.fd, bytes, left);
    if (n > 0) {
      bytes += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
    const int waitMs = kStagedPortWaitMs - MillisecondsSince(start);
    if (waitMs <= 0) break;
    pollfd ready{run.fd, POLLOUT, 0};
    ::poll(&ready, 1, waitMs);
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
}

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
  const int savedErrno = errno;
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
  errno = savedErrno;
  return ok;
}

bool StageStateWrite(std::size_t slot, std::uint64_t owner, std::span<const std::uint8_t> bytes,
                     const char* temporary, const char* target) {
  StagedSlot& into = gSlots[slot];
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
  StagedSlot& from = gSlots[slot];
  const int staged = from.staged.load();
  if (staged >= 0 && from.writes[staged].owner == owner) from.staged.store(-1);
}

void WriteStagedState() {
  for (StagedSlot& slot : gSlots) {
    const int staged = slot.staged.exchange(-1);
    if (staged < 0) continue;
    const StagedWrite& write = slot.writes[staged];
    WriteStateFile(std::span(write.bytes, write.length), write.temporary, write.target);
  }
}

void StageFileOutput(std::uint64_t owner, int fd, std::int64_t offset, const std::uint8_t* bytes,
                     std::size_t length) {
  Stage(gFileOutput, owner, fd, offset, bytes, length);
}

void UnstageFileOutput(std::uint64_t owner) {
  Unstage(gFileOutput, owner);
}

void StagePortOutput(std::uint64_t owner, int fd, const std::uint8_t* bytes, std::size_t length) {
  Stage(gPortOutput, owner, fd, -1, bytes, length);
}

void UnstagePortOutput(std::uint64_t owner) {
  Unstage(gPortOutput, owner);
}

void WriteStagedOutput() {
  const int savedErrno = errno;
  if (gFileOutput.owner.exchange(0) != 0) WriteFileRun(gFileOutput);
  if (gPortOutput.owner.exchange(0) != 0) WritePortRun(gPortOutput);
  errno = savedErrno;
}

}  // namespace platform
