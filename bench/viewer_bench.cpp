// The viewer's own figures, for the sample book and for a book of 10,000 chapters:
//   - start: from the program entry to the first chapter on screen, waiting for a key;
//   - link: from Enter on a link to the next chapter on screen, waiting again;
//   - PgDn: the bytes the terminal frontend writes for one PgDn on a full window.
// Host times are medians over several runs; emulated times are what the PC model's clock
// shows (the viewer's own pauses after a chapter, 5 timer ticks, are part of them).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/scan_codes.h"
#include "platform/core/machine.h"
#include "platform/dos/dos_names.h"
#include "platform/headless/headless.h"
#include "platform/pc/screen_snapshot.h"
#include "platform/terminal/renderer.h"
#include "tests/support/book_file.h"
#include "tools/book/book.h"
#include "tools/book/source.h"
#include "viewer/app/marqelot_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<book::SourceFile> SampleSource() {
  std::vector<fs::path> paths;
  for (const auto& item : fs::directory_iterator(MARQELOT_SAMPLE_DIR))
    if (item.path().extension() == ".book") paths.push_back(item.path());
  std::sort(paths.begin(), paths.end());
  std::vector<book::SourceFile> files;
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    files.push_back({p.string(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  return files;
}

// Sommaire links to chapter 5000; every chapter has a full window of text.
std::vector<book::SourceFile> LargeSource(int chapters) {
  std::string s = "@chapter Sommaire\n|\\(C05000\\)\n";
  char name[16];
  for (int i = 1; i <= chapters; ++i) {
    std::snprintf(name, sizeof name, "C%05d", i);
    s.append("@chapter ").append(name).append("\n");
    for (int k = 1; k <= 60; ++k) {
      s.append("|").append(name).append(" ligne ").append(std::to_string(k));
      s.append(" : texte de remplissage pour occuper toute la largeur de la fenetre.....\n");
    }
    s.append("|\\(Sommaire\\)\n");
  }
  return {{"large.book", s}};
}

fs::path WriteBook(const std::vector<book::SourceFile>& files, const fs::path& path) {
  const book::ParseResult parsed = book::ParseSource(files);
  if (!parsed.Ok()) {
    for (const auto& d : parsed.diagnostics) std::fprintf(stderr, "%s\n", d.ToString().c_str());
    std::exit(1);
  }
  marqelot_test::WriteBookFile(path, parsed.book);
  return path;
}

struct Run {
  explicit Run(const fs::path& book) {
    platform::MachineSettings settings;
    settings.programPath = platform::DosPathFor(book);
    settings.currentDirectory = book.parent_path().string();
    settings.startTime = platform::DateTime{};
    machine = std::make_unique<platform::Machine>(settings);
    session =
        std::make_unique<platform::HeadlessSession>(*machine, frontend, viewer::MarqelotEntry);
  }
  void Key(platform::KeyStroke key) {
    frontend.KeyAt(machine->Now(), key);
    session->RunUntilWaiting();
  }
  std::unique_ptr<platform::Machine> machine;
  platform::HeadlessFrontend frontend;
  std::unique_ptr<platform::HeadlessSession> session;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}
double EmulatedMs(platform::Time t) {
  return static_cast<double>(t) / platform::kMillisecond;
}

// `toFullPage`, when set, is the key that opens a chapter longer than its window first.
void Measure(const char* title, const fs::path& book, int runs,
             std::optional<platform::KeyStroke> toFullPage) {
  const platform::KeyStroke enter{0x0D, 0x1C}, pgdn{0x00, 0x51};
  std::vector<double> start, link, startEmu, linkEmu;
  std::size_t pgdnBytes = 0, fullFrameBytes = 0;
  // The first screen drawn whole in the terminal's sixteen palette colours, the 256-colour
  // cube and 24-bit colour.
  using platform::terminal::ColourDepth;
  constexpr ColourDepth kDepths[] = {ColourDepth::kPalette, ColourDepth::k256,
                                     ColourDepth::kDirect};
  std::size_t firstScreenBytes[3] = {};
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    Run run(book);
    run.session->RunUntilWaiting();
    const auto t1 = Clock::now();
    start.push_back(Ms(t1 - t0));
    startEmu.push_back(EmulatedMs(run.machine->Now()));
    for (int d = 0; d < 3; ++d) {
      platform::terminal::Renderer renderer(platform::terminal::GlyphSet::kUtf8, kDepths[d]);
      firstScreenBytes[d] = renderer.Render(platform::TakeScreenSnapshot(*run.machine)).size();
    }

    const platform::Time e0 = run.machine->Now();
    const auto t2 = Clock::now();
    run.Key(enter);
    link.push_back(Ms(Clock::now() - t2));
    linkEmu.push_back(EmulatedMs(run.machine->Now() - e0));

    // The terminal frontend's output: the whole frame once, then the change of one PgDn.
    if (toFullPage) run.Key(*toFullPage);
    platform::terminal::Renderer renderer;
    fullFrameBytes = renderer.Render(platform::TakeScreenSnapshot(*run.machine)).size();
    run.Key(pgdn);
    pgdnBytes = renderer.Render(platform::TakeScreenSnapshot(*run.machine)).size();
  }
  std::printf("%s (%d runs)\n", title, runs);
  std::printf("  start to first chapter:  %8.2f ms host   %8.1f ms emulated\n", Median(start),
              Median(startEmu));
  std::printf("  follow a link:           %8.2f ms host   %8.1f ms emulated\n", Median(link),
              Median(linkEmu));
  std::printf("  terminal bytes, PgDn on a full window: %zu (a whole frame: %zu)\n", pgdnBytes,
              fullFrameBytes);
  std::printf(
      "  terminal bytes, the first screen whole: %zu palette, %zu 256 colours (%.3f x), "
      "%zu 24-bit (%.3f x)\n",
      firstScreenBytes[0], firstScreenBytes[1],
      static_cast<double>(firstScreenBytes[1]) / static_cast<double>(firstScreenBytes[0]),
      firstScreenBytes[2],
      static_cast<double>(firstScreenBytes[2]) / static_cast<double>(firstScreenBytes[0]));
}

// Follows the link of the large book and goes back with Esc, `rounds` times, for a profiler.
void FollowLinkRepeatedly(const fs::path& book, int rounds) {
  const platform::KeyStroke enter{0x0D, 0x1C}, esc{0x1B, 0x01};
  Run run(book);
  run.session->RunUntilWaiting();
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    run.Key(enter);
    run.Key(esc);
  }
  std::printf("link and back, %d times: %.3f ms host per round\n", rounds,
              Ms(Clock::now() - t0) / rounds);
}

}  // namespace

// With --link-rounds N, only the large book's link and back, N times (for a profiler).
int main(int argc, char** argv) {
  const fs::path dir = fs::temp_directory_path() / "marqelot-viewer-bench";
  fs::create_directories(dir);
  if (argc > 2 && std::string(argv[1]) == "--link-rounds") {
    FollowLinkRepeatedly(WriteBook(LargeSource(10000), dir / "GRAND.EXE"), std::atoi(argv[2]));
    fs::remove_all(dir);
    return 0;
  }
  const fs::path sample = WriteBook(SampleSource(), dir / "LIVRE.EXE");
  Measure(
      "sample book (examples/livre; link: Sommaire from Introduction, with its "
      "background; PgDn in F4, 3004 lines)",
      sample, 9, platform::keys::F(4));
  const auto t0 = Clock::now();
  const fs::path large = WriteBook(LargeSource(10000), dir / "GRAND.EXE");
  std::printf("(book of 10,000 chapters, %.1f MB, written in %.0f ms)\n",
              static_cast<double>(fs::file_size(large)) / 1e6, Ms(Clock::now() - t0));
  Measure("book of 10,000 chapters (link: C05000 from Sommaire; PgDn in C05000)", large, 9,
          std::nullopt);
  fs::remove_all(dir);
  return 0;
}
