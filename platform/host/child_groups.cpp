#include "platform/host/child_groups.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/core/staged_state.h"

namespace platform {

namespace {

constexpr std::size_t kSlots = 64;
constexpr long kPollNanoseconds = 5'000'000;

static_assert(std::atomic<pid_t>::is_always_lock_free, "signal handlers read the table");

// The kept groups by the pid of their leader; 0 is a free slot. See the header: a signal
// handler reaches nothing else.
std::array<std::atomic<pid_t>, kSlots> gGroups{};
std::atomic<bool> gPrepared{false};  // PrepareChildGroups has run

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// At a normal exit: a port job's bytes that were gathered and not sent go to its print command
// first, as the signal handlers send them before they end the groups (staged_state.h).
void EndAllChildGroupsAtExit() {
  WriteStagedOutput();
  EndAllChildGroups();
}

void Nap() {
  timespec pause{0, kPollNanoseconds};
  nanosleep(&pause, nullptr);
}

// Reaps whatever of `group` has ended and is this process's to wait for: the leader, and
// the group's other processes once their parent has gone (this process is their subreaper).
// Tells whether anything of the group is left.
bool StillThere(pid_t group, bool& leaderReaped, int& status) {
  const int saved = errno;
  for (;;) {
    int gotStatus = 0;
    const pid_t got = waitpid(-group, &gotStatus, WNOHANG);
    if (got <= 0) break;
    if (got == group) {
      leaderReaped = true;
      status = gotStatus;
    }
  }
  const bool left = kill(-group, 0) == 0;
  if (!left) leaderReaped = true;  // somebody else waited for it
  errno = saved;
  return left;
}

// After SIGKILL: what is left goes at once, but the processes whose parent dies with them
// come to this process to be reaped a moment later.
void ReapAfterKill(pid_t group, bool& leaderReaped, int& status) {
  const long long deadline = MonotonicMs() + kChildGroupGraceMs;
  while (StillThere(group, leaderReaped, status) && MonotonicMs() < deadline) Nap();
}

void Forget(pid_t group) {
  for (auto& slot : gGroups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void SendToAll(int signalNumber) {
  const int saved = errno;
  for (const auto& slot : gGroups) {
    const pid_t group = slot.load();
    if (group > 0) kill(-group, signalNumber);
  }
  errno = saved;
}

}  // namespace

void PrepareChildGroups() {
  if (gPrepared.exchange(true)) return;
  std::atexit(EndAllChildGroupsAtExit);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

bool KeepChildGroup(pid_t group) {
  if (group <= 0) return false;
  PrepareChildGroups();
  for (auto& slot : gGroups) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, group)) return true;
  }
  return false;
}

void EndChildGroup(pid_t group, bool leaderReaped, int* status) {
  if (group <= 0) return;
  int leaderStatus = 0;
  const int saved = errno;
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);  // a stopped process acts on SIGTERM only once it runs
  const long long deadline = MonotonicMs() + kChildGroupGraceMs;
  bool left = StillThere(group, leaderReaped, leaderStatus);
  while (left && MonotonicMs() < deadline) {
    Nap();
    left = StillThere(group, leaderReaped, leaderStatus);
  }
  if (left) {
    kill(-group, SIGKILL);
    ReapAfterKill(group, leaderReaped, leaderStatus);
  }
  Forget(group);
  errno = saved;
  if (status != nullptr) *status = leaderStatus;
}

void ForgetChildGroup(pid_t group) {
  Forget(group);
}

bool ChildGroupAlive(pid_t group) {
  const int saved = errno;
  const bool alive = group > 0 && kill(-group, 0) == 0;
  errno = saved;
  return alive;
}

void EndAllChildGroups() {
  const int saved = errno;
  std::array<pid_t, kSlots> groups{};
  std::array<bool, kSlots> reaped{};
  std::array<bool, kSlots> left{};
  std::array<int, kSlots> status{};
  bool any = false;
  for (std::size_t i = 0; i < kSlots; ++i) {
    groups[i] = gGroups[i].load();
    if (groups[i] <= 0) continue;
    kill(-groups[i], SIGTERM);
    kill(-groups[i], SIGCONT);
    any = true;
  }
  if (!any) {
    errno = saved;
    return;
  }
  const long long deadline = MonotonicMs() + kChildGroupGraceMs;
  for (;;) {
    bool anythingLeft = false;
    for (std::size_t i = 0; i < kSlots; ++i) {
      if (groups[i] <= 0) continue;
      left[i] = StillThere(groups[i], reaped[i], status[i]);
      anythingLeft = anythingLeft || left[i];
    }
    if (!anythingLeft || MonotonicMs() >= deadline) break;
    Nap();
  }
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (groups[i] <= 0) continue;
    if (left[i]) {
      kill(-groups[i], SIGKILL);
      ReapAfterKill(groups[i], reaped[i], status[i]);
    }
    Forget(groups[i]);
  }
  errno = saved;
}

void StopAllChildGroups() {
  SendToAll(SIGSTOP);
}

void ContinueAllChildGroups() {
  SendToAll(SIGCONT);
}

}  // namespace platform
