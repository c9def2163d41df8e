#include "platform/devices/status_walk.h"

namespace platform {

StatusWalk::StatusWalk(const Raster& raster) : raster_(raster) {
  const Raster& r = raster;
  const std::int64_t text = r.charactersShown * r.dotsPerCharacter;
  const std::int64_t retraceEnd = r.retraceFirstLine + r.retraceLines;
  text_ = StepOf(text, 0);
  blank_ = StepOf(r.DotsPerLine() - text, 0);
  lastTextEnd_ = 2 * r.linesShown - 1;
  retraceBegins_ = r.retraceLines > 0 ? 2 * r.retraceFirstLine : 0;
  retraceEnds_ = r.retraceLines > 0 ? 2 * retraceEnd : 0;
  // Below the text, as the raster's status changes there: blank to the vertical retrace, the
  // retrace, blank to the frame's end; or blank to the frame's end when it shows none.
  std::int64_t line = r.linesShown - 1;
  std::int64_t dot = line * r.DotsPerLine() + text;
  int steps = 0;
  while (line < r.linesPerFrame) {
    const bool retrace = line >= r.retraceFirstLine && line < retraceEnd;
    std::int64_t next = r.linesPerFrame;
    if (r.retraceLines > 0 && line < r.retraceFirstLine) {
      next = r.retraceFirstLine;
    } else if (r.retraceLines > 0 && line < retraceEnd) {
      next = retraceEnd;
    }
    tailLine_[steps] = line;
    tail_[steps] = StepOf(next * r.DotsPerLine() - dot, retrace ? 0x09 : 0x01);
    ++steps;
    line = next;
    dot = next * r.DotsPerLine();
  }
  boundaries_ = lastTextEnd_ + steps;
}

StatusWalk::Step StatusWalk::StepOf(std::int64_t dots, std::uint8_t value) const {
  // A frame's dots times a period stay within 64 bits on every adapter.
  const std::int64_t product = dots * raster_.period;
  return Step{product / raster_.dotsPerPeriod, product % raster_.dotsPerPeriod, value};
}

void StatusWalk::Start(Time t) {
  span_ = InputStatusSpanAt(raster_, t);
  endKnown_ = false;  // worked out when a walk goes on from here: reads alone never need it
}

void StatusWalk::FindEnd() {
  const Raster& r = raster_;
  const std::int64_t dot = DotAt(r, span_.until);
  const std::int64_t inFrame = dot % r.DotsPerFrame();
  const std::int64_t line = inFrame / r.DotsPerLine();
  const bool textEnd = inFrame != line * r.DotsPerLine();
  if (line < r.linesShown) {
    end_ = 2 * line + (textEnd ? 1 : 0);
  } else {
    end_ = lastTextEnd_;
    while (tailLine_[end_ - lastTextEnd_] != line) ++end_;
  }
  // dot * period, split as dot is: whole periods' worth of dots, and the dots left over.
  const std::int64_t left = dot % r.dotsPerPeriod * r.period;
  quotient_ = dot / r.dotsPerPeriod * r.period + left / r.dotsPerPeriod;
  remainder_ = left % r.dotsPerPeriod;
  endKnown_ = true;
}

}  // namespace platform
