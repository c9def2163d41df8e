// A bound for a test scenario that a fault would block for good (a write to a command that
// never reads, the open of a FIFO that nobody reads): unless the test disarms it within its
// limit, the watchdog runs an action on its own thread that ends the blockage (kills the
// command, opens the FIFO), so that the fault makes the test fail instead of hanging the suite.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace marqelot_test {

class Watchdog {
 public:
  // `unblock` gets the flag that the destructor sets, for an action that must go on until the
  // test is done (a reader that drains a FIFO).
  Watchdog(std::chrono::milliseconds limit,
           std::function<void(const std::atomic<bool>& disarmed)> unblock)
      : thread_([this, limit, unblock = std::move(unblock)] {
          {
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, limit, [this] { return disarmed_.load(); })) return;
          }
          fired_ = true;
          unblock(disarmed_);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      disarmed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Whether the limit passed: the scenario was blocked, whatever it reported afterwards.
  bool Fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> disarmed_{false};
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// The pid a command wrote into `pidFile` ("echo $$ > FILE"), or -1 while there is none.
inline pid_t PidFromFile(const std::string& pidFile) {
  std::ifstream in(pidFile);
  long pid = -1;
  if (!(in >> pid) || pid <= 1) return -1;
  return static_cast<pid_t>(pid);
}

// An action for the watchdog: kills the command whose pid is in `pidFile`, and its group.
inline std::function<void(const std::atomic<bool>&)> KillCommandOf(std::string pidFile) {
  return [pidFile = std::move(pidFile)](const std::atomic<bool>&) {
    const pid_t pid = PidFromFile(pidFile);
    if (pid <= 1) return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  };
}

}  // namespace marqelot_test
