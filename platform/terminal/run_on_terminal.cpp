#include "platform/terminal/run_on_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "platform/terminal/host_locale.h"
#include "platform/terminal/terminal_capabilities.h"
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
  bool Ok() const { return input_ >= 0; }
  int Input() const { return input_; }
  int Output() const { return output_; }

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
  // Detaching comes first, so the machine no longer points at the frontend while it restores the
  // terminal. This also runs when an exception leaves the scope.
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

std::string ScreenTextForConsole(const ScreenSnapshot& screen) {
  std::string text = ScreenToText(screen);
  std::string out;
  std::size_t start = 0;
  std::size_t kept = 0;  // length of `out` up to the last row with something on it
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += "\r\n";
    // Blank rows between text survive, those at the end do not: rows "A", "", "B", "" make 10
    // bytes and kept stops at 8. A blank screen gives an empty string.
    if (!line.empty()) kept = out.size();
    start = end + 1;
  }
  out.resize(kept);
  return out;
}

int RunOnTerminal(Machine& machine, const std::function<void(Machine&)>& entry,
                  AfterExit afterExit) {
  TerminalFiles files;
  std::optional<TerminalFrontend> frontend;
  try {
    if (!files.Ok()) throw std::runtime_error("aucun terminal");
    // Asked before anything is sent: a terminal that cannot show the screen is left as it is.
    if (auto unfit = TerminalUnfitReason(std::getenv("TERM"))) {
      throw std::runtime_error(*unfit);
    }
    frontend.emplace(TerminalOptions::FromEnvironment(files.Input(), files.Output()));
  } catch (const std::runtime_error& error) {
    const std::string message = std::string("Terminal indisponible : ") + error.what() + "\n";
    std::fputs(TextForLocale(message, HostLocaleIsUtf8()).c_str(), stderr);
    return 1;
  }
  int code = 0;
  {
    FrontendAttachment attachment(machine, *frontend);
    try {
      entry(machine);
    } catch (const ProgramExit& exit) {
      code = exit.code;
    }
  }
  if (afterExit == AfterExit::kLeaveScreenText) {
    const std::string text = ScreenTextForConsole(TakeScreenSnapshot(machine));
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = write(files.Output(), text.data() + written, text.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
  }
  return code;
}

}  // namespace platform::terminal
