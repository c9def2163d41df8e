// The timer program's twenty-second demonstration on the terminal frontend: how long it
// really lasts, how long it lasts in emulated time, and the CPU it costs. The child runs the
// program on a pseudo-terminal; the parent answers its three pauses and throws the screen
// output away. Inside the child a recorder on the clock chip's ports notes real time, emulated
// time and CPU time when the program sets the periodic rate for the demonstration (register A
// := 22h) and when it puts the standard rate back (26h). Goal: 20 s of real time within
// 0.2 s, real time following emulated time.
//
//   timer_demo_bench

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/pty_child.h"
#include "platform/core/machine.h"
#include "platform/core/port_bus.h"
#include "platform/devices/rtc.h"
#include "platform/devices/system_control_port.h"
#include "platform/terminal/run_on_terminal.h"
#include "timer/timer.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return bench::Seconds(usage.ru_utime) + bench::Seconds(usage.ru_stime);
}

struct Mark {
  std::chrono::steady_clock::time_point real;
  platform::Time emulated = 0;
  double cpu = 0;
  std::uint64_t beeps = 0;
};

struct Report {
  double realSeconds, emulatedSeconds, cpuSeconds;
  unsigned beeps;
  int exitCode;
};

// Passes the clock chip's ports through and marks the demonstration's start and end.
class DemoWatch : public platform::PortDevice {
 public:
  explicit DemoWatch(platform::Machine& machine) : machine_(machine) {
    machine.Ports().Map(0x70, 0x71, this);
  }
  std::uint8_t ReadPort(std::uint16_t port) override { return machine_.Rtc().ReadPort(port); }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    if (port == 0x70) index_ = value & 0x7F;
    if (port == 0x71 && index_ == 0x0A && value == 0x22) start = Now();
    if (port == 0x71 && index_ == 0x0A && value == 0x26) end = Now();
    machine_.Rtc().WritePort(port, value);
  }
  Mark start, end;

 private:
  Mark Now() {
    return Mark{std::chrono::steady_clock::now(), machine_.Now(), CpuSeconds(),
                machine_.SystemControl().BeepsStarted()};
  }
  platform::Machine& machine_;
  std::uint8_t index_ = 0;
};

[[noreturn]] void RunChild(int reportFd) {
  platform::Machine machine;
  DemoWatch watch(machine);
  const int code = platform::terminal::RunOnTerminal(machine, TimerMain);
  const Report report{std::chrono::duration<double>(watch.end.real - watch.start.real).count(),
                      platform::ToSeconds(watch.end.emulated - watch.start.emulated),
                      watch.end.cpu - watch.start.cpu,
                      static_cast<unsigned>(watch.end.beeps - watch.start.beeps), code};
  [[maybe_unused]] const ssize_t n = write(reportFd, &report, sizeof report);
  _exit(code);
}

}  // namespace

int main() {
  int reportPipe[2];
  if (pipe(reportPipe) != 0) {
    std::perror("pipe");
    return 1;
  }
  int master = -1;
  const pid_t child = bench::ForkOnPty(master);
  if (child < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (child == 0) {
    close(reportPipe[0]);
    RunChild(reportPipe[1]);
  }
  close(reportPipe[1]);

  // Drains the screen output; after the first output, answers each pause with a space typed
  // ahead (the BIOS keeps them until the program reads them).
  bool keysSent = false;
  unsigned bells = 0;
  char buffer[8192];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 100) > 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) bells += buffer[i] == '\a';
      if (!keysSent) {
        [[maybe_unused]] const ssize_t n = write(master, "   ", 3);
        keysSent = true;
      }
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Report report{};
  if (read(reportPipe[0], &report, sizeof report) != sizeof report) {
    std::fprintf(stderr, "the timer program gave no report (status %d)\n", status);
    return 1;
  }
  const double wholeCpu = bench::Seconds(usage.ru_utime) + bench::Seconds(usage.ru_stime);
  std::printf("timer demonstration on the terminal frontend (pseudo-terminal, 80 x 25):\n");
  std::printf("  real duration     %.3f s (goal 20 s within 0.2 s)\n", report.realSeconds);
  std::printf("  emulated duration %.3f s (real - emulated = %+.1f ms)\n", report.emulatedSeconds,
              1000.0 * (report.realSeconds - report.emulatedSeconds));
  std::printf("  CPU during the demonstration %.3f s = %.1f %% of one core\n", report.cpuSeconds,
              100.0 * report.cpuSeconds / report.realSeconds);
  std::printf("  CPU of the whole run %.3f s; speaker beeps %u, BEL bytes sent %u; exit code %d\n",
              wholeCpu, report.beeps, bells, report.exitCode);
  return 0;
}
