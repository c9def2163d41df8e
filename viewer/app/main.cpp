// marqelot: the viewer on the terminal. The book is the document appended to this very
// executable; the emulated DOS gives the program its own path as the running executable.
//
// Only "--help" and "--version", as the first argument, are the host's: they are answered
// before any emulated PC exists. Every other command line is the book's DOS command tail.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/dos_names.h"
#include "platform/host_program.h"
#include "platform/machine.h"
#include "platform/terminal/host_locale.h"
#include "platform/terminal/run_on_terminal.h"
#include "viewer/app/marqelot_program.h"
#include "viewer/document/container/container.h"

namespace {

static_assert(viewer::container::kVersionText == MARQELOT_VERSION,
              "the viewer's version is the project's");

constexpr std::string_view kHelp =
    "Usage : marqelot [/NB | /CGA]\n"
    "        marqelot --help | --version\n"
    "\n"
    "Un livre est ce programme, le lecteur marqelot, avec le texte du livre ajouté au\n"
    "bout (marqelot-book le fabrique). Il s'ouvre dans le terminal, sur un écran de\n"
    "80 × 25 au moins.\n"
    "\n"
    "  Lire          les flèches ↑ ↓, PgUp PgDn, Home Fin, ou la molette de la souris\n"
    "  Se déplacer   Tab et Maj+Tab vont d'un lien à l'autre\n"
    "  Suivre        Entrée, ou un clic sur le lien\n"
    "  Revenir       Échap, ou un clic droit\n"
    "  Quitter       Alt+X, puis O\n"
    "  Aide          F1 ; Ctrl+Home ouvre le sommaire\n"
    "\n"
    "  /NB           la page en noir et blanc\n"
    "  /CGA          attendre le balayage de l'écran avant chaque caractère\n"
    "  --help        afficher cette aide\n"
    "  --version     afficher la version\n"
    "\n"
    "Les textes du livre sont ceux de son auteur.\n";

// Writes `text` to standard output in the host's encoding. 0, or 1 when it could not be
// written (a closed pipe, a full disk).
int Answer(std::string_view text) {
  const std::string out =
      platform::terminal::TextForLocale(text, platform::terminal::HostLocaleIsUtf8());
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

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
  if (argc > 1 && std::string_view(argv[1]) == "--help") return Answer(kHelp);
  if (argc > 1 && std::string_view(argv[1]) == "--version") {
    return Answer("marqelot " + std::string(viewer::container::kVersionText) + "\n");
  }
  std::error_code error;
  std::filesystem::path self = platform::HostExecutablePath();
  if (self.empty()) self = std::filesystem::absolute(argv[0], error);
  platform::MachineSettings settings;
  settings.program_path = platform::DosPathFor(self);
  settings.command_tail = CommandTail(argc, argv);
  settings.current_directory = std::filesystem::current_path(error).string();
  platform::Machine machine(settings);
  return platform::terminal::RunOnTerminal(machine, viewer::MarqelotEntry);
}
