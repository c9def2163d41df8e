// ANALLEXI: the scanning routines applied to lines of chapter text. Strings are fixed-size
// character arrays worked on in place; nothing is ever written past an array's end.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "viewer/common/fixed_string.h"

namespace viewer {

class ANALLEXI {
 public:
  static constexpr std::uint16_t ParseError = 99;
  static constexpr std::size_t kParamCount = 35;

  // Entries 1..35; entry 0 is never used.
  std::array<std::uint16_t, kParamCount + 1> ScriptParams{};

  // Removes leading blanks (20h only); the length afterwards.
  template <std::size_t N>
  static std::uint16_t TrimLeft(FixedString<N>& s) {
    return TrimLeft(std::span<char>(s.data(), N));
  }
  // What ReadUnsigned took: whether a number was read (FALSE when no digit was there or the
  // number passed 65535, whose partial value up to then is kept), its value, and the length
  // of what remains of the text.
  struct UnsignedRead {
    bool converted = false;
    std::uint16_t value = 0;
    std::uint16_t rest = 0;
  };
  // Reads up to five digits from the front of s (after its blanks) and removes them from s.
  template <std::size_t N>
  UnsignedRead ReadUnsigned(FixedString<N>& s) {
    return ReadUnsigned(std::span<char>(s.data(), N));
  }
  // Reads `count` numbers separated by blanks into ScriptParams[1..count]; count, or
  // ParseError. s keeps what follows the last number, without its leading blanks.
  template <std::size_t N>
  std::uint16_t ParseNumbers(std::uint16_t count, FixedString<N>& s) {
    return ParseNumbers(count, std::span<char>(s.data(), N));
  }
  // Replaces every FFh n c by n copies of c, cutting at the array's end.
  template <std::size_t N>
  static void ExpandRuns(FixedString<N>& s) {
    ExpandRuns(std::span<char>(s.data(), N));
  }

  // The same on a raw character array (its whole size is the capacity).
  static std::uint16_t TrimLeft(std::span<char> s);
  UnsignedRead ReadUnsigned(std::span<char> s);
  std::uint16_t ParseNumbers(std::uint16_t count, std::span<char> s);
  static void ExpandRuns(std::span<char> s);
};

}  // namespace viewer
