#include "platform/core/clock.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {
// Latest first: the later time, and at the same time the later id, comes earlier.
bool RunsAfter(Time whenA, Clock::EventId idA, Time whenB, Clock::EventId idB) {
  return whenA != whenB ? whenA > whenB : idA > idB;
}
}  // namespace

[[gnu::hot]] Clock::EventId Clock::Schedule(Time when, Action action) {
  const EventId id = nextId_++;
  if (when < now_) when = now_;
  // The new event goes behind every event that runs after it.
  const auto at = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Event& e) { return !RunsAfter(e.when, e.id, when, id); });
  queue_.insert(at, Event{when, id, std::move(action)});
  NoteNextDue();
  return id;
}

[[gnu::hot]] void Clock::Cancel(EventId id) {
  const auto found =
      std::find_if(queue_.begin(), queue_.end(), [id](const Event& e) { return e.id == id; });
  if (found == queue_.end()) return;
  queue_.erase(found);
  NoteNextDue();
}

[[gnu::hot]] void Clock::RunDueEvents(Time target) {
  while (!queue_.empty() && queue_.back().when <= target) {
    // Taken out before it runs: the action may schedule and cancel events itself.
    const Time when = queue_.back().when;
    const Action action = std::move(queue_.back().action);
    queue_.pop_back();
    NoteNextDue();
    if (when > now_) now_ = when;
    action(now_);
  }
  if (target > now_) now_ = target;
}

}  // namespace platform
