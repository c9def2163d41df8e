#include "platform/host/port_wait.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/machine.h"
#include "platform/core/regs.h"

namespace platform {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::steady_clock;

constexpr int kSliceMs = 10;
// Taken nothing for this long, the destination is waited for as a program waits for a key.
// Below it the slices are left to the destination alone: one that drains its input steadily
// (a command that reads as fast as it can) never makes the machine wait for the next tick.
constexpr std::chrono::milliseconds kStalled{40};

// A reader that has held a job up for this long in all is a slow one (a printer behind a
// command), not one that was only late to run.
constexpr std::chrono::milliseconds kSlowReader{100};
// What the kernel may then hold of the job on its way to that reader, in its own accounting
// (it doubles the figure, and counts some 700 bytes for each piece sent): a few dozen lines
// sent one by one, so that the progress the program shows is never far ahead of the reader.
// A reader that keeps up keeps the kernel's default, a few hundred such lines: with a buffer
// this small a fast reader (cat) took about 5 % longer, since a Unix socket polls writable
// only once three quarters of its buffer are free, and writer and reader take turns more.
constexpr int kSlowReaderBuffer = 16 * 1024;

// write(2) on a FIFO, with SIGPIPE kept from the process: a reader that has gone makes the
// write fail with EPIPE, and the signal that the kernel raises for it is taken here, unless
// one was already pending for some other reason.
ssize_t WriteWithoutSigpipe(int fd, const std::uint8_t* data, std::size_t size) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t put = ::write(fd, data, size);
  const int error = errno;
  if (put < 0 && error == EPIPE && !was_pending) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return put;
}

ssize_t Put(int fd, const std::uint8_t* data, std::size_t size, PortWait::Channel channel) {
  switch (channel) {
    case PortWait::Channel::kSocket:
      return ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    case PortWait::Channel::kFifo:
      return WriteWithoutSigpipe(fd, data, size);
    case PortWait::Channel::kOther:
      break;
  }
  return ::write(fd, data, size);
}

}  // namespace

PortWait::PortWait(Machine* machine, std::chrono::milliseconds timeout)
    : machine_(machine), timeout_(timeout) {}

void PortWait::Restart() {
  // Unattended, nobody is there to give a slow destination up: the bound counts once, from
  // the first wait, however the destination moves after it.
  if (machine_ == nullptr && bound_started_) return;
  bound_started_ = true;
  moved_ = steady_clock::now();
}

PortWait::Channel PortWait::ChannelOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Channel::kOther;
  if (S_ISSOCK(info.st_mode)) return Channel::kSocket;
  if (S_ISFIFO(info.st_mode)) return Channel::kFifo;
  return Channel::kOther;
}

PortWait::Slice PortWait::Pass(int fd, short events) {
  const auto start = steady_clock::now();
  if (fd >= 0) {
    pollfd ready{fd, events, 0};
    ::poll(&ready, 1, kSliceMs);  // an interrupted poll is a shorter slice
  } else {
    ::poll(nullptr, 0, kSliceMs);
  }
  const auto end = steady_clock::now();
  if (machine_ != nullptr) {
    // The slice as the program would have spent it waiting: emulated time goes on by the host
    // time it took, the frontend shows what changed, the keyboard is looked at.
    machine_->Spend(Microseconds(duration_cast<microseconds>(end - start).count()));
    machine_->frontend().Pace(*machine_);
    if (KeyWaiting(end - moved_ >= kStalled)) return Slice::kKey;
  }
  if (steady_clock::now() - moved_ >= timeout_) return Slice::kTimedOut;
  return Slice::kGoOn;
}

PortWait::Sent PortWait::Send(int fd, std::span<const std::uint8_t> data, Channel channel) {
  // The time-out counts from the call or from the last bytes taken; the clock is read only
  // when a wait begins, so that a destination that keeps up costs no clock reads.
  bool moved = true;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = Put(fd, data.data() + done, data.size() - done, channel);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      moved = true;
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (moved) Restart();
      moved = false;
      const auto start = steady_clock::now();
      const Slice slice = Pass(fd, POLLOUT);
      held_up_ += steady_clock::now() - start;
      if (channel == Channel::kSocket && !buffer_cut_ && held_up_ >= kSlowReader) {
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSlowReaderBuffer, sizeof kSlowReaderBuffer);
        buffer_cut_ = true;
      }
      switch (slice) {
        case Slice::kGoOn:
          continue;
        case Slice::kKey:
          return Sent::kGivenUp;
        case Slice::kTimedOut:
          return Sent::kTimedOut;
      }
    }
    return Sent::kFailed;
  }
  return Sent::kAll;
}

bool PortWait::KeyWaiting(bool stalled) {
  const int looks = stalled ? Machine::kEmptyPollsBeforeWait : 1;
  for (int look = 0; look < looks; ++look) {
    Regs check;
    check.set_ah(0x01);  // the key's there or not; it stays in the buffer
    machine_->Int(0x16, check);
    if (!check.zero) return true;
  }
  return false;
}

}  // namespace platform
