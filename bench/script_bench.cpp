// Page scripts in host time, on the headless machine (medians of several runs):
//   - a script of 1,000 ECRIT lines: host time per line;
//   - a script that starts the host's `true` 20 times: host time per start and end.
// Each figure is the run of the script less the run of the same book whose script is only
// its closing PAUSE, divided by the number of lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dos/dos_names.h"
#include "platform/headless/headless.h"
#include "tests/support/book_file.h"
#include "tools/book/book.h"
#include "tools/book/source.h"
#include "viewer/app/marqelot_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path WriteBook(const std::vector<std::string>& script, const fs::path& path) {
  std::string source = "@chapter Sommaire\n|Sommaire\n@chapter Introduction\ntype: E\n";
  for (const std::string& line : script) {
    source += "|";
    for (const char c : line) source += c == '\\' ? std::string("\\\\") : std::string(1, c);
    source += "\n";
  }
  source += "|PAUSE\n";
  const book::ParseResult parsed = book::ParseSource({{"bench.book", source}});
  if (!parsed.Ok()) {
    for (const auto& d : parsed.diagnostics) std::fprintf(stderr, "%s\n", d.ToString().c_str());
    std::exit(1);
  }
  marqelot_test::WriteBookFile(path, parsed.book);
  return path;
}

// Host milliseconds from the viewer's start to its wait at the script's PAUSE.
double RunToPause(const fs::path& book) {
  platform::MachineSettings settings;
  settings.programPath = platform::DosPathFor(book);
  settings.currentDirectory = book.parent_path().string();
  settings.startTime = platform::DateTime{};
  const auto t0 = Clock::now();
  platform::Machine machine(settings);
  platform::HeadlessFrontend frontend;
  platform::HeadlessSession session(machine, frontend, viewer::MarqelotEntry);
  session.RunUntilWaiting();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  return ms;
}

double Median(const fs::path& book, int runs) {
  std::vector<double> v;
  for (int i = 0; i < runs; ++i) v.push_back(RunToPause(book));
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "marqelot_script_bench";
  fs::create_directories(dir);
  constexpr int kRuns = 7;
  const double baseline = Median(WriteBook({}, dir / "base.exe"), kRuns);

  std::vector<std::string> writes;
  for (int i = 0; i < 1000; ++i) {
    writes.push_back("ECRIT " + std::to_string(1 + i % 25) + " 1 31 Ligne " + std::to_string(i) +
                     " du script, du texte pour remplir la ligne de l'ecran.");
  }
  const double written = Median(WriteBook(writes, dir / "ecrit.exe"), kRuns);
  std::printf("1,000 ECRIT lines: %.1f ms for the script, %.2f us per line (baseline %.1f ms)\n",
              written - baseline, (written - baseline) * 1000.0 / 1000, baseline);

  const std::string trueProgram = platform::DosPathFor(fs::path("/bin/true"));
  const std::vector<std::string> starts(20, trueProgram);
  const double started = Median(WriteBook(starts, dir / "true.exe"), kRuns);
  std::printf("20 starts of %s: %.1f ms, %.2f ms per start and end\n", trueProgram.c_str(),
              started - baseline, (started - baseline) / 20);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
