#include "platform/devices/raster.h"

namespace platform {

const Raster& RasterOf(VideoAdapter adapter) {
  switch (adapter) {
    case VideoAdapter::kEga:
      return kEgaRaster;
    case VideoAdapter::kCga:
      return kCgaRaster;
    case VideoAdapter::kMda:
      return kMdaRaster;
    case VideoAdapter::kVga:
      break;
  }
  return kVgaRaster;
}

namespace {

// The span at t on the raster `r`. Inlined where `r` is an adapter's own raster, every divisor
// is a constant and each division a multiplication: a polling loop makes this the hottest
// arithmetic of a screen copy that waits for a retrace at every cell.
[[gnu::always_inline]] inline StatusSpan SpanOn(const Raster& r, Time t) {
  const std::int64_t dots = DotAt(r, t);
  const std::int64_t inFrame = dots % r.DotsPerFrame();
  const std::int64_t line = inFrame / r.DotsPerLine();
  const std::int64_t character = (inFrame - line * r.DotsPerLine()) / r.dotsPerCharacter;
  const bool text = line < r.linesShown && character < r.charactersShown;
  const bool retrace = line >= r.retraceFirstLine && line < r.retraceFirstLine + r.retraceLines;
  const std::uint8_t status =
      static_cast<std::uint8_t>((text ? 0x00 : 0x01) | (retrace ? 0x08 : 0x00));
  // The status changes where a shown line's text ends, where the next shown line begins, and
  // where the vertical retrace begins and ends; the blank lines around it show one value.
  std::int64_t next = 0;  // the dot of the change, from the frame's start
  if (text) {
    next = line * r.DotsPerLine() + r.charactersShown * r.dotsPerCharacter;
  } else if (line + 1 < r.linesShown) {
    next = (line + 1) * r.DotsPerLine();
  } else if (r.retraceLines > 0 && line < r.retraceFirstLine) {
    next = r.retraceFirstLine * r.DotsPerLine();
  } else if (r.retraceLines > 0 && line < r.retraceFirstLine + r.retraceLines) {
    next = (r.retraceFirstLine + r.retraceLines) * r.DotsPerLine();
  } else {
    next = r.DotsPerFrame();  // the next frame's first line
  }
  return StatusSpan{t, DotTime(r, dots - inFrame + next), status};
}

}  // namespace

StatusSpan InputStatusSpanAt(const Raster& r, Time t) {
  if (&r == &kVgaRaster) return SpanOn(kVgaRaster, t);
  if (&r == &kEgaRaster) return SpanOn(kEgaRaster, t);
  if (&r == &kCgaRaster) return SpanOn(kCgaRaster, t);
  if (&r == &kMdaRaster) return SpanOn(kMdaRaster, t);
  return SpanOn(r, t);
}

std::uint8_t InputStatusAt(const Raster& r, Time t) {
  return InputStatusSpanAt(r, t).value;
}

Time InputStatusChangeAfter(const Raster& r, Time t) {
  return InputStatusSpanAt(r, t).until;
}

std::uint8_t VgaInputStatusAt(Time t) {
  return InputStatusAt(kVgaRaster, t);
}

Time VgaInputStatusChangeAfter(Time t) {
  return InputStatusChangeAfter(kVgaRaster, t);
}

}  // namespace platform
