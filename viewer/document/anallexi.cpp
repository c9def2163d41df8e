#include "viewer/document/anallexi.h"

#include <algorithm>
#include <cstring>

namespace viewer {
namespace {

// Up to the first NUL, or the whole array. (memchr: these strings are scanned for every tag
// line of every chapter read.)
std::size_t Length(std::span<const char> s) {
  const void* end = s.empty() ? nullptr : std::memchr(s.data(), '\0', s.size());
  return end == nullptr ? s.size()
                        : static_cast<std::size_t>(static_cast<const char*>(end) - s.data());
}

// Deletes `n` characters at the front; the freed places at the end become NUL.
void DeleteFront(std::span<char> s, std::size_t n) {
  const std::size_t length = Length(s);
  n = std::min(n, length);
  std::copy(s.begin() + static_cast<std::ptrdiff_t>(n),
            s.begin() + static_cast<std::ptrdiff_t>(length), s.begin());
  std::fill(s.begin() + static_cast<std::ptrdiff_t>(length - n),
            s.begin() + static_cast<std::ptrdiff_t>(length), '\0');
}

}  // namespace

std::uint16_t ANALLEXI::TrimLeft(std::span<char> s) {
  std::size_t blanks = 0;
  const std::size_t length = Length(s);
  while (blanks < length && s[blanks] == ' ') ++blanks;
  DeleteFront(s, blanks);
  return static_cast<std::uint16_t>(length - blanks);
}

ANALLEXI::UnsignedRead ANALLEXI::ReadUnsigned(std::span<char> s) {
  TrimLeft(s);
  std::array<char, 7> digits{};
  std::size_t taken = 0;
  const std::size_t length = Length(s);
  while (taken < 5 && taken < length && s[taken] >= '0' && s[taken] <= '9') {
    digits[taken] = s[taken];
    ++taken;
  }
  DeleteFront(s, taken);
  bool converted = taken > 0;
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < taken; ++i) {
    const std::uint32_t next = number * 10 + static_cast<std::uint32_t>(digits[i] - '0');
    if (next > 0xFFFF) {
      converted = false;  // the partial number reached before the overflow stays
      break;
    }
    number = next;
  }
  return UnsignedRead{converted, static_cast<std::uint16_t>(number),
                      static_cast<std::uint16_t>(Length(s))};
}

std::uint16_t ANALLEXI::ParseNumbers(std::uint16_t count, std::span<char> s) {
  ScriptParams.fill(0);
  const std::uint16_t n = std::min<std::uint16_t>(count, kParamCount);
  for (std::uint16_t i = 1; i <= n; ++i) {
    const UnsignedRead read = ReadUnsigned(s);
    ScriptParams[i] = read.value;
    if (!read.converted) return ParseError;
    if (TrimLeft(s) == 0 && i < n) return ParseError;
  }
  return count;
}

void ANALLEXI::ExpandRuns(std::span<char> s) {
  const std::size_t capacity = s.size();
  std::size_t p = 0;
  while (p < capacity) {
    // The next FFh before the terminator that follows p (copies of a NUL may lie before p).
    const std::size_t end = p + Length(s.subspan(p));
    const void* marker = std::memchr(s.data() + p, 0xFF, end - p);
    if (marker == nullptr) return;
    p = static_cast<std::size_t>(static_cast<const char*>(marker) - s.data());
    // Count and character may be the terminator or what lies behind it in the array; past
    // the array's end they read as 00h.
    const auto at = [&](std::size_t i) { return i < capacity ? s[i] : '\0'; };
    const std::size_t count = static_cast<unsigned char>(at(p + 1));
    const char x = at(p + 2);
    const std::size_t length = Length(s);
    // The text after the sequence goes behind the copies first (memmove: the two places may
    // overlap), then the copies fill the gap; both are cut at the array's end.
    const std::size_t tail = p + 3 < length ? length - p - 3 : 0;
    const std::size_t after = std::min(p + count, capacity);
    const std::size_t moved = std::min(tail, capacity - after);
    if (moved > 0) std::memmove(s.data() + after, s.data() + p + 3, moved);
    std::memset(s.data() + p, x, after - p);
    std::fill(s.begin() + static_cast<std::ptrdiff_t>(after + moved), s.end(), '\0');
    p = after;
  }
}

}  // namespace viewer
