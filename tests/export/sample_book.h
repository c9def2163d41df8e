// The sample book (examples/livre) for the export's tests: its document behind a small DOS
// image, as the viewer and the export both read it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/book_file.h"
#include "tools/book/source.h"

namespace marqelot_test {

inline book::Book SampleBook() {
  std::vector<std::filesystem::path> paths;
  for (const auto& item : std::filesystem::directory_iterator(MARQELOT_SAMPLE_DIR))
    if (item.path().extension() == ".book") paths.push_back(item.path());
  std::sort(paths.begin(), paths.end());
  std::vector<book::SourceFile> files;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    files.push_back({path.string(), std::string((std::istreambuf_iterator<char>(in)),
                                                std::istreambuf_iterator<char>())});
  }
  book::ParseResult parsed = book::ParseSource(std::move(files));
  if (!parsed.Ok()) throw std::runtime_error("the sample book does not parse");
  return std::move(parsed.book);
}

}  // namespace marqelot_test
