#include "platform/devices/status_walk.h"

namespace platform {

StatusWalk::StatusWalk(const Raster& raster) : raster_(raster) {
  const Raster& r = raster;
  const std::int64_t text = r.characters_shown * r.dots_per_character;
  const std::int64_t retrace_end = r.retrace_first_line + r.retrace_lines;
  text_ = StepOf(text, 0);
  blank_ = StepOf(r.DotsPerLine() - text, 0);
  last_text_end_ = 2 * r.lines_shown - 1;
  retrace_begins_ = r.retrace_lines > 0 ? 2 * r.retrace_first_line : 0;
  retrace_ends_ = r.retrace_lines > 0 ? 2 * retrace_end : 0;
  // Below the text, as the raster's status changes there: blank to the vertical retrace, the
  // retrace, blank to the frame's end; or blank to the frame's end when it shows none.
  std::int64_t line = r.lines_shown - 1;
  std::int64_t dot = line * r.DotsPerLine() + text;
  int steps = 0;
  while (line < r.lines_per_frame) {
    const bool retrace = line >= r.retrace_first_line && line < retrace_end;
    std::int64_t next = r.lines_per_frame;
    if (r.retrace_lines > 0 && line < r.retrace_first_line) {
      next = r.retrace_first_line;
    } else if (r.retrace_lines > 0 && line < retrace_end) {
      next = retrace_end;
    }
    tail_line_[steps] = line;
    tail_[steps] = StepOf(next * r.DotsPerLine() - dot, retrace ? 0x09 : 0x01);
    ++steps;
    line = next;
    dot = next * r.DotsPerLine();
  }
  boundaries_ = last_text_end_ + steps;
}

StatusWalk::Step StatusWalk::StepOf(std::int64_t dots, std::uint8_t value) const {
  // A frame's dots times a period stay within 64 bits on every adapter.
  const std::int64_t product = dots * raster_.period;
  return Step{product / raster_.dots_per_period, product % raster_.dots_per_period, value};
}

void StatusWalk::Start(Time t) {
  span_ = InputStatusSpanAt(raster_, t);
  end_known_ = false;  // worked out when a walk goes on from here: reads alone never need it
}

void StatusWalk::FindEnd() {
  const Raster& r = raster_;
  const std::int64_t dot = DotAt(r, span_.until);
  const std::int64_t in_frame = dot % r.DotsPerFrame();
  const std::int64_t line = in_frame / r.DotsPerLine();
  const bool text_end = in_frame != line * r.DotsPerLine();
  if (line < r.lines_shown) {
    end_ = 2 * line + (text_end ? 1 : 0);
  } else {
    end_ = last_text_end_;
    while (tail_line_[end_ - last_text_end_] != line) ++end_;
  }
  // dot * period, split as dot is: whole periods' worth of dots, and the dots left over.
  const std::int64_t left = dot % r.dots_per_period * r.period;
  quotient_ = dot / r.dots_per_period * r.period + left / r.dots_per_period;
  remainder_ = left % r.dots_per_period;
  end_known_ = true;
}

}  // namespace platform
