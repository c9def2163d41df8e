// The bytes a program has written to a host file and that have not gone to the host yet. A
// program that prints line by line makes one DOS write a line; each of those costing a host
// write was most of a print job's host time. So writes that follow one another in a regular
// file are gathered here and go to the host in writes of up to kCapacity bytes: when the
// next write does not fit or does not follow, when anything else is done through DOS (a file
// opened, read, sought or closed, a program started or ended, a port written), and, at a
// signal that ends the process, from the terminal's handlers (staged_state.h). What the
// program sees of time and of its writes' results is unchanged, but for when a host error
// shows: a write that the host refuses (a full disk) is reported by the DOS write during which
// the gathered bytes went out, or by the file's close, instead of by the write that made them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace platform {

class WriteBehind {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  // How the host took bytes sent to it.
  enum class Outcome : std::uint8_t {
    kWritten,
    kDiskFull,  // no room left (ENOSPC): DOS reports it as a short write, not as an error
    kFailed,    // any other error
  };
  // What sends bytes to the host file: pwrite(2) unless a test puts its own in place. Gives
  // what pwrite gives.
  using HostWrite = std::function<ssize_t(int fd, const void* bytes, std::size_t size, off_t at)>;

  explicit WriteBehind(HostWrite hostWrite = {});
  ~WriteBehind();  // what is still gathered is dropped: its owner flushes first
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  bool Pending() const { return length_ > 0; }
  // Whether a write to `fd` at `position` may join what is gathered.
  bool Follows(int fd, std::uint32_t position) const {
    return length_ == 0 || (fd == fd_ && position == start_ + length_);
  }
  // Takes `data` for `fd` at `position`, which Follows. Bytes that do not fit send what is
  // gathered first; the outcome is that send's (the data is then not taken unless it was
  // kWritten). A write of kCapacity or more goes to the host at once.
  Outcome Add(int fd, std::uint32_t position, std::span<const std::uint8_t> data);
  // Sends what is gathered, all of it or until the host refuses; nothing is gathered after.
  Outcome Flush();

 private:
  Outcome Send(int fd, const std::uint8_t* bytes, std::size_t size, std::uint32_t at);
  void Stage();

  HostWrite hostWrite_;
  std::unique_ptr<std::uint8_t[]> buffer_;  // kCapacity bytes once a write was gathered
  int fd_ = -1;
  std::uint32_t start_ = 0;  // the file position of the first gathered byte
  std::size_t length_ = 0;
};

}  // namespace platform
