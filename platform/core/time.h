// Emulated time. One unit is a picosecond: fine enough for the 28.322 MHz VGA dot clock and
// the 1.193 MHz PIT clock to accumulate without drift, wide enough for 106 days of run time.
#pragma once

#include <cstdint>

namespace platform {

using Time = std::int64_t;  // picoseconds since the machine was switched on

inline constexpr Time kPicosecond = 1;
inline constexpr Time kNanosecond = 1'000;
inline constexpr Time kMicrosecond = 1'000'000;
inline constexpr Time kMillisecond = 1'000'000'000;
inline constexpr Time kSecond = 1'000'000'000'000;
// Later than any time a machine reaches: "never" for a state that no time changes.
inline constexpr Time kNever = INT64_MAX;

inline constexpr Time Microseconds(std::int64_t n) {
  return n * kMicrosecond;
}
inline constexpr Time Milliseconds(std::int64_t n) {
  return n * kMillisecond;
}
inline constexpr Time Seconds(std::int64_t n) {
  return n * kSecond;
}
inline constexpr double ToSeconds(Time t) {
  return static_cast<double>(t) / kSecond;
}

}  // namespace platform
