// The input status spans of an adapter's raster one after another: the span that holds any
// time, worked out whole, and then each span after it from where the last one ends, by
// additions alone. A program that waits for a retrace at every cell of a screen copy crosses
// two spans a cell; each worked out whole is a chain of 64-bit divisions.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/time.h"
#include "platform/devices/raster.h"

namespace platform {

class StatusWalk {
 public:
  explicit StatusWalk(const Raster& raster);

  // The span that holds t.
  const StatusSpan& At(Time t) {
    if (t < span_.from || t >= span_.until) Start(t);
    return span_;
  }

  // The span that begins where the one At or Next gave last ends: the same as At(its until).
  const StatusSpan& Next() {
    if (!endKnown_) FindEnd();
    const std::int64_t at = end_;
    Step step;
    if (at < lastTextEnd_) {
      // A shown line's text (even) or the blanking after it (odd).
      const bool blank = (at & 1) != 0;
      step = blank ? blank_ : text_;
      step.value = static_cast<std::uint8_t>(
          (blank ? 0x01 : 0x00) | (at >= retraceBegins_ && at < retraceEnds_ ? 0x08 : 0x00));
    } else {
      step = tail_[at - lastTextEnd_];
    }
    end_ = at + 1 == boundaries_ ? 0 : at + 1;
    // The new end's dot times the period, split by dotsPerPeriod: the remainder carries.
    quotient_ += step.quotient;
    remainder_ += step.remainder;
    const bool carry = remainder_ >= raster_.dotsPerPeriod;
    quotient_ += carry ? 1 : 0;
    remainder_ -= carry ? raster_.dotsPerPeriod : 0;
    span_ = StatusSpan{span_.until, quotient_ + (remainder_ != 0 ? 1 : 0), step.value};
    return span_;
  }

 private:
  // A span's length in dots, as length * period = quotient * dotsPerPeriod + remainder, and
  // the status it shows.
  struct Step {
    std::int64_t quotient = 0, remainder = 0;
    std::uint8_t value = 0;
  };

  void Start(Time t);
  // Where span_ ends: its boundary's number and its dot, split as quotient_ and remainder_.
  void FindEnd();
  Step StepOf(std::int64_t dots, std::uint8_t value) const;

  const Raster& raster_;
  // The places in a frame where the status may change, numbered in order: 2L where shown line
  // L's text begins and 2L + 1 where it ends; after the last shown line's text, the starts of
  // the lines where the status changes again below the text (the vertical retrace's first line
  // and the one after it); the next frame's first line is 0 again.
  std::int64_t boundaries_ = 0;
  std::int64_t lastTextEnd_ = 0;
  std::int64_t retraceBegins_ = 0, retraceEnds_ = 0;  // text boundaries in the retrace lines
  Step text_, blank_;
  // The spans from the last shown line's text end to the frame's end, and the lines at which
  // each begins (the first, the text end, on the last shown line).
  std::array<Step, 3> tail_{};
  std::array<std::int64_t, 3> tailLine_{};
  StatusSpan span_;
  // The boundary where span_ ends, once endKnown_; its dot d as
  // d * period = quotient_ * dotsPerPeriod + remainder_, so that its time, the first
  // picosecond of d, is quotient_, or quotient_ + 1 when remainder_ is not 0.
  std::int64_t end_ = 0;
  std::int64_t quotient_ = 0, remainder_ = 0;
  bool endKnown_ = false;
};

}  // namespace platform
