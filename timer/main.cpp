// The timer binary: the program on an emulated PC shown in the terminal. Its exit code is
// the program's (1). Like any console program, it leaves its last screen standing.
//
// The DOS program takes no arguments; the host answers "--help" and "--version" before any
// emulated PC exists, and refuses anything else rather than start a 20-second run unasked.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/machine.h"
#include "platform/terminal/host_locale.h"
#include "platform/terminal/run_on_terminal.h"
#include "timer/timer.h"

namespace {

constexpr std::string_view kUsage = "Usage : timer [--help | --version]\n";

constexpr std::string_view kHelp =
    "\n"
    "Démonstration du matériel de mesure du temps d'un PC, sur un PC émulé affiché dans\n"
    "le terminal (80 × 25 au moins) : l'analyse du compteur 0 du temporisateur, les\n"
    "mesures (fréquences de trame et de ligne, pauses calibrées, durée d'une interruption),\n"
    "puis une démonstration de 20 secondes avec l'horloge temps réel et cinq interruptions.\n"
    "Une touche répond à chacune des trois pauses. Le programme se termine avec le code 1\n"
    "et laisse son dernier écran dans le terminal.\n"
    "\n"
    "  --help        afficher cette aide\n"
    "  --version     afficher la version\n";

// `text` in the host's encoding on `stream`, which is then closed: `code`, or 1 when it
// could not be written or closed (with a line on standard error when that is not the one).
int Say(std::FILE* stream, std::string_view text, int code) {
  const std::string out =
      platform::terminal::TextForLocale(text, platform::terminal::HostLocaleIsUtf8());
  const bool written = std::fwrite(out.data(), 1, out.size(), stream) == out.size();
  if (written && std::fclose(stream) == 0) return code;
  if (stream != stderr)
    std::fprintf(stderr, "timer : écriture impossible sur la sortie standard : %s\n",
                 std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argument == "--help") return Say(stdout, std::string(kUsage) + std::string(kHelp), 0);
    if (argument == "--version")
      return Say(stdout,
                 "timer " MARQELOT_VERSION
                 "\nCopyright (c) The MARQELOT developers ; licence MIT (le fichier LICENSE).\n",
                 0);
    return Say(stderr,
               "timer : argument inconnu « " + std::string(argument) + " »\n" + std::string(kUsage),
               2);
  }
  platform::Machine machine;
  return platform::terminal::RunOnTerminal(machine, TimerMain,
                                           platform::terminal::AfterExit::kLeaveScreenText);
}
