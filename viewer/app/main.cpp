// marqelot: the viewer on the terminal. The book is the document appended to this very
// executable, or, for the bare viewer given a file, the document appended to that file (see
// book_launch.h); the emulated DOS gives the program the book's path as its own.
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/host_program.h"
#include "platform/core/machine.h"
#include "platform/dos/dos_names.h"
#include "platform/terminal/run_on_terminal.h"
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
  settings.current_directory = std::filesystem::current_path(error).string();
  // A reader's key is answered at host speed; the viewer's tick waits keep their real time.
  settings.pacing = platform::Pacing::kResponsive;
  platform::Machine machine(settings);
  return platform::terminal::RunOnTerminal(machine, viewer::MarqelotEntry);
}
