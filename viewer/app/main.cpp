// marqelot: the viewer on the terminal. The book is the document appended to this very
// executable; the emulated DOS gives the program its own path as the running executable.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/dos_names.h"
#include "platform/host_program.h"
#include "platform/machine.h"
#include "platform/terminal/run_on_terminal.h"
#include "viewer/app/marqelot_program.h"

namespace {

// The DOS command tail: the arguments after a blank each, as COMMAND.COM passes them.
std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  std::filesystem::path self = platform::HostExecutablePath();
  if (self.empty()) self = std::filesystem::absolute(argv[0], error);
  platform::MachineSettings settings;
  settings.program_path = platform::DosPathFor(self);
  settings.command_tail = CommandTail(argc, argv);
  settings.current_directory = std::filesystem::current_path(error).string();
  // A reader's key is answered at host speed; the viewer's tick waits keep their real time.
  settings.pacing = platform::Pacing::kResponsive;
  platform::Machine machine(settings);
  return platform::terminal::RunOnTerminal(machine, viewer::MarqelotEntry);
}
