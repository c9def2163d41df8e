#include "platform/terminal/run_on_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "platform/terminal/terminal_frontend.h"

namespace platform::terminal {

namespace {

// The terminal's descriptors, opened here when standard input or output is redirected.
class TerminalFiles {
 public:
  TerminalFiles() {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      input_ = STDIN_FILENO;
      output_ = STDOUT_FILENO;
      return;
    }
    opened_ = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    input_ = output_ = opened_;
  }
  ~TerminalFiles() {
    if (opened_ >= 0) close(opened_);
  }
  TerminalFiles(const TerminalFiles&) = delete;
  TerminalFiles& operator=(const TerminalFiles&) = delete;
  bool ok() const { return input_ >= 0; }
  int input() const { return input_; }
  int output() const { return output_; }

 private:
  int opened_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// Detaches the frontend from the machine and gives the terminal back on every way out.
class FrontendAttachment {
 public:
  FrontendAttachment(Machine& machine, TerminalFrontend& frontend)
      : machine_(machine), frontend_(frontend) {
    machine_.SetFrontend(&frontend_);
  }
  ~FrontendAttachment() {
    machine_.SetFrontend(nullptr);
    frontend_.Restore();
  }
  FrontendAttachment(const FrontendAttachment&) = delete;
  FrontendAttachment& operator=(const FrontendAttachment&) = delete;

 private:
  Machine& machine_;
  TerminalFrontend& frontend_;
};

}  // namespace

int RunOnTerminal(Machine& machine, const std::function<void(Machine&)>& entry) {
  TerminalFiles files;
  std::optional<TerminalFrontend> frontend;
  try {
    if (!files.ok()) throw std::runtime_error("aucun terminal");
    frontend.emplace(TerminalOptions::FromEnvironment(files.input(), files.output()));
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "Terminal indisponible : %s\n", error.what());
    return 1;
  }
  FrontendAttachment attachment(machine, *frontend);
  try {
    entry(machine);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}

}  // namespace platform::terminal
