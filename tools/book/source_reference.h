// The reference of the source's fields, markup and header tags, written from the writer's own
// tables (marqelot-book help-source), so that docs/book-source.md cannot drift from what the
// writer reads. It is Markdown, between two marker lines that a document may hold it in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace book {

inline constexpr std::string_view kReferenceBegin =
    "<!-- The reference below is written by `marqelot-book help-source` from the writer's own "
    "tables. -->";
inline constexpr std::string_view kReferenceEnd = "<!-- End of the generated reference. -->";

// The reference, its marker lines included.
std::string SourceReference();

// `document` with the text from its begin marker line to its end marker line replaced by
// `reference`; nothing when it lacks the markers.
std::optional<std::string> WithReference(std::string_view document, std::string_view reference);

}  // namespace book
