// The viewer's strings: fixed-size character arrays that end at their first NUL or at the end
// of the array. Assigning a longer text cuts it; an array filled to the last place has no
// terminator. Text inside the viewer is CP437 bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace viewer {

template <std::size_t N>
class FixedString {
 public:
  static constexpr std::size_t kCapacity = N;

  constexpr FixedString() = default;
  constexpr FixedString(std::string_view text) { Assign(text); }  // NOLINT: strings convert

  // Copies `text` up to its first NUL, cut to the array's size; the rest becomes NUL.
  constexpr void Assign(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    const std::size_t n = std::min(text.size(), N);
    std::fill(chars_.begin(), chars_.end(), '\0');
    std::copy_n(text.begin(), n, chars_.begin());
  }
  template <std::size_t M>
  constexpr void Assign(const FixedString<M>& other) {
    Assign(other.View());
  }
  // Appends as much of `text` as fits.
  constexpr void Append(std::string_view text) {
    const std::size_t length = Length();
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    const std::size_t n = std::min(text.size(), N - length);
    std::copy_n(text.begin(), n, chars_.begin() + static_cast<std::ptrdiff_t>(length));
  }

  // Characters up to the first NUL or the end of the array (found by memchr at run time: a
  // chapter's reading asks this of every tag line and name it meets).
  constexpr std::size_t Length() const {
    const char* end = std::char_traits<char>::find(chars_.data(), N, '\0');
    return end == nullptr ? N : static_cast<std::size_t>(end - chars_.data());
  }
  constexpr bool Empty() const { return N == 0 || chars_[0] == '\0'; }
  constexpr std::string_view View() const { return std::string_view(chars_.data(), Length()); }
  constexpr void Clear() { std::fill(chars_.begin(), chars_.end(), '\0'); }

  // Raw access to every place of the array, terminator or not.
  constexpr char& operator[](std::size_t i) { return chars_[i]; }
  constexpr char operator[](std::size_t i) const { return chars_[i]; }
  constexpr char* data() { return chars_.data(); }
  constexpr const char* data() const { return chars_.data(); }

  template <std::size_t M>
  constexpr bool operator==(const FixedString<M>& other) const {
    return View() == other.View();
  }
  constexpr bool operator==(std::string_view text) const { return View() == text; }

 private:
  std::array<char, N> chars_{};
};

}  // namespace viewer
