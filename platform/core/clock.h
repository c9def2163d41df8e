// The virtual clock and its event queue: the single owner of emulated time.
// Devices schedule their own events; the machine advances the clock at every platform call.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/time.h"

namespace platform {

class Clock {
 public:
  using EventId = std::uint64_t;
  using Action = std::function<void(Time when)>;

  Time Now() const { return now_; }

  // Schedules `action` to run when the clock reaches `when` (at once on the next advance if
  // `when` already passed). Events at the same time run in the order they were scheduled.
  EventId Schedule(Time when, Action action);
  // Removes a pending event; unknown or already-run ids are ignored.
  void Cancel(EventId id);

  // Time of the earliest pending event, or `fallback` when none is pending.
  Time NextEventTime(Time fallback) const { return queue_.empty() ? fallback : nextDue_; }
  bool HasPendingEvents() const { return !queue_.empty(); }

  // Runs every event due up to `target` in time order, each with Now() at its own time,
  // then leaves Now() at `target`. Never moves backwards.
  void AdvanceTo(Time target) {
    // Every platform call comes here; nearly all of them reach no event.
    if (target < nextDue_) {
      if (target > now_) now_ = target;
      return;
    }
    RunDueEvents(target);
  }

 private:
  struct Event {
    Time when;
    EventId id;
    Action action;
  };

  void RunDueEvents(Time target);
  void NoteNextDue() { nextDue_ = queue_.empty() ? kNever : queue_.back().when; }

  // The few pending events (a device or two has one each), latest first, so that the next
  // one to run is at the back: a flat array that takes no allocation per event once grown.
  std::vector<Event> queue_;
  Time nextDue_ = kNever;  // the back's time, kNever with nothing pending
  Time now_ = 0;
  EventId nextId_ = 1;
};

}  // namespace platform
