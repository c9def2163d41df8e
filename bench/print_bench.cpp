// Printing a chapter of 10,000 lines to a file: host time and emulated time per job, the
// bytes written, and how often the job's key test let the machine wait for input. Each
// piece sent is followed by a key test; a run of tests that find nothing counts as a wait
// for input, which the headless frontend answers by moving the clock to its next event (the
// terminal frontend sleeps until then: bench/print_real_binary.sh shows what that costs). The
// DOS heap is enlarged: the viewer's 400 KB do not hold 10,000 stored lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "tests/support/book_file.h"
#include "tests/support/document_stack.h"
#include "tools/book/book.h"

namespace {

namespace fs = std::filesystem;

std::string WriteBook(const fs::path& path) {
  book::Book b;
  book::Chapter c = marqelot_test::PageChapter("Long");
  c.entry.printAllowed = 1;
  c.lines = {"\xF0TIT Un long chapitre",
             "\xF0"
             "AUT Banc d'essai",
             "\xF0"
             "DAT 23/12/26"};
  for (int i = 1; i <= 10000; ++i) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "Ligne %05d \r\x1E"
                  "en couleur\r\x1F, un \x11lien\x10 et du texte",
                  i);
    c.lines.push_back(line);
  }
  b.chapters.push_back(std::move(c));
  marqelot_test::WriteBookFile(path, b, 1000);
  return path.string();
}

void BM_PrintChapter10000LinesToFile(benchmark::State& state) {
  const fs::path dir =
      fs::temp_directory_path() / ("marqelot-bench-print-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string bookPath = WriteBook(dir / "LIVRE.EXE");
  const fs::path output = dir / "SORTIE.TXT";
  marqelot_test::DocumentStack v(16u * 1024 * 1024);
  v.document.OpenDocument(bookPath);
  std::uint32_t position = 0;
  v.document.FindChapter("Long", false, position);
  v.document.LoadChapter(position);
  if (v.vars.TextView.lineCount != 10000) state.SkipWithError("lines missing");
  const std::string destination = platform::DosPathFor(output);
  double emulatedMs = 0;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(output);
    v.vars.PrintDestination.Assign(destination);
    const platform::Time before = v.machine.Now();
    state.ResumeTiming();
    v.print.PrintChapter();
    state.PauseTiming();
    emulatedMs = static_cast<double>(v.machine.Now() - before) / platform::Milliseconds(1);
    bytes = fs::exists(output) ? fs::file_size(output) : 0;
    if (v.vars.PrintAborted || bytes == 0) state.SkipWithError("the job failed");
    state.ResumeTiming();
  }
  state.counters["emulated_ms"] = emulatedMs;
  state.counters["bytes"] = static_cast<double>(bytes);
  fs::remove_all(dir);
}
BENCHMARK(BM_PrintChapter10000LinesToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
