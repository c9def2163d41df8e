// The keyword index on a book of 10,000 chapters: host time and emulated time to open it and
// close it again, with one PgDn or End in between, and the bytes of the document it reads.
// The emulated time is mostly the two whole-screen copies (save and restore), each word of
// which waits for a horizontal retrace.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/input_events.h"
#include "tests/support/book_file.h"
#include "tests/support/document_stack.h"
#include "tools/book/book.h"

namespace {

namespace container = viewer::container;

std::string WriteTenThousandChapterBook() {
  book::Book b;
  for (int i = 1; i <= 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Chapitre%05d", i);
    book::Chapter c;
    c.entry.name = container::PadName(name);
    c.entry.frameTop = 2;
    c.entry.frameLeft = 1;
    c.entry.frameBottom = 24;
    c.entry.frameRight = 80;
    c.lines = {"x"};
    b.chapters.push_back(std::move(c));
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("marqelot-bench-lists-" + std::to_string(::getpid())))
                               .string();
  marqelot_test::WriteBookFile(path, b);
  return path;
}

// Opens the list, gives it `scans` (extended keys) and Esc, as often as the benchmark asks.
void RunKeywordList(benchmark::State& state, std::vector<std::uint8_t> scans) {
  const std::string path = WriteTenThousandChapterBook();
  marqelot_test::DocumentStack v(400 * 1024);
  v.document.OpenDocument(path);
  const std::uint64_t bytesBefore = v.lists.DocumentBytesRead();
  const platform::Time emulatedBefore = v.machine.Now();
  for (auto _ : state) {
    for (std::uint8_t scan : scans) v.frontend.KeyAt(v.machine.Now(), {0x00, scan, 0});
    v.frontend.KeyAt(v.machine.Now(), {0x1B, 0x01, 0});
    benchmark::DoNotOptimize(v.lists.KeywordList());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["document_bytes"] =
      static_cast<double>(v.lists.DocumentBytesRead() - bytesBefore) / n;
  state.counters["emulated_ms"] =
      static_cast<double>(v.machine.Now() - emulatedBefore) / n / platform::Milliseconds(1);
  std::filesystem::remove(path);
}

void BM_KeywordListOpen10000(benchmark::State& state) {
  RunKeywordList(state, {});
}
BENCHMARK(BM_KeywordListOpen10000)->Unit(benchmark::kMillisecond);

void BM_KeywordListPgDn10000(benchmark::State& state) {
  RunKeywordList(state, {0x51});
}
BENCHMARK(BM_KeywordListPgDn10000)->Unit(benchmark::kMillisecond);

void BM_KeywordListEnd10000(benchmark::State& state) {
  RunKeywordList(state, {0x4F});
}
BENCHMARK(BM_KeywordListEnd10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
