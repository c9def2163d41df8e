// Names for the rows of value-parameterised tables. ctest lists each row under its name, so a
// name is a few readable words (letters, digits and '_' only), never the parameter's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace marqelot_test {

// The letters and digits of `text` as one word, each word in it capitalised and numbers kept
// apart by '_': "last dot of a line" gives "LastDotOfALine", "2025 3 14" gives "2025_3_14".
// At most 40 characters; "Empty" for a text without letters or digits.
inline std::string WordName(std::string_view text) {
  constexpr std::size_t kMost = 40;
  std::string name;
  bool boundary = true;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || !std::isalnum(u)) {
      boundary = true;
      continue;
    }
    if (boundary && !name.empty() && std::isdigit(u) &&
        std::isdigit(static_cast<unsigned char>(name.back()))) {
      name += '_';
    }
    name += boundary ? static_cast<char>(std::toupper(u)) : c;
    boundary = false;
    if (name.size() >= kMost) break;
  }
  return name.empty() ? "Empty" : name;
}

// Row `index` of a table, named by `text`: the row's number first, so that rows whose words
// agree stay apart ("3_LastDotOfALine").
inline std::string RowName(std::size_t index, std::string_view text) {
  return std::to_string(index) + "_" + WordName(text);
}

// `value` in hexadecimal as the PC books write it: "1Fh".
inline std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

// The generator for a table whose rows carry their own words in `Field`.
template <auto Field>
struct RowNamedBy {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return RowName(info.index, info.param.*Field);
  }
};

}  // namespace marqelot_test
