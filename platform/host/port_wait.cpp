#include "platform/host/port_wait.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/machine.h"
#include "platform/core/regs.h"

namespace platform {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::steady_clock;

// Taken nothing for this long, the destination is waited for as a program waits for a key.
// Below it the slices are left to the destination alone: one that drains its input steadily
// (a command that reads as fast as it can) never makes the machine wait for the next tick.
constexpr std::chrono::milliseconds kStalled{40};

// A reader is waited for in short slices at first, so that one about to read (a command that
// is still starting) costs the job little; after kQuickReaderWait they double up to the usual
// slice, so that a slow one does not wake the process a thousand times a second.
constexpr std::chrono::milliseconds kFirstReaderSlice{1};
constexpr std::chrono::milliseconds kQuickReaderWait{10};

// write(2) on a FIFO, with SIGPIPE kept from the process: a reader that has gone makes the
// write fail with EPIPE, and the signal that the kernel raises for it is taken here, unless
// one was already pending for some other reason.
ssize_t WriteWithoutSigpipe(int fd, const std::uint8_t* data, std::size_t size) {
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t put = ::write(fd, data, size);
  const int error = errno;
  if (put < 0 && error == EPIPE && !wasPending) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return put;
}

ssize_t Put(int fd, const std::uint8_t* data, std::size_t size, PortWait::Channel channel) {
  if (channel == PortWait::Channel::kFifo) return WriteWithoutSigpipe(fd, data, size);
  return ::write(fd, data, size);
}

// Whether the pipe `fd` (our end) has no reader any more.
bool ReaderGone(int fd) {
  pollfd state{fd, 0, 0};
  return ::poll(&state, 1, 0) == 1 && (state.revents & POLLERR) != 0;
}

}  // namespace

PortWait::PortWait(Machine* machine, std::chrono::milliseconds timeout)
    : machine_(machine), timeout_(timeout) {}

void PortWait::Restart() {
  // Unattended, nobody is there to give a slow destination up: the bound counts once, from
  // the first wait, however the destination moves after it.
  if (machine_ == nullptr && boundStarted_) return;
  boundStarted_ = true;
  moved_ = steady_clock::now();
}

PortWait::Channel PortWait::ChannelOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Channel::kOther;
  if (S_ISFIFO(info.st_mode)) return Channel::kFifo;
  return Channel::kOther;
}

std::size_t PortWait::UnreadIn(int fd) {
  int unread = 0;
  return ::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0 ? static_cast<std::size_t>(unread) : 0;
}

PortWait::Slice PortWait::Pass(int fd, short events, std::chrono::milliseconds slice) {
  const auto start = steady_clock::now();
  const int sliceMs = static_cast<int>(slice.count());
  if (fd >= 0) {
    pollfd ready{fd, events, 0};
    ::poll(&ready, 1, sliceMs);  // an interrupted poll is a shorter slice
  } else {
    ::poll(nullptr, 0, sliceMs);
  }
  const auto end = steady_clock::now();
  if (machine_ != nullptr) {
    // The slice as the program would have spent it waiting: emulated time goes on by the host
    // time it took, the frontend shows what changed, the keyboard is looked at.
    machine_->Spend(Microseconds(duration_cast<microseconds>(end - start).count()));
    machine_->Frontend().Pace(*machine_);
    if (KeyWaiting(end - moved_ >= kStalled)) return Slice::kKey;
  }
  if (steady_clock::now() - moved_ >= timeout_) return Slice::kTimedOut;
  return Slice::kGoOn;
}

PortWait::Sent PortWait::Send(int fd, std::span<const std::uint8_t> data, Channel channel,
                              std::size_t* done) {
  // The time-out counts from the call, from the last bytes taken or from the reader's last
  // read; the clock is read only when a wait begins, so that a destination that keeps up costs
  // no clock reads.
  bool moved = true;
  std::size_t putSoFar = 0;
  std::size_t unread = 0;
  Sent outcome = Sent::kAll;
  while (putSoFar < data.size()) {
    const ssize_t put = Put(fd, data.data() + putSoFar, data.size() - putSoFar, channel);
    if (put > 0) {
      putSoFar += static_cast<std::size_t>(put);
      moved = true;
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (moved) {
        Restart();
        if (channel == Channel::kFifo) unread = UnreadIn(fd);
      }
      moved = false;
      const auto start = steady_clock::now();
      Slice slice = Pass(fd, POLLOUT);
      heldUp_ += steady_clock::now() - start;
      // A full pipe whose reader reads on is not stalled, even before a page of it is free.
      if (channel == Channel::kFifo && ReaderReadOn(fd, unread) && slice == Slice::kTimedOut) {
        slice = Slice::kGoOn;
      }
      if (slice == Slice::kGoOn) continue;
      outcome = slice == Slice::kKey ? Sent::kGivenUp : Sent::kTimedOut;
      break;
    }
    outcome = Sent::kFailed;
    break;
  }
  if (done != nullptr) *done = putSoFar;
  return outcome;
}

PortWait::Sent PortWait::AwaitReader(int fd, std::size_t atMost) {
  std::size_t unread = UnreadIn(fd);
  if (unread <= atMost) return Sent::kAll;
  Restart();
  const auto start = steady_clock::now();
  Sent outcome = Sent::kAll;
  for (std::chrono::milliseconds slice = kFirstReaderSlice;;) {
    // A reader that goes wakes the slice at once.
    Slice passed = Pass(fd, 0, slice);
    if (steady_clock::now() - start >= kQuickReaderWait) slice = std::min(2 * slice, kSlice);
    if (ReaderGone(fd)) {
      outcome = Sent::kFailed;
      break;
    }
    if (ReaderReadOn(fd, unread) && passed == Slice::kTimedOut) passed = Slice::kGoOn;
    if (unread <= atMost) break;
    if (passed == Slice::kGoOn) continue;
    outcome = passed == Slice::kKey ? Sent::kGivenUp : Sent::kTimedOut;
    break;
  }
  heldUp_ += steady_clock::now() - start;
  return outcome;
}

bool PortWait::ReaderReadOn(int fd, std::size_t& unread) {
  const std::size_t left = UnreadIn(fd);
  if (left >= unread) return false;
  unread = left;
  Restart();
  return true;
}

bool PortWait::KeyWaiting(bool stalled) {
  const int looks = stalled ? Machine::kEmptyPollsBeforeWait : 1;
  for (int look = 0; look < looks; ++look) {
    Regs check;
    check.SetAh(0x01);  // the key's there or not; it stays in the buffer
    machine_->Int(0x16, check);
    if (!check.zero) return true;
  }
  return false;
}

}  // namespace platform
