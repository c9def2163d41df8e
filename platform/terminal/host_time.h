// Host time as the terminal frontend reads it and sleeps on it: the steady clock and
// epoll_wait() for a real run; a test puts its own clock in their place, so that the pacing
// it checks does not depend on how long anything takes on the machine that runs it.
#pragma once

#include <sys/epoll.h>

#include <chrono>
#include <span>

namespace platform::terminal {

class HostTime {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~HostTime() = default;
  virtual Clock::time_point Now() = 0;
  // Waits in epoll_wait() on `watchFd` for at most `timeout`; gives what epoll_wait() gave
  // (the number of entries of `events` filled in, 0 when the time ran out, -1 on an error).
  virtual int Sleep(int watchFd, std::span<epoll_event> events,
                    std::chrono::milliseconds timeout) = 0;
};

// The host's own: steady_clock and the kernel's epoll_wait().
class SteadyHostTime final : public HostTime {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  int Sleep(int watchFd, std::span<epoll_event> events,
            std::chrono::milliseconds timeout) override {
    return epoll_wait(watchFd, events.data(), static_cast<int>(events.size()),
                      static_cast<int>(timeout.count()));
  }
};

}  // namespace platform::terminal
