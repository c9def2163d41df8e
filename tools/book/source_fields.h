// The source's own tables: the entry fields as the source names them, the fields that are no
// entry number, and the escapes of the markup. Parsing, formatting, the messages and the
// reference of docs/book-source.md (marqelot-book help-source) all read them. Each key sets
// one or more fields of the entry table (format/container.h), which gives their ranges and
// built-in defaults.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/container.h"

namespace book {

struct FieldPart {
  viewer::container::EntryField field;
  bool hex = false;        // written in hexadecimal (attributes and characters)
  std::string_view label;  // what the number is, for a field of several; empty for one
  const viewer::container::EntryFieldInfo& Info() const { return viewer::container::InfoOf(field); }
};

struct FieldRule {
  std::string_view key;
  std::vector<FieldPart> parts;
  std::string_view meaning;
};

// Every numeric field of an entry; the type, the name and the body position are handled on
// their own.
const std::vector<FieldRule>& EntryFields();
// A field's value in `entry`, as the source writes it ("2 1 24 80", "0x1F 0x1F 0x1E").
std::string FieldText(const FieldRule& rule, const viewer::container::ChapterEntry& entry);

// The fields that are not numbers of the entry: type, shares, contents.
struct OtherField {
  std::string_view key, values, defaultValue, meaning;
};
const std::vector<OtherField>& OtherFields();

// The escapes of text and tag lines.
struct MarkupEscape {
  std::string_view written;  // as the reference shows it: "\a{4F}"
  std::string_view form;     // as a message lists it: "\a{HH}"
  std::string_view stored;
  std::string_view meaning;
};
const std::vector<MarkupEscape>& MarkupEscapes();
// "\\ \t ... or \x{HH ..}": the escapes, for a message.
std::string EscapeForms();

}  // namespace book
