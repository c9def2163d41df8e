// Host time of the DOS file services on host files: open and close, create and close, and an
// open of a name that is not there, each by a relative name in a folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/machine.h"
#include "platform/dos/dos.h"

namespace platform {
namespace {

// A machine whose DOS works in a fresh temporary folder holding DATA.TXT.
class DosFolder {
 public:
  DosFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dos_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    dir_ = pattern;
    std::ofstream(dir_ / "DATA.TXT") << "contents";
    MachineSettings settings;
    settings.currentDirectory = dir_.string();
    settings.startTime = DateTime{};
    machine_ = std::make_unique<Machine>(settings);
  }
  DosFolder(const DosFolder&) = delete;
  DosFolder& operator=(const DosFolder&) = delete;
  ~DosFolder() {
    machine_.reset();
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }
  platform::Dos& Dos() { return machine_->Dos(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Machine> machine_;
};

void BM_OpenAndClose(benchmark::State& state) {
  DosFolder folder;
  for (auto _ : state) {
    const auto opened = folder.Dos().Open("DATA.TXT", 0);
    if (!opened.Ok()) state.SkipWithError("open failed");
    folder.Dos().Close(opened.value);
  }
}
BENCHMARK(BM_OpenAndClose);

// The name in another letter case: each part is looked for in its directory.
void BM_OpenInOtherCaseAndClose(benchmark::State& state) {
  DosFolder folder;
  for (auto _ : state) {
    const auto opened = folder.Dos().Open("data.txt", 0);
    if (!opened.Ok()) state.SkipWithError("open failed");
    folder.Dos().Close(opened.value);
  }
}
BENCHMARK(BM_OpenInOtherCaseAndClose);

void BM_CreateAndClose(benchmark::State& state) {
  DosFolder folder;
  for (auto _ : state) {
    const auto created = folder.Dos().Create("DATA.TXT");
    if (!created.Ok()) state.SkipWithError("create failed");
    folder.Dos().Close(created.value);
  }
}
BENCHMARK(BM_CreateAndClose);

void BM_OpenMissing(benchmark::State& state) {
  DosFolder folder;
  for (auto _ : state) benchmark::DoNotOptimize(folder.Dos().Open("NONE.TXT", 0).error);
}
BENCHMARK(BM_OpenMissing);

}  // namespace
}  // namespace platform

BENCHMARK_MAIN();
