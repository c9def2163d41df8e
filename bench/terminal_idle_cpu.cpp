// How much CPU a program costs while it waits for a key on the terminal frontend: the child
// runs, on a pseudo-terminal, the viewer's WaitKeyOrClick (which polls the mouse driver and
// the keyboard in turn, with the pointer shown), or with --int16 a bare int 16h 01h loop;
// after the measuring time the parent types "q" and reads the child's CPU time (user +
// system) and its sleeps from wait4(): each voluntary context switch is one sleep that ended
// in a wake-up. WaitKeyOrClick says it rests (Pc::RestUntilInput) and sleeps through the
// ticks; the bare int 16h loop says nothing and wakes at each. Goals: under 0.1 % of one core;
// at most one wake-up a second at rest, 20 without.
//
//   terminal_idle_cpu [seconds] [--int16]     default 10 s, WaitKeyOrClick

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/pty_child.h"
#include "bench/viewer_mouse.h"
#include "platform/core/machine.h"
#include "platform/terminal/run_on_terminal.h"
#include "viewer/app/viewer_modules.h"

namespace {

void WaitForKeyByPolling(platform::Machine& machine) {
  for (;;) {
    platform::Regs test;
    test.ax = 0x0100;
    machine.Int(0x16, test);
    if (test.zero) continue;
    platform::Regs read;
    read.ax = 0x0000;
    machine.Int(0x16, read);
    if (read.Al() == 'q') return;
  }
}

// The viewer's wait, on its own modules with the mouse set up as the viewer's startup does.
void WaitKeyOrClick(platform::Machine& machine) {
  const auto modules = std::make_unique<viewer::ViewerModules>(machine);
  bench::SetUpMouseAsTheViewerStarts(modules->screen.souris);
  modules->fonction.WaitKeyOrClick();
}

// Reads and throws away what the child sends, for `duration`.
void Drain(int master, std::chrono::steady_clock::duration duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 50) > 0 && read(master, buffer, sizeof buffer) <= 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const bool bareInt16 = argc > 2 && std::string(argv[2]) == "--int16";
  int master = -1;
  const pid_t child = bench::ForkOnPty(master);
  if (child < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (child == 0) {
    // Paced as the viewer is: responsive, the pacing under which a wait at rest sleeps on.
    platform::MachineSettings settings;
    settings.pacing = platform::Pacing::kResponsive;
    platform::Machine machine(settings);
    _exit(platform::terminal::RunOnTerminal(machine,
                                            bareInt16 ? WaitForKeyByPolling : WaitKeyOrClick));
  }
  // The child's whole life is counted, its start-up and first frame included.
  const auto start = std::chrono::steady_clock::now();
  Drain(master, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(seconds)));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  [[maybe_unused]] const ssize_t n = write(master, "q", 1);
  int status = 0;
  rusage usage{};
  Drain(master, std::chrono::milliseconds(200));
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the polling program did not end normally (status %d)\n", status);
    return 1;
  }
  const double user = bench::Seconds(usage.ru_utime), system = bench::Seconds(usage.ru_stime);
  std::printf("%s on the terminal frontend, %.1f s:\n",
              bareInt16 ? "key wait by int 16h 01h polling" : "WaitKeyOrClick", wall);
  std::printf("  CPU %.3f s (user %.3f s, system %.3f s) = %.2f %% of one core\n", user + system,
              user, system, 100.0 * (user + system) / wall);
  std::printf("  wake-ups %ld voluntary + %ld involuntary = %.1f a second\n", usage.ru_nvcsw,
              usage.ru_nivcsw, static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw) / wall);
  return 0;
}
