// The whole program on the headless machine, the clock running free: its console output from
// the first line to the end, the measurements the emulated hardware's timing gives, and the
// state the demonstration leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bitset>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/devices/pit.h"
#include "platform/devices/system_control_port.h"
#include "platform/devices/vga.h"
#include "platform/dos/dos.h"
#include "platform/headless/headless.h"
#include "platform/pc/screen_snapshot.h"
#include "tests/support/param_names.h"
#include "tests/timer/console_capture.h"
#include "timer/timer.h"

namespace timer_test {
namespace {

using platform::Machine;

const char* const kHeader =
    "\n\nPetit exemple de l'utilisation des routines timer\n"
    "**************************************************\n\n";

const char* const kAnalysis =
    "Etat du compteur n°0\n********************\nLe compteur est en mode binaire\n"
    "Le compteur est programmé en mode 3\n"
    "Le dernier mode d'accés programmé est le poids faible puis fort\n\n"
    "Etat du compteur n°1\n********************\nLe compteur est en mode binaire\n"
    "Le compteur est programmé en mode 2\n"
    "Le dernier mode d'accés programmé est le poids faible seulement\n\n"
    "Etat du compteur n°2\n********************\nLe compteur est en mode binaire\n"
    "Le compteur est programmé en mode 3\n"
    "Le dernier mode d'accés programmé est le poids faible puis fort\n\n"
    "la valeur maximale lue dans le compteur n°1 est 18\n"
    "Il est possible de changer le mode de fonctionnement du compteur n°0\n";

// Numbers in the measurements are '#' here; they are checked one by one.
const char* const kMeasurements =
    "\nDurée de l'it timer (IRQ0) : #µs\n"
    "Fréquence image de la carte vidéo : # ±0.001Hz\n"
    "Fréquence ligne de la carte vidéo : # kHz\n"
    "On a demandé une pause de 500µs, on a mesuré : #µs\n"
    "L'affichage de ce texte a pris #µs\n"
    "\nCe programme est executé sur un Pentium\n"
    "On peut utiliser le timer du Pentium\n";

const char* const kAnnouncement =
    "\nVous allez voir les 5 sources d'interruptions travailler en même temps\n"
    "1- Alarme RTC : fixe la durée de la nano-démo à 20 secondes\n"
    "2- Actualisation RTC : déclenche les beep sonores et indique la durée\n"
    "3- Interruption périodique RTC : rempli l'écran de 'X' à 128Hz\n"
    "4- Interruption VBL : change la couleur du fond de l'écran en bleu\n"
    "5- Interruption 18.2 fois par seconde : détermine la durée des beeps\n"
    "En tâche d'avant-plan on affiche la durée de la nano-démo\n"
    "\nTapez sur une touche pour commencer\n";

const char* const kEnd = "\nEt c'est fini ....\n";

// Replaces the text between `prefix` and the next `suffix` with '#' and returns it.
std::string TakeNumber(std::string& text, const std::string& prefix, const std::string& suffix) {
  const std::size_t at = text.find(prefix);
  if (at == std::string::npos) return "";
  const std::size_t from = at + prefix.size();
  const std::size_t to = text.find(suffix, from);
  if (to == std::string::npos) return "";
  std::string number = text.substr(from, to - from);
  text.replace(from, to - from, "#");
  return number;
}

std::string Row(const platform::ScreenSnapshot& screen, int row) {
  std::string text = platform::ScreenToText(screen);
  std::size_t start = 0;
  for (int i = 0; i < row; ++i) start = text.find('\n', start) + 1;
  std::string line = text.substr(start, text.find('\n', start) - start);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// One run of the program to its end, with a key at each of its three pauses. The program
// object is the test's, so that its calibration can be looked at afterwards.
class TimerRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run = new Run(); }
  static void TearDownTestSuite() {
    delete run;
    run = nullptr;
  }

  struct Run {
    static platform::MachineSettings Settings(bool skipUnchangedPolls) {
      platform::MachineSettings s;
      s.cpu = platform::CpuModel::kPentium;
      s.startTime = platform::DateTime{1994, 6, 15, 10, 20, 45, 0};
      s.skipUnchangedPolls = skipUnchangedPolls;
      return s;
    }
    platform::MachineSettings settings;
    Machine machine{settings};
    platform::HeadlessFrontend frontend;
    ConsoleCapture console{machine};
    timer::TIMER program{machine};
    platform::Vector vector08 = machine.Vectors().Get(0x08);
    platform::Vector vector1c = machine.Vectors().Get(0x1C);
    platform::Vector vector70 = machine.Vectors().Get(0x70);
    std::vector<std::string> pauseOutput;
    std::vector<platform::ScreenSnapshot> pauseScreens;
    platform::Time demoStart = 0, demoEnd = 0;
    std::uint32_t ticksAtDemoStart = 0, ticksAtDemoEnd = 0;
    std::optional<int> exitCode;
    // The background colour (DAC entry 0) as sampled at each character the program writes.
    std::bitset<64> blueLevels;
    bool onlyBlue = true;
    // The clock chip's interrupts the demonstration's handler served, and when the first and
    // the last came: a wrapper goes round its handler once the program has installed it.
    int rtcInterrupts = 0;
    platform::Time firstRtcInterrupt = -1, lastRtcInterrupt = -1;
    bool countingRtc = false;

    void CountRtcInterrupts() {
      const platform::Vector handler = machine.Vectors().Get(0x70);
      if (countingRtc || handler.Name() != "TIMER.ItRTC") return;
      countingRtc = true;
      machine.Vectors().Set(0x70, platform::Vector("test.count70", [this, handler](auto& regs) {
                              if (firstRtcInterrupt < 0) firstRtcInterrupt = machine.Now();
                              lastRtcInterrupt = machine.Now();
                              ++rtcInterrupts;
                              handler(regs);
                            }));
    }

    explicit Run(bool skipUnchangedPolls = true) : settings(Settings(skipUnchangedPolls)) {
      console.onCharacter = [this] {
        CountRtcInterrupts();
        const platform::Rgb6 colour = machine.Vga().DacEntry(0);
        blueLevels.set(colour.b & 0x3F);
        onlyBlue &= colour.r == 0 && colour.g == 0;
      };
      platform::HeadlessSession session(machine, frontend, [this](Machine& m) {
        const int code = program.main();
        demoEnd = m.Now();
        ticksAtDemoEnd = m.Memory().Read32(0x46C);
        m.Dos().Terminate(static_cast<std::uint8_t>(code));
      });
      for (int pause = 0; pause < 3; ++pause) {
        session.RunUntilWaiting();
        pauseOutput.push_back(console.Text());
        pauseScreens.push_back(platform::TakeScreenSnapshot(machine));
        frontend.KeyAt(machine.Now(), platform::KeyStroke{' ', 0x39, 0});
      }
      demoStart = machine.Now();
      ticksAtDemoStart = machine.Memory().Read32(0x46C);
      session.RunUntilWaiting();
      exitCode = session.ExitCode();
    }
  };
  static Run* run;
};
TimerRun::Run* TimerRun::run = nullptr;

TEST_F(TimerRun, PrintsItsWholeOutputAndEndsWithExitCode1) {
  std::string text = run->console.Text();
  const std::string irq = TakeNumber(text, "(IRQ0) : ", "µs\n");
  const std::string frame = TakeNumber(text, "image de la carte vidéo : ", " ±");
  const std::string line = TakeNumber(text, "ligne de la carte vidéo : ", " kHz");
  const std::string pause = TakeNumber(text, "on a mesuré : ", "µs\n");
  const std::string print = TakeNumber(text, "a pris ", "µs\n");
  // The countdown rewrites one line: "Il reste n secondes ...\r" for n from 20 down to 1.
  const std::string before = std::string(kHeader) + kAnalysis + kMeasurements + kAnnouncement;
  ASSERT_EQ(text.substr(0, before.size()), before);
  ASSERT_GE(text.size(), before.size() + std::string(kEnd).size());
  EXPECT_EQ(text.substr(text.size() - std::string(kEnd).size()), kEnd);
  const std::string countdown =
      text.substr(before.size(), text.size() - before.size() - std::string(kEnd).size());
  std::set<int> secondsLeft;
  std::size_t start = 0;
  while (start < countdown.size()) {
    const std::size_t end = countdown.find('\r', start);
    ASSERT_NE(end, std::string::npos) << "every countdown line ends with CR";
    int n = -1;
    char rest[16] = {};
    const std::string piece = countdown.substr(start, end - start);
    ASSERT_EQ(std::sscanf(piece.c_str(), "Il reste %d secondes %15s", &n, rest), 2) << piece;
    EXPECT_STREQ(rest, "...");
    secondsLeft.insert(n);
    start = end + 1;
  }
  std::set<int> all;
  for (int n = 1; n <= 20; ++n) all.insert(n);
  EXPECT_EQ(secondsLeft, all);
  EXPECT_EQ(run->exitCode, 1);

  // The timer interrupt's service as the machine charges it (interrupt entry, the BIOS's tick
  // work, int 1Ch, the end of interrupt), plus the one stamp that TimerFin(0) leaves in: about
  // 19 us.
  using namespace platform::cost;
  const double service = platform::ToSeconds(kHardwareInterrupt + kBiosTimerTickWork +
                                             kSoftwareInterrupt + kPortAccess);
  EXPECT_NEAR(std::stol(irq) * 1e-6, service + run->program.TiOffsetTimer, 2e-6);
  // 28.322 MHz / (900 x 449) = 70.086 Hz, and 31.469 kHz per line; the line count is polled
  // at one port access (1 us) a read, which leaves it a few tenths of a microsecond out.
  EXPECT_NEAR(std::stod(frame), 70.086, 0.002);
  EXPECT_NEAR(std::stod(line), 31.47, 0.2);
  EXPECT_NEAR(std::stol(pause), 500, 3);
  // 31 characters: one DOS call, then each through int 10h's teletype into one cell.
  const double printing = platform::ToSeconds(
      kDosService + 31 * (kSoftwareInterrupt + kBiosVideoService + kBiosWritePerCell));
  EXPECT_NEAR(std::stol(print) * 1e-6, printing, 5e-6);
}

// The program's measurements poll the VGA status, the timer and the clock chip in tight
// loops: with every poll read one by one, it prints the same figures and ends at the same
// emulated time.
TEST_F(TimerRun, MeasuresTheSameWhenEveryPollIsRead) {
  const Run everyRead(false);
  EXPECT_EQ(everyRead.console.Text(), run->console.Text());
  EXPECT_EQ(everyRead.demoStart, run->demoStart);
  EXPECT_EQ(everyRead.demoEnd, run->demoEnd);
  EXPECT_EQ(everyRead.rtcInterrupts, run->rtcInterrupts);
  EXPECT_EQ(everyRead.program.DureeVbl, run->program.DureeVbl);
  EXPECT_EQ(everyRead.program.IncVBL, run->program.IncVBL);
}

TEST_F(TimerRun, WaitsForAKeyWithItsOutputOnTheScreen) {
  ASSERT_EQ(run->pauseOutput.size(), 3u);
  EXPECT_EQ(run->pauseOutput[0], std::string(kHeader) + kAnalysis);
  // 26 lines were written: the first of the two blank ones has scrolled away.
  const platform::ScreenSnapshot& first = run->pauseScreens[0];
  EXPECT_EQ(Row(first, 0), "");
  EXPECT_EQ(Row(first, 1), "Petit exemple de l'utilisation des routines timer");
  EXPECT_EQ(Row(first, 23), "Il est possible de changer le mode de fonctionnement du compteur n°0");
  EXPECT_EQ(Row(first, 24), "");
  EXPECT_EQ(Row(run->pauseScreens[1], 23), "On peut utiliser le timer du Pentium");
  EXPECT_EQ(Row(run->pauseScreens[2], 23), "Tapez sur une touche pour commencer");
}

TEST_F(TimerRun, CalibratesTheFrameInterruptFromTheMeasuredFrame) {
  // 17 045 PIT ticks a frame at 70.086 Hz.
  const double ticksPerFrame = 1193181.667 / 70.086;
  EXPECT_NEAR(run->program.DureeVbl, ticksPerFrame - 119, 2);
  EXPECT_NEAR(run->program.IncVBL, 256 * ticksPerFrame, 256 * 2);
}

// The two figures from the time of 16 frames, at frame rates where each one's fraction is
// above one half, so that rounding would give one more than the truncation the program does:
// at 70.086 Hz a frame is 17 024.32 ticks (x 256: 4 358 226.56), at 72 Hz 16 571.76.
struct VblCase {
  const char* what;
  double frameHz;
  std::uint16_t dureeVbl;
  std::int32_t incVbl;
};
class VblFigures : public ::testing::TestWithParam<VblCase> {};
TEST_P(VblFigures, AreTruncatedFromTheTimeOfSixteenFrames) {
  const timer::VblCalibration vbl = timer::CalibrateVbl(16 / GetParam().frameHz);
  EXPECT_EQ(vbl.dureeVbl, GetParam().dureeVbl);
  EXPECT_EQ(vbl.incVbl, GetParam().incVbl);
}
INSTANTIATE_TEST_SUITE_P(Rates, VblFigures,
                         ::testing::Values(VblCase{"VGA text 70 Hz", 70.086, 16905, 4358226},
                                           VblCase{"72 Hz", 72.0, 16452, 4242370}),
                         marqelot_test::RowNamedBy<&VblCase::what>());

TEST_F(TimerRun, TheDemonstrationLastsTwentySecondsAndKeepsTheBiosClockRate) {
  const double seconds = platform::ToSeconds(run->demoEnd - run->demoStart);
  // The alarm comes at the 20th update after the start, then the last beep runs out.
  EXPECT_GT(seconds, 19.0);
  EXPECT_LT(seconds, 20.3);
  EXPECT_EQ(run->program.DureeDemo, 20);
  EXPECT_EQ(run->program.DemoFlag, 1);
  EXPECT_EQ(run->machine.SystemControl().BeepsStarted(), 20u);
  // The frame interrupt calls the BIOS handler at 18.2 Hz on average.
  EXPECT_NEAR(run->ticksAtDemoEnd - run->ticksAtDemoStart, seconds * 18.2065, 2);
  // One colour step a frame.
  const int frames = static_cast<int>(seconds * 70.086);
  EXPECT_NEAR(frames % 64, run->program.CoulFond, 3);
}

TEST_F(TimerRun, TurnsTheBackgroundThroughEveryLevelOfBlue) {
  EXPECT_TRUE(run->onlyBlue);
  EXPECT_TRUE(run->blueLevels.all());
  // Attribute colour 0, the background of the whole screen, is DAC entry 0.
  EXPECT_EQ(platform::TakeScreenSnapshot(run->machine).palette[0], (platform::Rgb6{0, 0, 0}));
}

TEST_F(TimerRun, FillsTheScreenWithXAtTheClocksPeriodicRate) {
  const platform::ScreenSnapshot& screen = platform::TakeScreenSnapshot(run->machine);
  int xs = 0;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) xs += screen.Character(row, column) == 'X';
  // About 2560 writes at 128 Hz over the 2000 cells, in the scattered order: most are hit.
  EXPECT_GT(xs, 1200);
  // Register A's rate 2 is 128 periodic interrupts a second; the update-ended interrupt adds
  // at most one a second.
  ASSERT_GT(run->rtcInterrupts, 1000);
  const double perSecond = (run->rtcInterrupts - 1) /
                           platform::ToSeconds(run->lastRtcInterrupt - run->firstRtcInterrupt);
  EXPECT_GE(perSecond, 127.5);
  EXPECT_LE(perSecond, 129.5);
  EXPECT_EQ(Row(screen, 23), "Et c'est fini ....");
}

TEST_F(TimerRun, LeavesTheMachineAsTheBiosHadIt) {
  Machine& m = run->machine;
  EXPECT_EQ(m.Vectors().Get(0x08), run->vector08);
  EXPECT_EQ(m.Vectors().Get(0x1C), run->vector1c);
  EXPECT_EQ(m.Vectors().Get(0x70), run->vector70);
  m.Out(0x43, 0xE2);
  EXPECT_EQ(m.In(0x40) & 0x3F, 0x36) << "counter 0 in mode 3, low then high byte, binary";
  EXPECT_EQ(m.Vga().DacEntry(0), (platform::Rgb6{0, 0, 0}));
  EXPECT_FALSE(m.SystemControl().SpeakerOn());
  EXPECT_EQ(m.In(0x61) & 0x03, 0);
  timer::TIMER probe{m};
  EXPECT_EQ(probe.LitRTC(0x0A), 0x26);
  EXPECT_EQ(probe.LitRTC(0x0B) & 0x70, 0) << "the clock's interrupts are off";
  EXPECT_EQ(probe.LitRTC(0x01), probe.LitRTC(0x00)) << "the alarm matched the clock's seconds";
  EXPECT_EQ(m.In(0xA1) & 0x01, 0) << "IRQ 8 stays unmasked";
  EXPECT_EQ(m.In(0x21) & 0x04, 0) << "and the cascade";
  EXPECT_EQ(m.Memory().Read8(0x4A0) & 0x81, 0x80) << "BIOS wait flags given back";
}

// A memory manager that keeps counter 0 counting in binary: its BCD control words are lost.
class BinaryOnlyCounter0 : public platform::PortDevice {
 public:
  explicit BinaryOnlyCounter0(platform::PortDevice& pit) : pit_(pit) {}
  std::uint8_t ReadPort(std::uint16_t port) override { return pit_.ReadPort(port); }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    if (port == 0x43 && (value & 0xC1) == 0x01) return;
    pit_.WritePort(port, value);
  }

 private:
  platform::PortDevice& pit_;
};

struct ProcessorCase {
  platform::CpuModel model;
  bool v86;
  const char* lines;
};
class ProcessorReport : public ::testing::TestWithParam<ProcessorCase> {};
TEST_P(ProcessorReport, NamesTheProcessorAndWhetherItsTimerCanBeUsed) {
  platform::MachineSettings settings;
  settings.cpu = GetParam().model;
  settings.protectedMode = GetParam().v86;
  Machine machine{settings};
  BinaryOnlyCounter0 guard(machine.Pit());
  if (GetParam().v86) machine.Ports().Map(0x40, 0x43, &guard);
  platform::HeadlessFrontend frontend;
  ConsoleCapture console(machine);
  frontend.KeyAt(0, platform::KeyStroke{' ', 0x39, 0});
  platform::HeadlessSession session(machine, frontend, TimerMain);
  session.RunUntilWaiting();  // at the second pause; the session ends the program
  const std::string text = console.Text();
  const std::string lines = std::string("\n") + GetParam().lines;
  ASSERT_GE(text.size(), lines.size());
  EXPECT_EQ(text.substr(text.size() - lines.size()), lines);
}
INSTANTIATE_TEST_SUITE_P(
    Models, ProcessorReport,
    ::testing::Values(
        ProcessorCase{platform::CpuModel::k8086, false,
                      "\nCe programme est executé sur un 8086\n"
                      "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"},
        ProcessorCase{platform::CpuModel::k80286, false,
                      "\nCe programme est executé sur un 80286\n"
                      "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"},
        ProcessorCase{platform::CpuModel::k80386, false,
                      "\nCe programme est executé sur un 80386\n"
                      "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"},
        ProcessorCase{platform::CpuModel::k80486WithCpuid, false,
                      "\nCe programme est executé sur un 80486\n"
                      "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"},
        ProcessorCase{platform::CpuModel::kPentium, false,
                      "\nCe programme est executé sur un Pentium\n"
                      "On peut utiliser le timer du Pentium\n"},
        ProcessorCase{platform::CpuModel::kPentium, true,
                      "\nCe programme est executé sur un Pentium\n"
                      "l'environnement ne permet pas d'utiliser le timer du Pentium\n"},
        ProcessorCase{platform::CpuModel::kP6, false,
                      "\nCe programme est executé sur un processeur inconnu\n"
                      "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"}),
    [](const auto& info) {
      // The processor as the first line names it: "... sur un 8086".
      const std::string lines = info.param.lines;
      const std::size_t named = lines.find("sur un");
      const std::string processor = lines.substr(named, lines.find('\n', named) - named);
      return marqelot_test::RowName(info.index, (info.param.v86 ? "v86 " : "") + processor);
    });

// A page script starts the program through DOS by its file name.
TEST(TimerExec, RunsAsADosChildAndHandsBackExitCode1) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("timer-exec-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "TIMER.EXE") << "MZ";
  platform::MachineSettings settings;
  settings.currentDirectory = dir.string();
  Machine machine{settings};
  machine.Dos().RegisterProgram("TIMER.EXE", TimerMain);
  platform::HeadlessFrontend frontend;
  for (int pause = 0; pause < 3; ++pause) frontend.KeyAt(0, platform::KeyStroke{'\r', 0x1C, 0});
  platform::DosError error = platform::DosError::kInvalidFunction;
  std::uint16_t status = 0;
  platform::HeadlessSession session(machine, frontend, [&](Machine& m) {
    error = m.Dos().Exec("TIMER.EXE", "");
    status = m.Dos().ChildStatus();
  });
  session.RunToEnd();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(error, platform::DosError::kNone);
  EXPECT_EQ(status, 0x0001) << "ended normally with exit code 1";
}

}  // namespace
}  // namespace timer_test
