// Finding text. The book-wide find over a book of 10,000 text chapters of 40 lines (about
// 26 MB of scrambled bodies), for a text no chapter holds (every body read to its end line)
// (with a rare letter, and with letters every line has) and for one every chapter holds on
// its second line; then books whose every line has markup and the text's rarest letter, the
// text's first letters standing at each line's start: in another colour (the letters behind
// a colour change tell that the line cannot show the text), and as a link with a hidden
// target (the worst case: every line is rendered and compared). Host time, document bytes
// looked through per second, and the emulated time. The chapter find over a chapter of 4,000
// lines, for a text on its last line. The rows of the list of what the book-wide find found:
// the first window's, and every one of them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/book_file.h"
#include "tests/support/document_stack.h"
#include "tools/book/book.h"

namespace {

std::string WriteBook(const book::Book& b, const std::string& tag) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("marqelot-bench-find-" + tag + "-" + std::to_string(::getpid())))
                               .string();
  marqelot_test::WriteBookFile(path, b);
  return path;
}

// How each line starts: "Ligne" as it is, in another colour (and a tab after the line's
// number), or as a link to a hidden target.
enum class Start { kPlain, kColoured, kLinked };

book::Chapter TextChapter(const std::string& name, int lines, Start start = Start::kPlain) {
  book::Chapter c = marqelot_test::PageChapter(name);
  // Ordinary French prose, a link now and then.
  static const char* const kProse[] = {
      "Le lecteur fait d\x82"
      "filer la page et suit les liens du livre.",
      "Chaque chapitre a son cadre, ses couleurs et sa ligne d'\x82tat.",
      "On revient au chapitre d'avant par \x11"
      "Echap\x10 ou par l'historique.",
      "Une note s'ouvre par-dessus la page et se referme de m\x88me.",
      "Le sommaire donne la liste des chapitres, l'index tous leurs noms.",
      "Les pages d'un script dessinent, attendent et lancent des programmes.",
      "On imprime un chapitre sur l'imprimante ou dans un fichier.",
      "La souris suit les liens, fait d\x82"
      "filer la page et revient.",
  };
  for (int i = 1; i <= lines; ++i) {
    const std::string number = std::to_string(i);
    switch (start) {
      case Start::kPlain:
        c.lines.push_back("Ligne " + number + " : " + kProse[i % 8]);
        break;
      case Start::kColoured:
        c.lines.push_back("\x0D\x0ELigne\x0D\x07 " + number + " :\t" + kProse[i % 8]);
        break;
      case Start::kLinked:
        c.lines.push_back(
            "\x11Ligne\xF0"
            "Cible\x10 " +
            number + " : " + kProse[i % 8]);
        break;
    }
  }
  return c;
}

void FindInBook(benchmark::State& state, std::string_view text, Start start = Start::kPlain) {
  book::Book b;
  for (int i = 1; i <= 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Chapitre%05d", i);
    b.chapters.push_back(TextChapter(name, 40, start));
  }
  const std::string path = WriteBook(b, "book");
  marqelot_test::DocumentStack v(400 * 1024);
  v.document.OpenDocument(path);
  v.finder.SetText(text);
  std::uint64_t bytes = 0;
  std::size_t found = 0;
  const platform::Time emulatedBefore = v.machine.Now();
  for (auto _ : state) {
    const viewer::BookMatches matches = v.finder.FindInBook();
    bytes += matches.bytesScanned;
    found = matches.chapters.size();
    benchmark::DoNotOptimize(found);
  }
  const double n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["chapters_found"] = static_cast<double>(found);
  state.counters["document_MB"] = static_cast<double>(bytes) / n / 1e6;
  state.counters["emulated_ms"] =
      static_cast<double>(v.machine.Now() - emulatedBefore) / n / platform::Milliseconds(1);
  std::filesystem::remove(path);
}

void BM_FindInBookNowhere10000(benchmark::State& state) {
  FindInBook(state, "girafe");
}
BENCHMARK(BM_FindInBookNowhere10000)->Unit(benchmark::kMillisecond);

void BM_FindInBookNowhereRareLetter10000(benchmark::State& state) {
  FindInBook(state, "kangourou");
}
BENCHMARK(BM_FindInBookNowhereRareLetter10000)->Unit(benchmark::kMillisecond);

void BM_FindInBookEverywhere10000(benchmark::State& state) {
  FindInBook(state, "CHAPITRE");
}
BENCHMARK(BM_FindInBookEverywhere10000)->Unit(benchmark::kMillisecond);

void BM_FindInBookNowhereColouredLines10000(benchmark::State& state) {
  FindInBook(state, "lignes", Start::kColoured);
}
BENCHMARK(BM_FindInBookNowhereColouredLines10000)->Unit(benchmark::kMillisecond);

void BM_FindInBookNowhereEveryLineRendered10000(benchmark::State& state) {
  FindInBook(state, "lignes", Start::kLinked);
}
BENCHMARK(BM_FindInBookNowhereEveryLineRendered10000)->Unit(benchmark::kMillisecond);

// The "Recherche" list's rows: the matches and first matching line of each chapter it shows,
// for the text every chapter holds (each body read and looked through to its end). The first
// window's 15 rows, and every found chapter (what counting within the find would cost).
void TallyFoundRows(benchmark::State& state, std::size_t rows) {
  book::Book b;
  for (int i = 1; i <= 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Chapitre%05d", i);
    b.chapters.push_back(TextChapter(name, 40));
  }
  const std::string path = WriteBook(b, "rows");
  marqelot_test::DocumentStack v(400 * 1024);
  v.document.OpenDocument(path);
  v.finder.SetText("CHAPITRE");
  const viewer::BookMatches matches = v.finder.FindInBook();
  const viewer::BodyQuery query = viewer::MakeBodyQuery(viewer::FoldText("CHAPITRE"));
  const std::uint32_t count =
      static_cast<std::uint32_t>(std::min<std::size_t>(rows, matches.chapters.size()));
  std::uint64_t total = 0;
  for (auto _ : state) {
    viewer::BookResults results(v.machine.Dos(), *v.document.Book().file, matches.chapters, query);
    for (std::uint32_t i = 1; i <= count; ++i) total += results.Row(i, 45).matches;
    benchmark::DoNotOptimize(total);
  }
  state.counters["rows"] = count;
  state.counters["matches_per_row"] =
      static_cast<double>(total) / static_cast<double>(state.iterations()) / count;
  std::filesystem::remove(path);
}

void BM_FoundListFirstWindow10000(benchmark::State& state) {
  TallyFoundRows(state, 15);
}
BENCHMARK(BM_FoundListFirstWindow10000)->Unit(benchmark::kMicrosecond);

void BM_FoundListEveryRow10000(benchmark::State& state) {
  TallyFoundRows(state, 10000);
}
BENCHMARK(BM_FoundListEveryRow10000)->Unit(benchmark::kMillisecond);

void BM_FindInChapter4000(benchmark::State& state) {
  book::Book b;
  b.chapters.push_back(TextChapter("Long", 4000));
  const std::string path = WriteBook(b, "chapter");
  marqelot_test::DocumentStack v(4 * 1024 * 1024);
  v.document.OpenDocument(path);
  const std::optional<viewer::LookedUpChapter> chapter =
      v.document.FindChapter("Long", false, v.page.Current().chapter);
  if (!chapter) {
    state.SkipWithError("no chapter Long");
    return;
  }
  v.document.LoadChapter(v.page.Current(), *chapter);
  v.finder.SetText("Ligne 4000 ");
  std::uint32_t line = 0;
  for (auto _ : state) {
    const viewer::ChapterMatch m = v.finder.FindInChapter(1, 1);
    line = m.lineNumber;
    benchmark::DoNotOptimize(line);
  }
  state.counters["line_found"] = line;
  state.counters["lines_per_second"] = benchmark::Counter(
      4000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_FindInChapter4000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
