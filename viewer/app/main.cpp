// marqelot: the viewer on the terminal. The book is the document appended to this very
// executable, or, for the bare viewer given a file, the document appended to that file (see
// book_launch.h); the emulated DOS gives the program the book's path as its own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/host_program.h"
#include "platform/core/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/pc/host_ports.h"
#include "platform/terminal/run_on_terminal.h"
#include "timer/timer.h"
#include "viewer/app/book_launch.h"
#include "viewer/app/marqelot_program.h"

int main(int argc, char** argv) {
  std::error_code error;
  std::filesystem::path self = platform::HostExecutablePath();
  if (self.empty()) self = std::filesystem::absolute(argv[0], error);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const viewer::BookLaunch launch = viewer::ChooseBook(self, arguments);
  platform::MachineSettings settings;
  settings.program_path = platform::DosPathFor(launch.book);
  settings.command_tail = launch.commandTail;
  settings.state_file = viewer::StateFileFor(launch.book, [](const char* name) {
                          return std::getenv(name);
                        }).string();
  settings.state_subject = launch.book.string();
  settings.current_directory = std::filesystem::current_path(error).string();
  // The printer and serial ports: the spooler and nothing, or what MARQELOT_LPT1 ...
  // MARQELOT_COM4 say. A value that cannot be used stops the start before the screen is taken.
  platform::HostPorts ports =
      platform::HostPortConnections([](const char* name) { return std::getenv(name); });
  if (!ports.errors.empty()) {
    for (const std::string& line : ports.errors)
      std::fprintf(stderr, "marqelot : %s\n", line.c_str());
    return 2;
  }
  settings.devices = std::move(ports.devices);
  // A reader's key is answered at host speed; the viewer's tick waits keep their real time.
  settings.pacing = platform::Pacing::kResponsive;
  platform::Machine machine(settings);
  // The PC's own programs: a script line naming a TIMER.EXE file starts the timing
  // demonstration on this machine, as a DOS child of the viewer.
  machine.dos().RegisterProgram("TIMER.EXE", TimerMain);
  // The PC's own programs: a script line naming a TIMER.EXE file starts the timing
  // demonstration on this machine, as a DOS child of the viewer.
  machine.dos().RegisterProgram("TIMER.EXE", TimerMain);
  return platform::terminal::RunOnTerminal(machine, viewer::MarqelotEntry);
}
