// Printing a chapter of 10,000 or 4,000 lines to a file, and of 4,000 lines to a printer
// port plugged into the command `cat > file`: host time and emulated time per job, the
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

#include "platform/core/settings.h"
#include "platform/dos/dos_names.h"
#include "tests/support/book_file.h"
#include "tests/support/document_stack.h"
#include "tools/book/book.h"

namespace {

namespace fs = std::filesystem;

// One chapter of `lines` lines, each with a colour change and a link, as the only chapter.
std::string WriteBook(const fs::path& path, int lines) {
  book::Book b;
  book::Chapter c = marqelot_test::PageChapter("Long");
  c.entry.printAllowed = 1;
  c.lines = {"\xF0TIT Un long chapitre",
             "\xF0"
             "AUT Banc d'essai",
             "\xF0"
             "DAT 23/12/26"};
  for (int i = 1; i <= lines; ++i) {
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

enum class Destination { kFile, kCommand };

// Prints the chapter of `lines` lines once per iteration: into a DOS file (the viewer's
// "[D]isque" choice), or to LPT1 plugged into `|cat > file` (its "[I]mprimante" choice with
// MARQELOT_LPT1 set so). A job to the command ends when cat has written everything and ended.
void PrintJobs(benchmark::State& state, int lines, Destination to) {
  const fs::path dir =
      fs::temp_directory_path() / ("marqelot-bench-print-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string bookPath = WriteBook(dir / "LIVRE.EXE", lines);
  const fs::path output = dir / "SORTIE.TXT";
  platform::MachineSettings settings;
  settings.devices["LPT1"] = platform::DeviceConnection::Pipe("cat > '" + output.string() + "'");
  marqelot_test::DocumentStack v(16u * 1024 * 1024, settings);
  v.document.OpenDocument(bookPath);
  const viewer::LookedUpChapter chapter =
      v.document.FindChapter("Long", false, v.page.Current().chapter)
          .value_or(viewer::LookedUpChapter{});
  v.document.LoadChapter(v.page.Current(), chapter);
  if (v.page.Current().view.lineCount != static_cast<std::uint32_t>(lines)) {
    state.SkipWithError("lines missing");
  }
  const std::string destination = to == Destination::kFile ? platform::DosPathFor(output) : "LPT1";
  double emulatedMs = 0;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(output);
    v.print.SetDestination(destination, viewer::PrintChooser::kBook);
    const platform::Time before = v.machine.Now();
    state.ResumeTiming();
    v.print.PrintChapter();
    state.PauseTiming();
    emulatedMs = static_cast<double>(v.machine.Now() - before) / platform::Milliseconds(1);
    bytes = fs::exists(output) ? fs::file_size(output) : 0;
    if (v.print.PrintAborted() || bytes == 0) state.SkipWithError("the job failed");
    state.ResumeTiming();
  }
  state.counters["emulated_ms"] = emulatedMs;
  state.counters["bytes"] = static_cast<double>(bytes);
  fs::remove_all(dir);
}

void BM_PrintChapter10000LinesToFile(benchmark::State& state) {
  PrintJobs(state, 10000, Destination::kFile);
}
BENCHMARK(BM_PrintChapter10000LinesToFile)->Unit(benchmark::kMillisecond);

void BM_PrintChapter4000LinesToFile(benchmark::State& state) {
  PrintJobs(state, 4000, Destination::kFile);
}
BENCHMARK(BM_PrintChapter4000LinesToFile)->Unit(benchmark::kMillisecond);

void BM_PrintChapter4000LinesToCatCommand(benchmark::State& state) {
  PrintJobs(state, 4000, Destination::kCommand);
}
BENCHMARK(BM_PrintChapter4000LinesToCatCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
