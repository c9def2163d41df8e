#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/document_fuzz_core.h"

namespace {

TEST(FuzzCorpus, EveryInputRunsToItsEnd) {
  std::size_t files = 0;
  for (const auto& item : std::filesystem::directory_iterator(MARQELOT_CORPUS)) {
    std::ifstream in(item.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    SCOPED_TRACE(item.path().filename().string());
    fuzz::RunDocument(bytes.data(), bytes.size());
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
