// marqelot: the viewer on the terminal. The book is the document appended to this very
// executable, or, for the bare viewer given a file, the document appended to that file (see
// book_launch.h); the emulated DOS gives the program the book's path as its own.
//
// What the command line asks is decided before any emulated PC exists (book_launch.h): a
// book's arguments are its DOS command tail, except "--help" and "--version" in the first
// place; the bare viewer takes a book's name, and refuses what names none, in one line on
// standard error with the terminal untouched.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "format/container.h"
#include "format/viewer_memory.h"
#include "platform/core/host_program.h"
#include "platform/core/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/pc/host_ports.h"
#include "platform/pc/pc_choice.h"
#include "platform/terminal/host_locale.h"
#include "platform/terminal/run_on_terminal.h"
#include "timer/timer.h"
#include "viewer/app/book_launch.h"
#include "viewer/app/key_help.h"
#include "viewer/app/marqelot_program.h"

extern char** environ;

namespace {

static_assert(viewer::container::kVersionText == MARQELOT_VERSION,
              "the viewer's version is the project's");

constexpr std::string_view kHelpHead =
    "Usage : LIVRE [/NB | /CGA]\n"
    "        marqelot LIVRE [/NB | /CGA]\n"
    "        marqelot --pc=CHOIX LIVRE [/NB | /CGA]\n"
    "        marqelot -h | --help | --version\n"
    "\n"
    "Un livre est ce programme, le lecteur marqelot, avec le texte du livre ajouté au\n"
    "bout (marqelot-book le fabrique) : on le lance comme une commande. Le lecteur seul\n"
    "lit le livre qu'on lui donne sans l'exécuter. Il s'ouvre dans le terminal, sur un\n"
    "écran de 80 × 25 au moins.\n";

constexpr std::string_view kHelpOptions =
    "\n"
    "  /NB           la page en noir et blanc\n"
    "  /CGA          attendre le balayage de l'écran avant chaque caractère\n"
    "  --pc=CHOIX    lire le livre sur un autre PC émulé, comme MARQELOT_PC le dit\n"
    "                (video=, mode=, dos=, cpu=, memory= : voir man marqelot)\n"
    "  -h, --help    afficher cette aide\n"
    "  --version     afficher la version\n"
    "\n"
    "Les textes du livre sont ceux de son auteur.\n";

// Characters, not bytes, of UTF-8 text: the width a terminal gives it.
std::size_t Width(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

// The key table as the help shows it in the host's encoding: each group under its title, the
// keys in a column as wide as the group's widest, the action after them, cut into lines of at
// most 79 columns. Measured as written out: outside UTF-8 a key such as "←" takes two places.
std::string KeyTableText() {
  constexpr std::size_t kLine = 79;
  const bool utf8 = platform::terminal::HostLocaleIsUtf8();
  const auto shown = [utf8](std::string_view text) {
    return platform::terminal::TextForLocale(text, utf8);
  };
  std::string text;
  for (const viewer::KeyHelpGroup& group : viewer::kKeyHelp) {
    text.append("\n").append(shown(group.title)).append("\n");
    std::size_t column = 0;
    for (const viewer::KeyHelp& row : group.rows) column = std::max(column, Width(shown(row.keys)));
    const std::size_t indent = 2 + column + 2;
    for (const viewer::KeyHelp& row : group.rows) {
      // The keys on the first line, blanks under them on the next ones.
      const std::string keys = shown(row.keys);
      const std::string action = shown(row.action);
      std::string lead(2, ' ');
      lead.append(keys).append(column - Width(keys) + 2, ' ');
      std::string_view rest = action;
      while (!rest.empty()) {
        std::size_t cut = rest.size();
        if (indent + Width(rest) > kLine) {
          cut = 0;
          for (std::size_t at = rest.find(' '); at != std::string_view::npos;
               at = rest.find(' ', at + 1)) {
            if (indent + Width(rest.substr(0, at)) > kLine) break;
            cut = at;
          }
          if (cut == 0) cut = rest.size();
        }
        text.append(lead).append(rest.substr(0, cut)).append("\n");
        rest.remove_prefix(std::min(rest.size(), cut + 1));
        lead.assign(indent, ' ');
      }
    }
  }
  return text;
}

// What --help adds on the Linux console, whose keys lose what the console cannot send.
constexpr std::string_view kLinuxConsoleHelp =
    "\n"
    "Sur la console Linux : Échap Tab est Maj+Tab. Hors d'une console virtuelle de la\n"
    "machine (une ligne série), Ctrl+PgDn, Ctrl+PgUp, Ctrl+Home et Maj+↑ ↓ arrivent\n"
    "sans Ctrl ni Maj : le sommaire s'atteint par ses liens. Alt+F1 change de console :\n"
    "/NB au lancement donne le noir et blanc.\n";

bool OnLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "linux";
}

constexpr std::string_view kLicenceLine =
    "Copyright (c) The MARQELOT developers ; licence MIT (le fichier LICENSE).\n";

// Writes `text` to `stream` in the host's encoding. False when it could not be written (a
// closed pipe, a full disk), the stream's close included.
bool Write(std::FILE* stream, std::string_view text) {
  const std::string out =
      platform::terminal::TextForLocale(text, platform::terminal::HostLocaleIsUtf8());
  const bool written = std::fwrite(out.data(), 1, out.size(), stream) == out.size();
  return written && std::fflush(stream) == 0;
}

// Answers on standard output and ends: 0, or 1 (with a line on standard error) when the
// answer could not be written or standard output not closed, as cat does.
int Answer(std::string_view text) {
  const bool written = Write(stdout, text);
  if (std::fclose(stdout) == 0 && written) return 0;
  std::fprintf(stderr, "marqelot : écriture impossible sur la sortie standard : %s\n",
               std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  std::filesystem::path self = platform::HostExecutablePath();
  if (self.empty()) self = std::filesystem::absolute(argv[0], error);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const viewer::LaunchRequest request = viewer::ReadCommandLine(self, arguments);
  switch (request.action) {
    case viewer::LaunchRequest::Action::kHelp:
      return Answer(std::string(kHelpHead) + KeyTableText() +
                    std::string(OnLinuxConsole() ? kLinuxConsoleHelp : "") +
                    std::string(kHelpOptions));
    case viewer::LaunchRequest::Action::kVersion:
      return Answer("marqelot " + std::string(viewer::container::kVersionText) + "\n" +
                    std::string(kLicenceLine));
    case viewer::LaunchRequest::Action::kRefuse:
      Write(stderr, request.message);
      return request.exitCode;
    case viewer::LaunchRequest::Action::kRead:
      break;
  }
  const viewer::BookLaunch& launch = request.launch;
  platform::MachineSettings settings;
  settings.programPath = platform::DosPathFor(launch.book);
  settings.commandTail = launch.commandTail;
  settings.stateFile = viewer::StateFileFor(launch.book, [](const char* name) {
                         return std::getenv(name);
                       }).string();
  settings.stateSubject = launch.book.string();
  settings.userStateFile =
      viewer::UserStateFile([](const char* name) { return std::getenv(name); }).string();
  settings.currentDirectory = std::filesystem::current_path(error).string();
  // A book read by the bare viewer is data: its scripts may draw, wait and load chapters,
  // and start the PC's own programs, but not programs of this machine, and they print only
  // where the reader answers, never where the book says.
  settings.hostPrograms = std::filesystem::equivalent(launch.book, self, error);
  std::vector<std::string_view> hostEnvironment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    hostEnvironment.emplace_back(*entry);
  }
  settings.environment = viewer::DosEnvironment(hostEnvironment);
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
  // The memory the writer checks a book's chapters against, unless the reader chooses another.
  settings.heapLimit = viewer::container::kViewerHeapLimit;
  // The PC the reader chose, if any: its adapter, DOS, processor and memory.
  const char* fromEnvironment = std::getenv("MARQELOT_PC");
  const std::string_view pc = launch.pcChoice              ? std::string_view(*launch.pcChoice)
                              : fromEnvironment != nullptr ? std::string_view(fromEnvironment)
                                                           : std::string_view();
  const platform::PcChoiceReading choice = platform::ReadPcChoice(pc);
  if (!choice.error.empty()) {
    Write(stderr, std::string("marqelot : ") + (launch.pcChoice ? "--pc" : "MARQELOT_PC") + " : " +
                      choice.error + "\n");
    return 2;
  }
  choice.choice.ApplyTo(settings);
  // A reader's key is answered at host speed; the viewer's tick waits keep their real time.
  settings.pacing = platform::Pacing::kResponsive;
  platform::Machine machine(settings);
  // The PC's own programs: a script line naming a TIMER.EXE file starts the timing
  // demonstration on this machine, as a DOS child of the viewer.
  machine.Dos().RegisterProgram("TIMER.EXE", TimerMain);
  return platform::terminal::RunOnTerminal(machine, viewer::MarqelotEntry);
}
