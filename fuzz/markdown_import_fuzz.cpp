// libFuzzer entry: any bytes as a Markdown file through marqelot-book import. Whatever the
// document, the source it gives must build without an error (names, line lengths, markup).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tools/book/markdown_import.h"
#include "tools/book/source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view markdown(reinterpret_cast<const char*>(data), size);
  const book::ImportResult imported = book::ImportMarkdown(markdown, "fuzz.md");
  const book::ParseResult parsed = book::ParseSource({{"fuzz.book", imported.source}});
  for (const book::Diagnostic& d : parsed.diagnostics) {
    if (!d.error) continue;
    std::fprintf(stderr, "%s\n--- source ---\n%s", d.ToString().c_str(), imported.source.c_str());
    std::abort();
  }
  return 0;
}
