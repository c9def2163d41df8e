#include "platform/core/clock.h"

namespace platform {

Clock::EventId Clock::Schedule(Time when, Action action) {
  const EventId id = next_id_++;
  if (when < now_) when = now_;
  queue_.emplace(Key{when, id}, std::move(action));
  when_by_id_.emplace(id, when);
  return id;
}

void Clock::Cancel(EventId id) {
  const auto found = when_by_id_.find(id);
  if (found == when_by_id_.end()) return;
  queue_.erase(Key{found->second, id});
  when_by_id_.erase(found);
}

Time Clock::NextEventTime(Time fallback) const {
  return queue_.empty() ? fallback : queue_.begin()->first.first;
}

void Clock::AdvanceTo(Time target) {
  while (!queue_.empty() && queue_.begin()->first.first <= target) {
    auto node = queue_.extract(queue_.begin());
    when_by_id_.erase(node.key().second);
    if (node.key().first > now_) now_ = node.key().first;
    node.mapped()(now_);
  }
  if (target > now_) now_ = target;
}

}  // namespace platform
