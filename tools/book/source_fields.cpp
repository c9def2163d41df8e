#include "tools/book/source_fields.h"

#include <cstdio>

namespace book {

using F = viewer::container::EntryField;

const std::vector<FieldRule>& EntryFields() {
  static const std::vector<FieldRule> kFields = {
      {"background", {{F::background, false, ""}}, "show the chapter `Fond` + three digits first"},
      {"frame",
       {{F::frameTop, false, "top"},
        {F::frameLeft, false, "left"},
        {F::frameBottom, false, "bottom"},
        {F::frameRight, false, "right"}},
       "the frame's edges; the text lies inside"},
      {"frame-style", {{F::frameStyle, false, ""}}, "0 draws no frame"},
      {"shadow", {{F::shadow, false, ""}}, "drop shadow"},
      {"colours",
       {{F::upperAttribute, true, "upper"},
        {F::lowerAttribute, true, "lower"},
        {F::textAttribute, true, "text"}},
       "frame edges and text attributes"},
      {"link-colours",
       {{F::selectedLinkAttribute, true, "selected"}, {F::linkAttribute, true, "link"}},
       "attributes of the selected link and of links"},
      {"link-chars",
       {{F::linkOpen, true, "open"}, {F::linkClose, true, "close"}},
       "the characters that open and close a link"},
      {"markers", {{F::showLinkMarkers, false, ""}}, "link characters drawn visibly"},
      {"print", {{F::printAllowed, false, ""}}, "the chapter may be printed"},
      {"status",
       {{F::statusRow, false, "row (0: none)"},
        {F::statusColumn, false, "column"},
        {F::statusAttribute, true, "attribute"}},
       "position indicator (15 columns: line, \"/\", total, print mark)"},
      {"title",
       {{F::titleRow, false, "row (0: none)"},
        {F::titleColumn, false, "column"},
        {F::titleAttribute, true, "attribute"}},
       "where `\xe2\x89\xa1TIT` is shown"},
      {"reserved", {{F::reserved, false, ""}}, "the entry's unused byte"},
  };
  return kFields;
}

std::string FieldText(const FieldRule& rule, const viewer::container::ChapterEntry& entry) {
  std::string value;
  for (const FieldPart& part : rule.parts) {
    const unsigned n = viewer::container::NumberOf(entry, part.field);
    if (!value.empty()) value += ' ';
    if (part.hex) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02X", n);
      value += text;
    } else {
      value += std::to_string(n);
    }
  }
  return value;
}

const std::vector<OtherField>& OtherFields() {
  static const std::vector<OtherField> kFields = {
      {"type", "`T`, `N`, `E`", "`T`", "text page, note shown over its page, scripted screen"},
      {"shares", "a chapter name, after one blank as with `@chapter`", "",
       "this chapter shows the body of an earlier one and has no lines"},
      {"contents", "`none`, in `@book` only", "",
       "the book has no chapter `Sommaire` on purpose (the viewer cannot start without it)"},
  };
  return kFields;
}

const std::vector<MarkupEscape>& MarkupEscapes() {
  static const std::vector<MarkupEscape> kEscapes = {
      {"\\a{4F}", "\\a{HH}", "0Dh 4Fh",
       "from here on, attribute 4Fh (hexadecimal, 00 to FF); `\\a{0D}` is stored 0Dh 0Dh 0Dh, "
       "since the viewer reads 0Dh 0Dh y as attribute 00h and drops y"},
      {"\\t", "\\t", "09h", "a tab: four blanks"},
      {"\\r{10}-", "\\r{N}", "FFh 0Ah `-`",
       "ten copies of the character that follows (count 1-255)"},
      {"\\(", "\\(", "the chapter's opening link character",
       "a link opens; its text names the target chapter"},
      {"\\)", "\\)", "the chapter's closing link character", "the link closes"},
      {"\\|", "\\|", "F0h", "inside a link: the rest, up to `\\)`, is the hidden target"},
      {"\\x{01 FF}", "\\x{HH ..}", "those bytes", "raw bytes in hexadecimal"},
      {"\\\\", "\\\\", "5Ch", "a backslash"},
  };
  return kEscapes;
}

std::string EscapeForms() {
  // In the order a writer reaches for them: the backslash itself first.
  const std::vector<MarkupEscape>& all = MarkupEscapes();
  std::vector<std::string_view> forms;
  for (const MarkupEscape& e : all)
    if (e.form == "\\\\") forms.insert(forms.begin(), e.form);
  for (const MarkupEscape& e : all)
    if (e.form != "\\\\" && e.form[1] != 'a' && e.form[1] != 'r' && e.form[1] != 'x')
      forms.push_back(e.form);
  for (const MarkupEscape& e : all)
    if (e.form[1] == 'a' || e.form[1] == 'r' || e.form[1] == 'x') forms.push_back(e.form);
  std::string out;
  for (std::size_t i = 0; i < forms.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == forms.size() ? " or " : " ") + std::string(forms[i]);
  return out;
}

}  // namespace book
