#include "platform/dos/write_behind.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/staged_state.h"

namespace platform {

namespace {
std::uint64_t OwnerId(const WriteBehind* self) {
  return reinterpret_cast<std::uintptr_t>(self);
}
}  // namespace

WriteBehind::WriteBehind(HostWrite hostWrite) : hostWrite_(std::move(hostWrite)) {
  if (!hostWrite_) {
    hostWrite_ = [](int fd, const void* bytes, std::size_t size, off_t at) {
      return ::pwrite(fd, bytes, size, at);
    };
  }
}

WriteBehind::~WriteBehind() {
  UnstageFileOutput(OwnerId(this));
}

WriteBehind::Outcome WriteBehind::Add(int fd, std::uint32_t position,
                                      std::span<const std::uint8_t> data) {
  if (length_ + data.size() > kCapacity) {
    if (const Outcome sent = Flush(); sent != Outcome::kWritten) return sent;
  }
  if (data.size() >= kCapacity) return Send(fd, data.data(), data.size(), position);
  if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(kCapacity);
  if (length_ == 0) {
    fd_ = fd;
    start_ = position;
  }
  std::memcpy(buffer_.get() + length_, data.data(), data.size());
  length_ += data.size();
  Stage();
  return Outcome::kWritten;
}

WriteBehind::Outcome WriteBehind::Flush() {
  if (length_ == 0) return Outcome::kWritten;
  UnstageFileOutput(OwnerId(this));
  const std::size_t length = length_;
  length_ = 0;
  return Send(fd_, buffer_.get(), length, start_);
}

WriteBehind::Outcome WriteBehind::Send(int fd, const std::uint8_t* bytes, std::size_t size,
                                       std::uint32_t at) {
  while (size > 0) {
    const ssize_t put = hostWrite_(fd, bytes, size, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == ENOSPC) return Outcome::kDiskFull;
    if (put < 0) return Outcome::kFailed;
    // A regular file that takes nothing has no room left.
    if (put == 0) return Outcome::kDiskFull;
    bytes += put;
    size -= static_cast<std::size_t>(put);
    at += static_cast<std::uint32_t>(put);
  }
  return Outcome::kWritten;
}

void WriteBehind::Stage() {
  // A signal handler writes the gathered bytes as the process ends: the first byte's place,
  // then, after each write gathered, how many there are.
  StageFileOutput(OwnerId(this), fd_, start_, buffer_.get(), length_);
}

}  // namespace platform
