// The input status spans of an adapter's raster one after another: the span that holds any
// time, worked out whole, and then each span after it from where the last one ends, by
// additions alone. A program that waits for a retrace at every cell of a screen copy crosses
// two spans a cell; each worked out whole is a chain of 64-bit divisions.
#pragma once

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
  const StatusSpan& Next();

 private:
  // A place where the status may change: the start of a line of the frame (a line of
  // lines_per_frame is the next frame's first), or where a shown line's text ends; and its
  // dot d, from time 0, as d * period = quotient * dots_per_period + remainder, so that its
  // time, the first picosecond of d, is quotient, or quotient + 1 when remainder is not 0.
  struct Boundary {
    std::int64_t line = 0;
    bool text_end = false;
    std::int64_t quotient = 0, remainder = 0;
  };
  // A span's length in dots, as length * period = quotient * dots_per_period + remainder.
  struct Length {
    std::int64_t quotient = 0, remainder = 0;
  };

  void Start(Time t);
  void FindEnd();
  // The span that begins at `at`, and the boundary where it ends.
  void SpanFrom(const Boundary& at, Time from);
  Length LengthOf(std::int64_t dots) const;

  const Raster& raster_;
  Length text_;   // a shown line's text
  Length blank_;  // the rest of a shown line, to the next line's text
  StatusSpan span_;
  Boundary end_;  // where span_ ends, once end_known_
  bool end_known_ = false;
};

}  // namespace platform
