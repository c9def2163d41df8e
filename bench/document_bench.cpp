// The document's costs on the host: look-ups in an index of 10,000 chapters (entries read and
// time per look-up), loading a chapter of 100,000 lines (MB/s), and the emulated heap and the
// host memory a stored line takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/book_file.h"
#include "tests/support/document_stack.h"
#include "tools/book/book.h"

namespace {

using Viewer = marqelot_test::DocumentStack;
using marqelot_test::PageChapter;

std::string WriteBook(const book::Book& b, const std::string& tag) {
  // The tag keeps the two benchmarks' books apart and the process id those of runs going on at
  // once. The caller removes the file when it is done.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("marqelot-bench-" + tag + "-" + std::to_string(::getpid())))
                               .string();
  marqelot_test::WriteBookFile(path, b, 1000);
  return path;
}

// Five padded digits make every name from 0 to 9999 13 characters long, so 42 gives
// "Chapitre00042" and the names sort in number order; with the end zero they fit the 16 bytes.
std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "Chapitre%05d", i);
  return text;
}

void BM_FindChapter10000(benchmark::State& state) {
  book::Book b;
  for (int i = 0; i < 10000; ++i) b.chapters.push_back(PageChapter(Name(i), {"x"}));
  const std::string path = WriteBook(b, "index");
  Viewer v(400 * 1024);
  v.document.OpenDocument(path);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, 9999);
  std::uint64_t lookups = 0;
  const std::uint64_t before = v.document.EntriesRead();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        v.document.FindChapter(Name(pick(random)), false, v.page.Current().chapter));
    ++lookups;
  }
  state.counters["entries_per_lookup"] =
      static_cast<double>(v.document.EntriesRead() - before) / static_cast<double>(lookups);
  std::filesystem::remove(path);
}
BENCHMARK(BM_FindChapter10000);

void BM_LoadChapter100000Lines(benchmark::State& state) {
  std::vector<std::string> lines;
  std::size_t bodyBytes = 2;
  for (int i = 0; i < 100000; ++i) {
    lines.push_back("Ligne " + std::to_string(i) + " " + std::string(40 + i % 40, 'a' + i % 26));
    bodyBytes += lines.back().size() + 1;
  }
  book::Book b;
  b.chapters.push_back(PageChapter("Long", lines));
  const std::string path = WriteBook(b, "long");
  Viewer v(64u * 1024 * 1024);
  v.document.OpenDocument(path);
  const viewer::LookedUpChapter chapter =
      v.document.FindChapter("Long", false, v.page.Current().chapter)
          .value_or(viewer::LookedUpChapter{});
  double heapPerLine = 0, hostPerLine = 0;
  for (auto _ : state) {
    v.page.Current().ClearText();
    const std::size_t heapBefore = v.machine.Dos().Heap().Used();
    v.document.LoadChapter(v.page.Current(), chapter);
    heapPerLine = static_cast<double>(v.machine.Dos().Heap().Used() - heapBefore) /
                  static_cast<double>(v.page.Current().view.lineCount);
    hostPerLine = static_cast<double>(v.page.Current().view.lines.HostBytes()) /
                  static_cast<double>(v.page.Current().view.lineCount);
    if (v.page.Current().view.lineCount != 100000) state.SkipWithError("lines missing");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodyBytes));
  state.counters["heap_bytes_per_line"] = heapPerLine;
  // The host memory the stored lines hold, nodes and unused block ends included.
  state.counters["host_bytes_per_line"] = hostPerLine;
  state.counters["text_bytes_per_line"] = static_cast<double>(bodyBytes) / 100000.0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadChapter100000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
