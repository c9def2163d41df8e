// How a job on a printer or serial port waits for a host destination that cannot go on at
// once: a command that reads slowly or not at all, a FIFO with no reader yet, a device that
// holds its data back, a command that has not ended. Every descriptor of a job is
// non-blocking; a call that would block waits in slices of about 10 ms instead, and each slice
// is passed on the machine as a program's busy wait would pass it: the slice as emulated time,
// the frontend's pacing (the screen stays alive), and a look at the BIOS keyboard buffer that
// leaves the key there. A key gives the wait up, so that the program's own key test sees it; a
// destination that takes nothing for the machine's device timeout is not ready.
//
// Whether a reader at the other end of a pipe or FIFO moves is told by what the pipe holds
// unread (FIONREAD), which goes down with each byte read: a reader that takes its input a
// byte at a time (a shell's `read`) is seen reading on even while the pipe stays full.
//
// Unattended (no machine: a job finished as its machine goes), the slices only pass host time,
// and the time-out bounds the whole wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

class Machine;

class PortWait {
 public:
  enum class Slice : std::uint8_t {
    kGoOn,      // the descriptor is ready or the slice has passed: try again
    kKey,       // a key waits in the BIOS buffer: the reader gives the job up
    kTimedOut,  // nothing has moved for the whole time-out
  };
  enum class Sent : std::uint8_t {
    kAll,
    kGivenUp,   // a key came while the destination took nothing; the rest is not sent
    kTimedOut,  // the destination took nothing for the whole time-out
    kFailed,    // the destination refused the bytes (an error other than "would block")
  };
  // How the bytes go out: a write to a pipe or FIFO whose reader has gone raises SIGPIPE,
  // which is kept from the process (the write fails with EPIPE).
  enum class Channel : std::uint8_t { kFifo, kOther };

  // A wait on `machine`; nullptr for an unattended one. `timeout` is counted in host time.
  PortWait(Machine* machine, std::chrono::milliseconds timeout);

  // Something moved (a wait starts, the destination took bytes): the time-out counts from now.
  // Unattended, only the first call counts: the whole of what follows has the time-out.
  void Restart();
  // One slice: until `fd` is ready for `events` or `slice` has passed (fd -1: the slice).
  // The time-out counts from the last Restart.
  Slice Pass(int fd, short events, std::chrono::milliseconds slice = kSlice);
  // Sends all of `data` to the non-blocking `fd`, waiting in slices whenever it takes nothing;
  // `done`, when given, gets how many bytes went, whatever the outcome.
  Sent Send(int fd, std::span<const std::uint8_t> data, Channel channel,
            std::size_t* done = nullptr);
  // Waits until the pipe `fd` (our end) holds at most `atMost` bytes that its reader has not
  // read. The time-out counts from the call or from the reader's last read; kFailed when the
  // reader has gone with bytes unread.
  Sent AwaitReader(int fd, std::size_t atMost);
  // How long Send and AwaitReader have waited for the destination, in all.
  std::chrono::steady_clock::duration HeldUp() const { return heldUp_; }

  // What the channel of an open descriptor is.
  static Channel ChannelOf(int fd);
  // What the pipe or FIFO `fd` (either end) holds that its reader has not read; 0 for any
  // other descriptor, or -1.
  static std::size_t UnreadIn(int fd);

 private:
  // Whether the reader of the pipe `fd` has read since it held `unread` bytes unread: then
  // `unread` is what it holds now, and the time-out counts from now.
  bool ReaderReadOn(int fd, std::size_t& unread);
  // Looks at the keyboard buffer without taking the key. A destination that has taken nothing
  // for a while gets a run of looks that lets the machine wait as for a key (the terminal
  // sleeps until its next event or a key, a test takes its turn).
  bool KeyWaiting(bool stalled);

  static constexpr std::chrono::milliseconds kSlice{10};

  Machine* machine_;
  std::chrono::milliseconds timeout_;
  std::chrono::steady_clock::time_point moved_{};
  std::chrono::steady_clock::duration heldUp_{};  // waited in Send and AwaitReader, in all
  bool boundStarted_ = false;
};

}  // namespace platform
