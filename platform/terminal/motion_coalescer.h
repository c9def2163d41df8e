// Pointer motion as the machine takes it: at most one move per interval. A hand moving across
// the screen sends a report for every cell it crosses; the mouse driver redraws its pointer
// for each move it is given, and only the last position of an interval matters. Pure: the
// caller says what time it is.
#pragma once

#include <chrono>
#include <optional>

#include "platform/core/input_events.h"

namespace platform::terminal {

class MotionCoalescer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit MotionCoalescer(Clock::duration interval) : interval_(interval) {}

  // A motion report: it replaces any motion kept back.
  void Moved(const MouseEvent& move) { kept_ = move; }
  // A press or release, which carries its own position: a motion kept back is out of date.
  void Superseded() { kept_.reset(); }

  // The motion to hand over at `now`: the last one kept back, once an interval has passed
  // since the one handed over before it.
  std::optional<MouseEvent> Due(Clock::time_point now) {
    if (!kept_ || (handed_ && now - *handed_ < interval_)) return std::nullopt;
    handed_ = now;
    std::optional<MouseEvent> due = kept_;
    kept_.reset();
    return due;
  }
  // When the motion kept back becomes due; nothing when none is kept.
  std::optional<Clock::time_point> DueAt() const {
    if (!kept_) return std::nullopt;
    return handed_ ? *handed_ + interval_ : Clock::time_point{};
  }

 private:
  Clock::duration interval_;
  std::optional<MouseEvent> kept_;
  std::optional<Clock::time_point> handed_;
};

}  // namespace platform::terminal
