// The timing demonstration on the PCs a person can choose from outside (MARQELOT_PC, --pc=):
// what it measures of the display adapter and what it finds of the processor.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/input_events.h"
#include "platform/core/machine.h"
#include "platform/headless/headless.h"
#include "platform/pc/pc_choice.h"
#include "tests/support/param_names.h"
#include "tests/timer/console_capture.h"
#include "timer/timer.h"

namespace {

// The demonstration's text up to its second pause, on the PC that `pc` chooses.
std::string TextOn(const char* pc) {
  const platform::PcChoiceReading reading = platform::ReadPcChoice(pc);
  EXPECT_EQ(reading.error, "") << pc;
  platform::MachineSettings settings;
  reading.choice.ApplyTo(settings);
  platform::Machine machine{settings};
  platform::HeadlessFrontend frontend;
  timer_test::ConsoleCapture console(machine);
  frontend.KeyAt(0, platform::KeyStroke{' ', 0x39, 0});
  platform::HeadlessSession session(machine, frontend, TimerMain);
  session.RunUntilWaiting();
  return console.Text();
}

struct ChosenCase {
  const char* pc;
  const char* lines;  // lines the text holds, in this order
};

class TimerOnAChosenPc : public ::testing::TestWithParam<ChosenCase> {};

TEST_P(TimerOnAChosenPc, ReportsWhatThatPcHas) {
  const std::string text = TextOn(GetParam().pc);
  const std::string lines = GetParam().lines;
  EXPECT_NE(text.find(lines), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerOnAChosenPc,
    ::testing::Values(
        // The adapters' rasters (VGA 70.086 Hz, EGA 59.866 Hz, CGA 59.923 Hz; lines 31.469,
        // 21.851 and 15.700 kHz) as the demonstration times them with the PIT.
        ChosenCase{"video=vga", "Fréquence image de la carte vidéo : 70.086 ±0.001Hz\n"},
        ChosenCase{"video=ega", "Fréquence image de la carte vidéo : 59.864 ±0.001Hz\n"},
        ChosenCase{"video=cga", "Fréquence image de la carte vidéo : 59.922 ±0.001Hz\n"},
        ChosenCase{"video=vga", "Fréquence ligne de la carte vidéo : 31.5 kHz\n"},
        ChosenCase{"video=ega,mode=2", "Fréquence ligne de la carte vidéo : 21.9 kHz\n"},
        ChosenCase{"video=cga,mode=1", "Fréquence ligne de la carte vidéo : 15.7 kHz\n"},
        // The processors, through the identification steps.
        ChosenCase{"cpu=8086",
                   "\nCe programme est executé sur un 8086\n"
                   "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"},
        ChosenCase{"cpu=286",
                   "\nCe programme est executé sur un 80286\n"
                   "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"},
        ChosenCase{"cpu=386",
                   "\nCe programme est executé sur un 80386\n"
                   "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"},
        ChosenCase{"cpu=486",
                   "\nCe programme est executé sur un 80486\n"
                   "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)\n"},
        ChosenCase{"cpu=pentium",
                   "\nCe programme est executé sur un Pentium\n"
                   "On peut utiliser le timer du Pentium\n"},
        ChosenCase{"cpu=pentium,dos=3.30,memory=512",
                   "\nCe programme est executé sur un Pentium\n"
                   "On peut utiliser le timer du Pentium\n"}),
    [](const auto& info) { return marqelot_test::RowName(info.index, info.param.pc); });

}  // namespace
