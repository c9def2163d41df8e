// The viewer on the PCs a reader can choose from outside (MARQELOT_PC): the same text the
// real binary reads, turned into the machine it starts on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc_choice.h"
#include "timer/timer.h"
#include "viewer_run.h"

namespace viewer::testing {
namespace {

platform::MachineSettings Chosen(std::string_view text, std::string_view tail = "") {
  const platform::PcChoiceReading reading = platform::ReadPcChoice(text);
  EXPECT_EQ(reading.error, "") << text;
  platform::MachineSettings settings;
  reading.choice.ApplyTo(settings);
  settings.commandTail = tail;
  return settings;
}

TEST(ViewerOnAChosenPc, TheMonochromeAdapterShowsTheBookInMode7) {
  ViewerRun run(kTwoChapters, Chosen("video=mda"));
  ASSERT_FALSE(run.Finished()) << run.Screen();
  const platform::ScreenSnapshot s = run.Snapshot();
  EXPECT_EQ(s.videoMode, 7);
  EXPECT_TRUE(s.monochrome);
  EXPECT_NE(run.Row(1).find("Bienvenue"), std::string::npos) << run.Screen();
  // The page is in the monochrome adapter's memory; the colour adapter's is not there.
  EXPECT_EQ(run.Machine().Bios().TextSegment(), 0xB000);
  EXPECT_EQ(run.CharacterAt(3, 2), run.Machine().Memory().Read8(0xB000, 2 * 80 * 2 + 2));
  // The reader ends the run; the mode the PC started in is set again.
  run.Press(keys::kAltX);
  run.Press(keys::Char('O'));
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_EQ(run.Snapshot().videoMode, 7);
}

// "/CGA" makes each page cell wait for a retrace in a colour mode, and never in mode 7: the
// emulated time a redraw of the page takes (Alt+F1, which switches the page's colours)
// grows with /CGA on the colour adapter only.
TEST(ViewerOnAChosenPc, CgaOptionWaitsOnlyInAColourMode) {
  const auto redrawTime = [](std::string_view pc, std::string_view tail) {
    ViewerRun run(kTwoChapters, Chosen(pc, tail));
    const platform::Time before = run.Machine().Now();
    run.Press(keys::kAltF1);
    return run.Machine().Now() - before;
  };
  const platform::Time pageOfRetraces = platform::Milliseconds(20);  // > 1,700 lines
  EXPECT_GT(redrawTime("video=cga", " /CGA"), redrawTime("video=cga", "") + pageOfRetraces);
  EXPECT_GT(redrawTime("", " /CGA"), redrawTime("", "") + pageOfRetraces);
  EXPECT_EQ(redrawTime("video=mda", " /CGA"), redrawTime("video=mda", ""));
  EXPECT_EQ(redrawTime("mode=7", " /CGA"), redrawTime("mode=7", ""));
}

// Modes 7 and 2 are kept at the start; mode 1 is switched to mode 3; each is set again at
// the end.
TEST(ViewerOnAChosenPc, StartModesAreKeptOrSwitchedAndSetAgainAtTheEnd) {
  struct Case {
    const char* pc;
    int during;
    int after;
  };
  for (const Case& c : {Case{"mode=2", 2, 2}, Case{"mode=1", 3, 1}, Case{"video=cga,mode=1", 3, 1},
                        Case{"mode=7", 7, 7}, Case{"video=ega,mode=3", 3, 3}}) {
    SCOPED_TRACE(c.pc);
    ViewerRun run(kTwoChapters, Chosen(c.pc));
    ASSERT_FALSE(run.Finished()) << run.Screen();
    EXPECT_EQ(run.Snapshot().videoMode, c.during);
    EXPECT_NE(run.Row(1).find("Bienvenue"), std::string::npos) << run.Screen();
    run.Press(keys::kAltX);
    run.Press(keys::Char('O'));
    ASSERT_TRUE(run.Finished());
    EXPECT_EQ(run.Snapshot().videoMode, c.after);
  }
}

TEST(ViewerOnAChosenPc, DosBelow300EndsWithTheVersionScreenAndCode100) {
  ViewerRun run(kTwoChapters, Chosen("dos=2.11"));
  ASSERT_FALSE(run.Finished());
  EXPECT_NE(run.Row(12).find("Version de DOS inférieure à la 3.00."), std::string::npos)
      << run.Screen();
  EXPECT_NE(run.Row(15).find("le renommer en MARQELOT.EXE."), std::string::npos);
  run.Press(keys::kEnter);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(run.ExitCode(), 100);
}

TEST(ViewerOnAChosenPc, DosFrom330FindsItsOwnPath) {
  ViewerRun run(kTwoChapters, Chosen("dos=3.30"));
  ASSERT_FALSE(run.Finished());
  EXPECT_NE(run.Row(1).find("Bienvenue"), std::string::npos) << run.Screen();
}

// A chapter longer than the program's memory: the loader's message, and the chapter shown
// without its text.
TEST(ViewerOnAChosenPc, TooLittleMemoryForAChapterSaysSo) {
  std::string source = R"(@book
@chapter Sommaire
|Le sommaire.
@chapter Introduction
≡TIT Bienvenue
)";
  for (int line = 0; line < 1000; ++line) {
    source += "|Ligne " + std::to_string(line) + " d'un long chapitre, qui remplit la mémoire.\n";
  }
  ViewerRun roomy(std::string_view(source), Chosen(""));
  EXPECT_NE(roomy.Screen().find("Ligne 0 d'un long chapitre"), std::string::npos);
  EXPECT_EQ(roomy.Screen().find("Pas assez de mémoire !"), std::string::npos);

  ViewerRun run(std::string_view(source), Chosen("memory=256"));
  ASSERT_FALSE(run.Finished()) << run.Screen();
  EXPECT_NE(run.Screen().find("Pas assez de mémoire !"), std::string::npos) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen().find("Ligne 0 d'un long chapitre"), std::string::npos) << run.Screen();
}

// A program the script starts needs memory the PC does not have: DOS's code 8.
TEST(ViewerOnAChosenPc, TooLittleMemoryForAProgramIsDosError8) {
  const auto setup = [](platform::Machine& machine, const std::filesystem::path& dir) {
    std::ofstream(dir / "TIMER.EXE") << "MZ";
    machine.Dos().RegisterProgram("TIMER.EXE", TimerMain);
  };
  const std::string source = R"(@book
@chapter Sommaire
|Ceci est Sommaire.
@chapter Introduction
type: E
|CLS 7
|TIMER.EXE
|ECRIT 25 1 112 suite
|PAUSE
)";
  ViewerRun run(std::string_view(source), Chosen("memory=256"), setup);
  EXPECT_NE(run.Row(12).find("Erreur Dos     8 en ligne      2 du script de cet page."),
            std::string::npos)
      << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Row(25).substr(0, 5), "suite") << run.Screen();
}

}  // namespace
}  // namespace viewer::testing
