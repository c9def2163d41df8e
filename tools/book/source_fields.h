// The entry fields as the source names them: one table that parsing and formatting share.
// Each key sets one or more fields of the entry table (format/container.h),
// which gives their ranges and built-in defaults.
#pragma once

#include <string_view>
#include <vector>

#include "format/container.h"

namespace book {

struct FieldPart {
  viewer::container::EntryField field;
  bool hex = false;  // written in hexadecimal (attributes and characters)
  const viewer::container::EntryFieldInfo& info() const { return viewer::container::InfoOf(field); }
};

struct FieldRule {
  std::string_view key;
  std::vector<FieldPart> parts;
  std::string_view meaning;
};

// Every numeric field of an entry; the type, the name and the body position are handled on
// their own.
const std::vector<FieldRule>& EntryFields();

}  // namespace book
