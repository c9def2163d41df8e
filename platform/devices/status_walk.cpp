#include "platform/devices/status_walk.h"

namespace platform {

StatusWalk::StatusWalk(const Raster& raster) : raster_(raster) {
  const std::int64_t text = raster.characters_shown * raster.dots_per_character;
  text_ = LengthOf(text);
  blank_ = LengthOf(raster.DotsPerLine() - text);
}

StatusWalk::Length StatusWalk::LengthOf(std::int64_t dots) const {
  // A frame's dots times a period stay within 64 bits on every adapter.
  const std::int64_t product = dots * raster_.period;
  return Length{product / raster_.dots_per_period, product % raster_.dots_per_period};
}

void StatusWalk::Start(Time t) {
  span_ = InputStatusSpanAt(raster_, t);
  end_known_ = false;  // worked out when a walk goes on from here: reads alone never need it
}

void StatusWalk::FindEnd() {
  const Raster& r = raster_;
  const std::int64_t dot = DotAt(r, span_.until);
  const std::int64_t in_frame = dot % r.DotsPerFrame();
  end_.line = in_frame / r.DotsPerLine();
  end_.text_end = in_frame != end_.line * r.DotsPerLine();
  // dot * period, split as dot is: whole periods' worth of dots, and the dots left over.
  const std::int64_t left = dot % r.dots_per_period * r.period;
  end_.quotient = dot / r.dots_per_period * r.period + left / r.dots_per_period;
  end_.remainder = left % r.dots_per_period;
  end_known_ = true;
}

const StatusSpan& StatusWalk::Next() {
  const Raster& r = raster_;
  if (!end_known_) FindEnd();
  const Boundary at = end_;
  const bool text = at.line < r.lines_shown && !at.text_end;
  const bool retrace =
      at.line >= r.retrace_first_line && at.line < r.retrace_first_line + r.retrace_lines;
  // The status changes where a shown line's text ends, where the next shown line begins, and
  // where the vertical retrace begins and ends; the blank lines around it show one value.
  Boundary next = at;
  Length length = text_;
  if (text) {
    next.text_end = true;
  } else {
    if (at.line + 1 < r.lines_shown) {
      next.line = at.line + 1;
    } else if (r.retrace_lines > 0 && at.line < r.retrace_first_line) {
      next.line = r.retrace_first_line;
    } else if (r.retrace_lines > 0 && at.line < r.retrace_first_line + r.retrace_lines) {
      next.line = r.retrace_first_line + r.retrace_lines;
    } else {
      next.line = r.lines_per_frame;
    }
    next.text_end = false;
    const std::int64_t dots = (next.line - at.line) * r.DotsPerLine() -
                              (at.text_end ? r.characters_shown * r.dots_per_character : 0);
    length = at.text_end && next.line == at.line + 1 ? blank_ : LengthOf(dots);
  }
  next.quotient += length.quotient;
  next.remainder += length.remainder;
  if (next.remainder >= r.dots_per_period) {
    next.remainder -= r.dots_per_period;
    ++next.quotient;
  }
  if (next.line == r.lines_per_frame) next.line = 0;
  const Time from = span_.until;
  span_ = StatusSpan{from, next.quotient + (next.remainder != 0 ? 1 : 0),
                     static_cast<std::uint8_t>((text ? 0x00 : 0x01) | (retrace ? 0x08 : 0x00))};
  end_ = next;
  return span_;
}

}  // namespace platform
