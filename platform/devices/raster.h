// The 80 x 25 text rasters of the display adapters, and the input status #1 that each shows
// from the emulated clock: display disabled (bit 0) outside a shown line's text, vertical
// retrace (bit 3) during the sync the status port shows.
#pragma once

#include <cstdint>

#include "platform/core/settings.h"
#include "platform/core/time.h"

namespace platform {

// An adapter's 80 x 25 text raster: its dot clock as dots per period of picoseconds, the
// character cell's width in dots, and the lines and characters of a frame.
struct Raster {
  std::int64_t dotsPerPeriod;
  Time period;
  std::int64_t dotsPerCharacter;
  std::int64_t charactersPerLine;
  std::int64_t charactersShown;
  std::int64_t linesPerFrame;
  std::int64_t linesShown;
  std::int64_t retraceFirstLine;  // the vertical sync that the status port shows
  std::int64_t retraceLines;      // 0: the status port shows no vertical retrace

  constexpr std::int64_t DotsPerLine() const { return dotsPerCharacter * charactersPerLine; }
  constexpr std::int64_t DotsPerFrame() const { return DotsPerLine() * linesPerFrame; }
};

// The VGA in its 400-line text modes: 28.322 MHz dots, 9-dot characters, 100 characters a line
// (80 shown), 449 lines a frame (400 shown, vertical sync on lines 412-413): a line of
// 31.778 us, a frame of 14.268 ms (70.086 Hz).
inline constexpr Raster kVgaRaster{28'322, 1'000'000'000, 9, 100, 80, 449, 400, 412, 2};
// The EGA on its enhanced colour display, 350 lines: 16.257 MHz dots, 8-dot characters, 93
// characters a line, 365 lines a frame, sync from line 350 for 13 lines (its BIOS's CRTC values
// 5Bh, 6Ch, 5Eh and 2Bh): a line of 45.77 us (21.85 kHz), a frame of 16.71 ms (59.86 Hz).
inline constexpr Raster kEgaRaster{16'257, 1'000'000'000, 8, 93, 80, 365, 350, 350, 13};
// The CGA in 80-column text: 14.31818 MHz dots, 8-dot characters, 114 characters a line, 262
// lines a frame (200 shown), its 6845's 16-line vertical sync from line 224: a line of
// 63.69 us (15.70 kHz), a frame of 16.69 ms (59.92 Hz).
inline constexpr Raster kCgaRaster{1'431'818, 100'000'000'000, 8, 114, 80, 262, 200, 224, 16};
// The monochrome adapter: 16.257 MHz dots, 9-dot characters, 98 characters a line, 370 lines
// a frame (350 shown): a line of 54.26 us (18.43 kHz), a frame of 20.07 ms (49.82 Hz). Its
// status port shows the horizontal drive only.
inline constexpr Raster kMdaRaster{16'257, 1'000'000'000, 9, 98, 80, 370, 350, 0, 0};

// The dot the raster is at, at time t, and the first picosecond of dot d: exact inverses.
// Whole periods hold whole dots, so each splits into its whole part and a remainder whose
// product stays within 64 bits (a status read is the hottest port of a polling loop).
[[gnu::always_inline]] inline std::int64_t DotAt(const Raster& r, Time t) {
  return t / r.period * r.dotsPerPeriod + t % r.period * r.dotsPerPeriod / r.period;
}
[[gnu::always_inline]] inline Time DotTime(const Raster& r, std::int64_t d) {
  return d / r.dotsPerPeriod * r.period +
         (d % r.dotsPerPeriod * r.period + r.dotsPerPeriod - 1) / r.dotsPerPeriod;
}

const Raster& RasterOf(VideoAdapter adapter);
// Input status #1 as the raster gives it at time t: bit 0 display disabled, bit 3 vertical
// retrace (when the raster shows one), the other bits 0.
std::uint8_t InputStatusAt(const Raster& raster, Time t);
// Input status #1 at t and the span of time from t over which it holds: `until` is the first
// picosecond at which it differs.
struct StatusSpan {
  Time from = 1, until = 0;  // the default is empty
  std::uint8_t value = 0;
};
StatusSpan InputStatusSpanAt(const Raster& raster, Time t);
// The first time after t at which input status #1 differs from its value at t.
Time InputStatusChangeAfter(const Raster& raster, Time t);

// Input status #1 and its next change on the VGA.
std::uint8_t VgaInputStatusAt(Time t);
Time VgaInputStatusChangeAfter(Time t);

}  // namespace platform
