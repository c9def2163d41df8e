#include "tools/book/source_reference.h"

#include "tools/book/source_fields.h"

namespace book {
namespace container = viewer::container;

namespace {

constexpr std::string_view kTagSign = "\xe2\x89\xa1";  // "≡"

std::string Code(std::string_view text) {
  // A backtick inside would end the code span: the span is then set off by two.
  const std::string_view fence = text.find('`') == std::string_view::npos ? "`" : "`` ";
  std::string out(fence);
  out += text;
  out += fence == "`" ? "`" : " ``";
  return out;
}

// A table cell: a bar inside it would end the cell.
std::string Cell(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

std::string Range(const FieldPart& part) {
  const container::EntryFieldInfo& info = part.Info();
  return std::to_string(info.lowest) + "-" + std::to_string(info.highest);
}

std::string FieldsTable() {
  std::string out =
      "### Fields\n\n"
      "A field sets the chapter it is in, or (in `@book`) the chapters that follow. Numbers are "
      "decimal or `0x` hexadecimal; a field of several numbers takes them in the order shown.\n\n"
      "| Field | Values | Default | Meaning |\n|---|---|---|---|\n";
  const container::ChapterEntry defaults = container::SourceDefaults();
  for (const OtherField& f : OtherFields()) {
    if (f.key != "type") continue;
    out += "| " + Code(f.key) + " | " + std::string(f.values) + " | " +
           std::string(f.defaultValue) + " | " + std::string(f.meaning) + " |\n";
  }
  for (const FieldRule& rule : EntryFields()) {
    std::string values;
    for (const FieldPart& part : rule.parts)
      values += (values.empty() ? "" : ", ") +
                (part.label.empty() ? "" : std::string(part.label) + " ") + Range(part);
    out += "| " + Code(rule.key) + " | " + Cell(values) + " | " + Code(FieldText(rule, defaults)) +
           " | " + Cell(rule.meaning) + " |\n";
  }
  for (const OtherField& f : OtherFields()) {
    if (f.key == "type") continue;
    out += "| " + Code(f.key) + " | " + std::string(f.values) + " | " +
           std::string(f.defaultValue) + " | " + std::string(f.meaning) + " |\n";
  }
  return out;
}

std::string MarkupTable() {
  std::string out =
      "### Markup in text and tag lines\n\n"
      "| Write | Stored bytes | Meaning |\n|---|---|---|\n";
  for (const MarkupEscape& e : MarkupEscapes())
    out += "| " + Cell(Code(e.written)) + " | " + Cell(e.stored) + " | " + Cell(e.meaning) + " |\n";
  return out;
}

// What the viewer does with each tag, beside the tag table's short meaning.
std::string_view TagUse(container::TagKind kind) {
  switch (kind) {
    case container::TagKind::kPrevious:
    case container::TagKind::kNext:
      return "";
    case container::TagKind::kTitle:
      return "shown at `title:` and in the information box (Alt+I)";
    case container::TagKind::kAuthor:
    case container::TagKind::kDate:
      return "shown in the information box";
    case container::TagKind::kNote:
      return "the information box opens it";
    case container::TagKind::kButtons:
      return "Boutons, Sommaire, Aide";
    case container::TagKind::kAlias:
      return "inside this chapter, a link or tag that names NAME opens TARGET";
    case container::TagKind::kPageLength:
      return "printing takes its lines per page from it";
  }
  return "";
}

std::string TagValue(const container::HeaderTag& tag) {
  if (tag.kind == container::TagKind::kAlias)
    return "`NAME==TARGET`, each up to " + std::to_string(tag.kept) + " characters";
  if (tag.namesChapter) return "a chapter name";
  if (tag.kind == container::TagKind::kButtons) return "none";
  if (tag.kept == 0) return "a number";
  return "up to " + std::to_string(tag.kept) + " characters";
}

std::string TagsTable() {
  std::string out =
      "### Header tags\n\n"
      "A tag line is `" +
      std::string(kTagSign) +
      "` (or `=`) and the tag's three characters, "
      "then its value after one blank. The viewer ignores other tags, and the writer warns "
      "about them; it also warns about a value longer than the viewer keeps.\n\n"
      "| Tag | Value | What the viewer does with it |\n|---|---|---|\n";
  for (const container::HeaderTag& tag : container::kHeaderTags) {
    std::string name = std::string(kTagSign) + std::string(tag.letters);
    if (tag.kind == container::TagKind::kAlias)
      name = Code(name + "1") + " .. " + Code(name + "9") + ", " + Code(name + "0");
    else
      name = Code(name);
    const std::string_view use = TagUse(tag.kind);
    out += "| " + name + " | " + TagValue(tag) + " | " + std::string(tag.meaning) +
           (use.empty() ? "" : ": " + std::string(use)) + " |\n";
  }
  return out;
}

}  // namespace

std::string SourceReference() {
  return std::string(kReferenceBegin) +
         "\n\n## Reference\n\n"
         "The tables of the source's fields, markup and tags, as `marqelot-book` reads them.\n\n" +
         FieldsTable() + "\n" + MarkupTable() + "\n" + TagsTable() + "\n" +
         std::string(kReferenceEnd) + "\n";
}

std::optional<std::string> WithReference(std::string_view document, std::string_view reference) {
  const std::size_t begin = document.find(kReferenceBegin);
  if (begin == std::string_view::npos) return std::nullopt;
  const std::size_t end = document.find(kReferenceEnd, begin);
  if (end == std::string_view::npos) return std::nullopt;
  std::size_t after = end + kReferenceEnd.size();
  if (after < document.size() && document[after] == '\n') ++after;
  return std::string(document.substr(0, begin)) + std::string(reference) +
         std::string(document.substr(after));
}

}  // namespace book
