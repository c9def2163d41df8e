// The entry fields as the source names them: one table that parsing and formatting share.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "viewer/document/container/container.h"

namespace book {

struct FieldPart {
  std::uint16_t viewer::container::ChapterEntry::*word = nullptr;  // a 16-bit field, or
  std::uint8_t viewer::container::ChapterEntry::*byte = nullptr;   // an 8-bit one
  std::uint16_t min = 0, max = 255;
  bool hex = false;  // written in hexadecimal (attributes and characters)
};

struct FieldRule {
  std::string_view key;
  std::vector<FieldPart> parts;
  std::string_view meaning;
};

// Every numeric field of an entry; the type and the name are handled on their own.
const std::vector<FieldRule>& EntryFields();

}  // namespace book
