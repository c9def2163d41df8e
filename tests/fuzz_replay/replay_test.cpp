#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "format/container.h"
#include "fuzz/document_fuzz_core.h"
#include "fuzz/document_section_check.h"
#include "fuzz/input_decoder_check.h"
#include "fuzz/reading_state_check.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both images must put the document where the viewer looks for it, or every run would end at
// the missing signature and fuzz nothing behind it.
TEST(FuzzImages, PutTheDocumentWhereTheViewerFindsIt) {
  const std::uint8_t document[] = {'O', 'R', 'P'};
  for (const fuzz::BookImage kind : {fuzz::BookImage::kMz, fuzz::BookImage::kElf}) {
    const std::vector<std::uint8_t> file = fuzz::WrapDocument(kind, document, sizeof document);
    viewer::container::MemorySource source(file);
    const std::uint32_t start = viewer::container::DocumentStart(source);
    EXPECT_EQ(start, file.size() - sizeof document)
        << (kind == fuzz::BookImage::kMz ? "MZ" : "ELF");
    EXPECT_EQ(viewer::container::ElfImageEnd(source).valid, kind == fuzz::BookImage::kElf);
  }
}

// Every seed through one runner, as a fuzzing process runs them: each run starts from a reset
// machine, so an input that breaks what the next one finds fails here too.
void ReplayDocuments(fuzz::BookImage kind) {
  fuzz::DocumentRunner runner(kind, fuzz::AbsentNameBox::kShow);
  std::size_t files = 0;
  for (const auto& item : std::filesystem::directory_iterator(MARQELOT_CORPUS)) {
    const std::vector<std::uint8_t> bytes = ReadFile(item.path());
    SCOPED_TRACE(item.path().filename().string());
    runner.Run(bytes.data(), bytes.size());
    ++files;
  }
  EXPECT_GT(files, 0u);
}

TEST(FuzzCorpus, EveryDocumentRunsToItsEndBehindTheDosImage) {
  ReplayDocuments(fuzz::BookImage::kMz);
}

TEST(FuzzCorpus, EveryDocumentRunsToItsEndBehindTheNativeImage) {
  ReplayDocuments(fuzz::BookImage::kElf);
}

TEST(FuzzCorpus, EveryReadingStateDecodesToNothingOrRoundTrips) {
  std::size_t files = 0;
  for (const auto& item : std::filesystem::directory_iterator(MARQELOT_STATE_CORPUS)) {
    const std::vector<std::uint8_t> bytes = ReadFile(item.path());
    EXPECT_TRUE(fuzz::ReadingStateRoundTrips(bytes.data(), bytes.size()))
        << item.path().filename().string();
    ++files;
  }
  EXPECT_GT(files, 0u);
}

// Real key and mouse input for each terminal kind, whole and cut between reads: mouse cells
// stay on the PC's screen and nothing is left pending once the escape timeout has passed.
TEST(FuzzCorpus, EveryTerminalInputKeepsTheDecodersContract) {
  std::size_t files = 0;
  for (const auto& item : std::filesystem::directory_iterator(MARQELOT_DECODER_CORPUS)) {
    const std::vector<std::uint8_t> bytes = ReadFile(item.path());
    EXPECT_TRUE(fuzz::InputDecoderKeepsItsContract(bytes.data(), bytes.size()))
        << item.path().filename().string();
    ++files;
  }
  EXPECT_GT(files, 0u);
}

// Native programs, with and without a document section, damaged or not: read as books, and
// given to the writer as viewers, whose books the reader finds and reads whole.
TEST(FuzzCorpus, EveryProgramFileKeepsTheDocumentSectionsContract) {
  std::size_t files = 0;
  for (const auto& item : std::filesystem::directory_iterator(MARQELOT_SECTION_CORPUS)) {
    const std::vector<std::uint8_t> bytes = ReadFile(item.path());
    EXPECT_TRUE(fuzz::DocumentSectionKeepsItsContract(bytes.data(), bytes.size()))
        << item.path().filename().string();
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
