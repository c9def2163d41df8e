// The timer binary: the program on an emulated PC shown in the terminal. Its exit code is
// the program's (1). Like any console program, it leaves its last screen standing.
//
// The DOS program takes no arguments; the host answers "--help" and "--version" before any
// emulated PC exists, takes "--pc=" (the PC to run on, as MARQELOT_PC says it, which it
// overrides), and refuses anything else rather than start a 20-second run unasked.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/machine.h"
#include "platform/pc/pc_choice.h"
#include "platform/terminal/host_locale.h"
#include "platform/terminal/run_on_terminal.h"
#include "timer/timer.h"

namespace {

constexpr std::string_view kUsage = "Usage : timer [--pc=CHOIX | --help | --version]\n";
constexpr std::string_view kPcOption = "--pc=";

constexpr std::string_view kHelp =
    "\n"
    "Démonstration du matériel de mesure du temps d'un PC, sur un PC émulé affiché dans\n"
    "le terminal (80 × 25 au moins) : l'analyse du compteur 0 du temporisateur, les\n"
    "mesures (fréquences de trame et de ligne, pauses calibrées, durée d'une interruption),\n"
    "puis une démonstration de 20 secondes avec l'horloge temps réel et cinq interruptions.\n"
    "Une touche répond à chacune des trois pauses. Le programme se termine avec le code 1\n"
    "et laisse son dernier écran dans le terminal.\n"
    "\n"
    "  --pc=CHOIX    le PC émulé, comme MARQELOT_PC le dit : video=vga|ega|cga|mda,\n"
    "                mode=3|2|1|7, dos=2.11|3.30|5.00|6.22,\n"
    "                cpu=8086|286|386|486|pentium|host, memory=Ko (64 à 640),\n"
    "                séparés par des virgules ; par exemple --pc=cpu=486,video=ega\n"
    "  --help        afficher cette aide\n"
    "  --version     afficher la version\n";

// The demonstration reads the colour adapter's status port and writes its text memory: on
// the monochrome adapter, or in mode 7, that port is not decoded and its wait for a vertical
// retrace would never end.
bool ShowsColourText(const platform::MachineSettings& settings) {
  return settings.videoAdapter != platform::VideoAdapter::kMda && settings.videoMode != 7;
}

// `text` in the host's encoding on `stream`, which is then closed: `code`, or 1 when it
// could not be written or closed (with a line on standard error when that is not the one).
// Each call ends the program's host output.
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
  const char* fromEnvironment = std::getenv("MARQELOT_PC");
  std::string_view pc = fromEnvironment != nullptr ? fromEnvironment : "";
  std::string_view pcSource = "MARQELOT_PC";
  if (argc > 2) {
    return Say(stderr,
               "timer : argument en trop « " + std::string(argv[2]) + " »\n" + std::string(kUsage),
               2);
  }
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argument == "--help") return Say(stdout, std::string(kUsage) + std::string(kHelp), 0);
    if (argument == "--version")
      return Say(stdout,
                 "timer " MARQELOT_VERSION
                 "\nCopyright (c) The MARQELOT developers ; licence MIT (le fichier LICENSE).\n",
                 0);
    if (!argument.starts_with(kPcOption)) {
      return Say(
          stderr,
          "timer : argument inconnu « " + std::string(argument) + " »\n" + std::string(kUsage), 2);
    }
    pc = argument.substr(kPcOption.size());
    pcSource = "--pc";
  }
  const platform::PcChoiceReading choice = platform::ReadPcChoice(pc);
  if (!choice.error.empty()) {
    return Say(stderr, "timer : " + std::string(pcSource) + " : " + choice.error + "\n", 2);
  }
  platform::MachineSettings settings;
  choice.choice.ApplyTo(settings);
  if (!ShowsColourText(settings)) {
    return Say(stderr,
               "timer : " + std::string(pcSource) +
                   " : la démonstration a besoin d'un adaptateur couleur en mode 3, 2 ou 1 "
                   "(video=vga, ega ou cga)\n",
               2);
  }
  platform::Machine machine(settings);
  return platform::terminal::RunOnTerminal(machine, TimerMain,
                                           platform::terminal::AfterExit::kLeaveScreenText);
}
