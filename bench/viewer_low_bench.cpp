// What a whole-screen copy costs. Each word waits for its own horizontal retrace: 2000 scan
// lines of 31.778 us (63.6 ms), and more, since the 49 lines of each frame's vertical blanking
// give one long retrace, not 49, so a copy spans five frames (5 x 449 lines, 71.3 ms). The
// real time is what emulating those waits costs the host. The box for a name the index does
// not hold makes two such copies around its wait for a key.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/bios/scan_codes.h"
#include "platform/core/machine.h"
#include "platform/core/time.h"
#include "tests/support/document_stack.h"
#include "viewer/app/viewer_modules.h"

namespace {

void CopyScreen(benchmark::State& state, std::uint16_t direction) {
  platform::Machine machine;
  const auto modules = std::make_unique<viewer::ViewerModules>(machine);
  viewer::Qvideo& qvideo = modules->screen.qvideo;
  viewer::ScreenImage image{};
  platform::Time emulated = 0;
  for (auto _ : state) {
    const platform::Time start = machine.Now();
    qvideo.CopyScreen(image, direction);
    emulated += machine.Now() - start;
    benchmark::DoNotOptimize(image.data());
  }
  const double calls = static_cast<double>(state.iterations());
  state.counters["emulated_ms"] = platform::ToSeconds(emulated) * 1000 / calls;
  state.counters["emulated_lines"] = platform::ToSeconds(emulated) / 31.778e-6 / calls;
}

void BM_CopyScreenSave(benchmark::State& state) {
  CopyScreen(state, 0);
}
void BM_CopyScreenRestore(benchmark::State& state) {
  CopyScreen(state, 1);
}

BENCHMARK(BM_CopyScreenSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyScreenRestore)->Unit(benchmark::kMillisecond);

// The message box for a name the index does not hold: the screen saved, the box drawn, a key
// awaited and the screen put back.
void BM_UnknownNameBox(benchmark::State& state) {
  marqelot_test::DocumentStack stack(64 * 1024);
  platform::Time emulated = 0;
  for (auto _ : state) {
    const platform::Time start = stack.machine.Now();
    // The box drops keys typed before it stands: Enter comes after the first copy.
    stack.frontend.KeyAt(start + platform::Milliseconds(150), platform::keys::kEnter);
    benchmark::DoNotOptimize(
        stack.document.FindChapter("absent", true, stack.page.Current().chapter));
    emulated += stack.machine.Now() - start;
  }
  state.counters["emulated_ms"] =
      platform::ToSeconds(emulated) * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UnknownNameBox)->Unit(benchmark::kMillisecond);

}  // namespace
