// The host work of one wake-up of a program that waits for a key, without the terminal: the
// viewer's WaitKeyOrClick (mouse and keyboard polled in turn, the pointer shown) on a machine
// whose frontend lets each wait run on to the next scheduled event at once, as the terminal
// does when its sleep ends, and looks at the screen at every wait as the terminal does before
// it sleeps. Prints the host time per wait and the waits per emulated second; after the
// measured waits a key ends the run.
//
// With --sleep each wait sleeps its real time, so that every wake-up starts with the caches
// as the rest of the host left them, and the figure is the time from a wake-up to the next
// sleep.
//
//   idle_wake_bench [waits [--sleep]]     default 20000 waits, 100 with --sleep
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/viewer_mouse.h"
#include "platform/core/frontend.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/pc/screen_snapshot.h"
#include "viewer/app/viewer_modules.h"

namespace {

using HostClock = std::chrono::steady_clock;

// Runs every wait on to its deadline; types "q" once `waits` waits have passed.
class WakingFrontend final : public platform::Frontend {
 public:
  WakingFrontend(long waits, bool sleep) : waitsLeft_(waits), sleep_(sleep) {}
  void PollInput(platform::Machine&) override {}
  platform::Time Wait(platform::Machine& machine, platform::Time deadline,
                      platform::WaitReason) override {
    // The terminal's check for a changed screen before it sleeps.
    const platform::ScreenSnapshot screen = platform::TakeScreenSnapshot(machine);
    if (screen != shown_) shown_ = screen;
    if (--waitsLeft_ == 0) machine.Keyboard().Type(platform::KeyStroke{'q', 0x10, 0});
    if (sleep_) {
      const auto asleep = HostClock::now();
      if (woke_ != HostClock::time_point{}) awake_ += asleep - woke_;
      std::this_thread::sleep_until(
          asleep + std::chrono::nanoseconds((deadline - machine.Now()) / platform::kNanosecond));
      woke_ = HostClock::now();
    }
    return deadline;
  }
  void Pace(platform::Machine&) override {}
  // Host time spent between a wake-up and the next sleep.
  HostClock::duration Awake() const { return awake_; }

 private:
  long waitsLeft_;
  bool sleep_;
  HostClock::time_point woke_{};
  HostClock::duration awake_{};
  platform::ScreenSnapshot shown_;
};

double RunOnce(long waits, bool sleep, double& waitsPerSecond) {
  platform::Machine machine;
  const auto modules = std::make_unique<viewer::ViewerModules>(machine);
  bench::SetUpMouseAsTheViewerStarts(modules->screen.souris);
  WakingFrontend frontend(waits, sleep);
  machine.SetFrontend(&frontend);
  const platform::Time start = machine.Now();
  const auto t0 = HostClock::now();
  modules->fonction.WaitKeyOrClick();
  const double hostUs =
      std::chrono::duration<double, std::micro>(sleep ? frontend.Awake() : HostClock::now() - t0)
          .count();
  machine.SetFrontend(nullptr);
  const double emulatedS =
      static_cast<double>(machine.Now() - start) / static_cast<double>(platform::kSecond);
  waitsPerSecond = static_cast<double>(waits) / emulatedS;
  return hostUs / static_cast<double>(sleep ? waits - 1 : waits);
}

}  // namespace

int main(int argc, char** argv) {
  const bool sleep = argc > 2 && std::string_view(argv[2]) == "--sleep";
  const long waits = argc > 1 ? std::atol(argv[1]) : sleep ? 100 : 20000;
  const int runs = sleep ? 3 : 7;
  std::vector<double> perWait;
  double waitsPerSecond = 0;
  for (int run = 0; run < runs; ++run) perWait.push_back(RunOnce(waits, sleep, waitsPerSecond));
  std::sort(perWait.begin(), perWait.end());
  std::printf("WaitKeyOrClick without a terminal, %ld waits%s (%d runs):\n", waits,
              sleep ? ", each slept out in real time" : "", runs);
  std::printf("  host time awake per wait: %.2f us (median; least %.2f us)\n",
              perWait[perWait.size() / 2], perWait[0]);
  std::printf("  waits per emulated second: %.1f\n", waitsPerSecond);
  return 0;
}
