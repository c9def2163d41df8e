// Scripted chapters through the real viewer: the commands, their reports and the chapters
// that a script opens, loads and comes back from.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "host_typing.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "timer/timer.h"
#include "viewer_run.h"

namespace viewer::testing {
namespace {

// A book whose Introduction is the script `lines`: the viewer runs it at start, and when it
// ends the viewer goes back to Sommaire.
std::string ScriptBook(const std::vector<std::string>& lines) {
  std::string source = R"(@book
@chapter Sommaire
|Ceci est Sommaire.
@chapter Annexe
|Ceci est Annexe.
@chapter Introduction
type: E
)";
  for (const std::string& line : lines) source += "|" + line + "\n";
  return source;
}

bool Shows(ViewerRun& run, std::string_view text) {
  return run.Screen().find(text) != std::string::npos;
}

constexpr platform::Time kTick = 54'925'494'000;  // 65536 / 1193182 s, in picoseconds

TEST(ViewerScript, BonjourClearsWritesAndPauses) {
  ViewerRun run(ScriptBook({"CLS 31", "ECRIT 10 20 30 Bonjour", "PAUSE"}));
  EXPECT_TRUE(MatchesGolden(run.Screen(), "script_bonjour"));
  EXPECT_EQ(run.AttributeAt(1, 1), 0x1F);
  EXPECT_EQ(run.AttributeAt(10, 20), 0x1E);
  EXPECT_EQ(run.CharacterAt(10, 20), 'B');
  EXPECT_EQ(run.CharacterAt(10, 21), 'o');  // the stored text, not the upper-cased line
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

struct ErrorCase {
  const char* line;
  const char* message;
};

// Each bad line reports on line 2, and the script goes on with line 3 after the key.
TEST(ViewerScript, BadLinesReportTheirCodeAndTheScriptGoesOn) {
  const ErrorCase cases[] = {
      {"ECRIT 10 20 30", "Nombre de Paramètres incorrect"},
      {"ECRIT 26 1 7 X", "Valeur(s) Hors-Limites autorisées"},
      {"ECRIT 10 20", "Erreur de syntaxe"},
      {"CLS", "Erreur de syntaxe"},
      {"ECRITURE.EXE", "Erreur de syntaxe"},
      {"TEMPO 501", "Valeur(s) Hors-Limites autorisées"},
      {"CADRE 0 1 5 5 7 7 7 1 1", "Valeur(s) Hors-Limites autorisées"},
      {"SCROLL 5 10 26 30 2 0", "Valeur(s) Hors-Limites autorisées"},
      {"IMPRIME", "Chapitre à appeler non précisé !"},
      {"CHARGE   ", "Chapitre à appeler non précisé !"},
      {"NOSUCH.EXE", "Programme Externe non-trouvé !"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.line);
    ViewerRun run(ScriptBook({"CLS 7", c.line, "ECRIT 1 1 7 suite", "PAUSE"}));
    EXPECT_NE(run.Row(12).find("Erreur de syntaxe en ligne      2 du script de cet page."),
              std::string::npos)
        << run.Screen();
    EXPECT_NE(run.Row(13).find(c.message), std::string::npos) << run.Screen();
    EXPECT_NE(run.Row(17).find(c.line), std::string::npos) << run.Screen();
    EXPECT_EQ(run.CharacterAt(1, 1), ' ');
    run.Press(keys::kEnter);
    EXPECT_EQ(run.Row(1).substr(0, 5), "suite") << run.Screen();
  }
}

TEST(ViewerScript, ReportBoxesAsLaidOut) {
  ViewerRun run(ScriptBook({"CLS 7", "ECRIT 10 20 30", "PAUSE"}));
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(10, 19), "script_report_code2"));
}

TEST(ViewerScript, AttributeAbove255ClearsNothingAndReportsNothing) {
  ViewerRun run(ScriptBook({"CLS 7", "ECRIT 1 1 7 avant", "CLS 300", "PAUSE"}));
  EXPECT_EQ(run.Row(1).substr(0, 5), "avant");
  EXPECT_EQ(run.Row(12).find("Erreur"), std::string::npos) << run.Screen();
}

TEST(ViewerScript, PauseIsFoundWhateverFollowsItAndInAnyCase) {
  for (const char* line : {"  pause", "PAUSEZ", "Pause maintenant"}) {
    SCOPED_TRACE(line);
    ViewerRun run(ScriptBook({"CLS 7", "ECRIT 1 1 7 avant", line, "ECRIT 2 1 7 apres", "PAUSE"}));
    EXPECT_EQ(run.Row(1).substr(0, 5), "avant");
    EXPECT_EQ(run.Row(2).substr(0, 5), "     ") << "the script did not wait";
    run.Press(keys::kEnter);
    EXPECT_EQ(run.Row(2).substr(0, 5), "apres") << run.Screen();
  }
}

// From the key that ends the pause to the line after the TEMPO: the wait in ticks, and no
// more than the few milliseconds the lines take.
TEST(ViewerScript, TempoWaitsItsTicks) {
  struct Case {
    const char* line;
    platform::Time least, most;
  };
  const Case cases[] = {
      {"TEMPO 500", 500 * kTick, 501 * kTick + platform::Milliseconds(50)},
      {"TEMPO 18", 18 * kTick, 19 * kTick + platform::Milliseconds(50)},
      {"TEMPO 0", 0, kTick + platform::Milliseconds(50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ViewerRun run(ScriptBook({"PAUSE", c.line, "ECRIT 1 1 7 fin", "PAUSE"}));
    const platform::Time start = run.Machine().Now();
    run.Press(keys::kEnter);
    EXPECT_EQ(run.Row(1).substr(0, 3), "fin");
    EXPECT_GE(run.Machine().Now() - start, c.least);
    EXPECT_LE(run.Machine().Now() - start, c.most);
  }
}

// Eight rows of text at row 5, column 10, the area that the scroll commands act on.
std::vector<std::string> ScrollScript(const char* scroll) {
  std::vector<std::string> lines = {"CLS 7"};
  for (int i = 0; i < 8; ++i) {
    lines.push_back("ECRIT " + std::to_string(5 + i) + " 10 " + std::to_string(0x17 + i) +
                    " ligne " + std::to_string(i + 1) + " ---------------------------------");
  }
  lines.push_back(scroll);
  lines.push_back("PAUSE");
  return lines;
}

TEST(ViewerScript, ScrollBlanksTheAreaWhenLinesReachItsHeight) {
  ViewerRun run(ScriptBook(ScrollScript("SCROLL 5 10 8 30 9 0")));
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(4, 13), "script_scroll_blank"));
  // The fill is the attribute of the area's top-left cell.
  EXPECT_EQ(run.AttributeAt(12, 39), 0x17);
  EXPECT_EQ(run.CharacterAt(12, 40), '-');  // past the 30 columns, untouched
}

TEST(ViewerScript, ScrollDownMovesTheAreaDown) {
  ViewerRun run(ScriptBook(ScrollScript("SCROLL 5 10 8 30 2 1")));
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(4, 13), "script_scroll_down"));
  EXPECT_EQ(run.Row(7).substr(9, 7), "ligne 1");
  EXPECT_EQ(run.Row(5).substr(9, 7), "       ");
}

TEST(ViewerScript, CadreDrawsAFullScreenDoubleFrame) {
  ViewerRun run(ScriptBook({"CLS 7", "CADRE 1 1 25 80 127 112 112 2 0", "PAUSE"}));
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(1, 25), "script_cadre_full"));
}

TEST(ViewerScript, BreakOnStopsTheScriptAtTheEndOfTheLineTyped) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "BREAK ON" : "BREAK OFF");
    ViewerRun run(ScriptBook(
        {on ? "BREAK ON" : "BREAK OFF", "PAUSE", "TEMPO 100", "ECRIT 1 1 7 suite", "PAUSE"}));
    run.PressLater(keys::Char('x'), 1000);  // typed during the TEMPO
    run.Press(keys::kEnter);
    if (on) {
      EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
      EXPECT_EQ(run.Row(1).find("suite"), std::string::npos);
    } else {
      EXPECT_EQ(run.Row(1).substr(0, 5), "suite") << run.Screen();
    }
  }
}

TEST(ViewerScript, BlankLinesOnlyLeaveThePage) {
  ViewerRun run(ScriptBook({"", "    ", ""}));
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

TEST(ViewerScript, ChargeLoadsWithoutDrawingAndTheScriptResumesAfterIt) {
  for (const char* line : {"CHARGE  Annexe", "  CHARGE Annexe", "charge Annexe"}) {
    SCOPED_TRACE(line);
    ViewerRun run(ScriptBook({"CLS 7", "ECRIT 1 1 7 un", line, "ECRIT 2 1 7 deux", "PAUSE"}));
    EXPECT_EQ(run.Row(1).substr(0, 2), "un");
    EXPECT_EQ(run.Row(2).substr(0, 4), "deux") << run.Screen();
    EXPECT_FALSE(Shows(run, "Annexe.")) << run.Screen();
  }
}

TEST(ViewerScript, EcranOnDrawsTheLoadedChapter) {
  ViewerRun run(ScriptBook({"CLS 7", "ECRAN ON", "CHARGE Annexe", "PAUSE"}));
  EXPECT_TRUE(Shows(run, "Ceci est Annexe.")) << run.Screen();
}

TEST(ViewerScript, ChargeOfAChapterThatDoesNotExistShowsTheLookUpMessageAndGoesOn) {
  ViewerRun run(ScriptBook({"CLS 7", "CHARGE Nulle part", "ECRIT 2 1 7 deux", "PAUSE"}));
  const std::string message = run.Screen();
  run.Press(keys::kEnter);
  EXPECT_NE(run.Screen(), message);
  EXPECT_EQ(run.Row(2).substr(0, 4), "deux") << run.Screen();
}

TEST(ViewerScript, AScriptEndingWithChargeComesBackToNothingAndLeaves) {
  ViewerRun run(ScriptBook({"CLS 7", "ECRIT 1 1 7 un", "CHARGE Annexe"}));
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

// A chapter command on the first line must not run again when the viewer comes back: the
// script goes on with line 2 (rather than loading Annexe for ever).
TEST(ViewerScript, AChapterCommandOnLineOneRunsOnce) {
  ViewerRun run(ScriptBook({"CHARGE Annexe", "CLS 7", "ECRIT 2 1 7 deux", "PAUSE"}));
  EXPECT_EQ(run.Row(2).substr(0, 4), "deux") << run.Screen();
}

TEST(ViewerScript, BoutonOpensAPageThatEscLeavesBackToTheScript) {
  ViewerRun run(ScriptBook({"BOUTON Annexe", "CLS 7", "ECRIT 2 1 7 deux", "PAUSE"}));
  EXPECT_TRUE(Shows(run, "Ceci est Annexe.")) << run.Screen();
  run.Press(keys::kEsc);
  EXPECT_EQ(run.Row(2).substr(0, 4), "deux") << run.Screen();
  run.Press(keys::kEnter);  // the script ends: back to the page before it
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// The timing demonstration as the viewer's machine has it: a program of the emulated PC,
// started by a script line naming its file, drawing on the same screen.
TEST(ViewerScriptPrograms, TimerRunsAsAChildAndTheScriptGoesOnAfterIt) {
  const auto setup = [](platform::Machine& machine, const std::filesystem::path& dir) {
    std::ofstream(dir / "TIMER.EXE") << "MZ";
    machine.Dos().RegisterProgram("TIMER.EXE", TimerMain);
  };
  ViewerRun run(ScriptBook({"CLS 7", "TIMER.EXE", "ECRIT 25 1 112 suite", "PAUSE"}), {}, setup);
  // The program's first pause: its screen is the viewer's.
  EXPECT_TRUE(Shows(run, "timer")) << run.Screen();
  for (int pause = 0; pause < 3 && run.Row(25).find("suite") == std::string::npos; ++pause) {
    run.Press(keys::kEnter);
  }
  EXPECT_EQ(run.Row(25).substr(0, 5), "suite") << run.Screen();
  EXPECT_EQ(run.Row(12).find("Erreur Dos"), std::string::npos);
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// Rapport prints on two pages of 17 counted lines (its page length is 20): the header, lines
// 1-13 and the footer, then the header and lines 14-15. Its lines carry a colour change, a
// link and a run.
std::string PrintBook(const std::vector<std::string>& script) {
  std::string source = ScriptBook(script);
  source += R"(@chapter Rapport
type: T
≡TIT Rapport annuel
≡AUT Marie
≡DAT 23/12/2026
≡PDT Sommaire
≡SVT Annexe
≡NBL 20
|Ligne 1 \a{4F}rouge\a{1E} normal
|Ligne 2 \(Annexe\) lien
|Ligne 3 été \r{10}-
)";
  for (int i = 4; i <= 15; ++i) source += "|Ligne " + std::to_string(i) + "\n";
  return source;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// DESTPRN presets the file: IMPRIME prints Rapport there without asking, without drawing it,
// and the script goes on with its next line.
TEST(ViewerScriptPrint, ImprimePrintsTheChapterToThePresetFileAndComesBack) {
  ViewerRun run(
      PrintBook({"CLS 7", "DESTPRN rapport.prn", "IMPRIME Rapport", "ECRIT 2 1 7 deux", "PAUSE"}));
  EXPECT_EQ(run.Row(2).substr(0, 4), "deux") << run.Screen();
  EXPECT_FALSE(Shows(run, "Ligne 1")) << run.Screen();
  EXPECT_FALSE(Shows(run, "Choix du p")) << run.Screen();
  EXPECT_TRUE(MatchesGolden(FileBytes(run.Directory() / "RAPPORT.PRN"), "script_print_rapport"));
}

// Without a destination the job asks for one; the file typed there (the input box upper-cases
// it) receives the chapter, and a second IMPRIME to the same destination appends to it.
TEST(ViewerScriptPrint, ImprimeWithoutDestinationAsksAndKeepsTheAnswer) {
  ViewerRun run(
      PrintBook({"CLS 7", "IMPRIME Rapport", "IMPRIME Rapport", "ECRIT 2 1 7 deux", "PAUSE"}));
  ASSERT_TRUE(Shows(run, "Choix du périphérique de sortie")) << run.Screen();
  run.Press(keys::Char('D'));
  run.Type("copie.txt");
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Row(2).substr(0, 4), "deux") << run.Screen();
  const std::string once = FileBytes(run.Directory() / "COPIE.TXT");
  ASSERT_FALSE(once.empty());
  EXPECT_EQ(once.size() % 2, 0u);
  EXPECT_EQ(once.substr(0, once.size() / 2), once.substr(once.size() / 2));
  EXPECT_TRUE(MatchesGolden(once.substr(0, once.size() / 2), "script_print_rapport"));
}

// The destination keeps the first 65 characters of the upper-cased rest of the line.
TEST(ViewerScriptPrint, DestprnIsCutTo65Characters) {
  const std::string name = std::string(61, 'p') + ".txt";  // 65 characters
  ViewerRun run(PrintBook(
      {"CLS 7", "DESTPRN " + name + "trop", "IMPRIME Rapport", "ECRIT 2 1 7 deux", "PAUSE"}));
  EXPECT_EQ(run.Row(2).substr(0, 4), "deux") << run.Screen();
  EXPECT_TRUE(MatchesGolden(FileBytes(run.Directory() / (std::string(61, 'P') + ".TXT")),
                            "script_print_rapport"));
  EXPECT_FALSE(std::filesystem::exists(run.Directory() / (std::string(61, 'P') + ".TXTTROP")));
}

// A job that cannot open its destination sets PrintAborted: back on the scripted page the
// script runs nothing more and the page is left.
TEST(ViewerScriptPrint, AFailedJobEndsTheScript) {
  ViewerRun run(PrintBook({"CLS 7", "DESTPRN NULLEPART\\\\RAPPORT.PRN", "IMPRIME Rapport",
                           "ECRIT 2 1 7 deux", "PAUSE"}));
  EXPECT_TRUE(Shows(run, "Imprimante non prête ou nom de fichier incorrect.")) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
  EXPECT_FALSE(Shows(run, "deux")) << run.Screen();
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// Host programs started from script lines: shell scripts in the book's directory and in a
// directory that only the emulated PATH names, and the host's shell through COMSPEC.
class ViewerScriptHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "marqelot_path_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    pathDir_ = pattern;
    WriteScript(pathDir_ / "OUTIL.SH", "echo dans le PATH");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(pathDir_, ignored);
  }
  static void WriteScript(const std::filesystem::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  platform::MachineSettings Settings(bool comspec = true) const {
    platform::MachineSettings settings;
    settings.environment = {"PATH=C:\\DOS;" + platform::DosPathFor(pathDir_)};
    if (comspec) settings.environment.push_back("COMSPEC=C:\\COMMAND.COM");
    return settings;
  }
  // Files of the book's directory.
  static void BookFiles(platform::Machine&, const std::filesystem::path& dir) {
    WriteScript(dir / "PROG.SH", "echo dans le dossier");
    WriteScript(dir / "ARGS.SH", "for a; do printf '[%s]' \"$a\"; done");
    std::ofstream(dir / "SANS.SH") << "#!/nulle/part/sh\necho x\n";
    std::filesystem::permissions(dir / "SANS.SH", std::filesystem::perms::owner_all);
    std::ofstream(dir / "DONNEES.TXT") << "du texte";
  }
  static std::vector<std::string> Around(const std::string& line) {
    return {"CLS 7", line, "ECRIT 25 1 112 suite", "PAUSE"};
  }
  // Runs until the script has gone on past the program's line (the program has ended).
  static bool ScriptWentOn(ViewerRun& run) {
    return run.RunUntil([&] { return run.Row(25).substr(0, 5) == "suite"; });
  }

  std::filesystem::path pathDir_;
};

// What each program prints stays on the screen, from where the cursor stood (row 1 after
// CLS), and the script goes on after it without a report.
TEST_F(ViewerScriptHost, ProgramsRunAndTheirOutputStays) {
  struct Case {
    std::string line;
    std::string printed;
  };
  const Case cases[] = {
      {"*echo Bonjour", "Bonjour"},
      {"PROG.SH", "dans le dossier"},
      {"OUTIL.SH", "dans le PATH"},  // only in a PATH directory
      {"ARGS.SH un deux", "[un][deux]"},
      // The tail is cut to 65 characters: "/C ", " echo " and 56 of the 70 A.
      {"*echo " + std::string(70, 'A'), std::string(56, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ViewerRun run(ScriptBook(Around(c.line)), Settings(), BookFiles);
    EXPECT_TRUE(ScriptWentOn(run)) << run.Screen();
    EXPECT_EQ(run.Row(1).substr(0, c.printed.size() + 1), c.printed + " ") << run.Screen();
    EXPECT_FALSE(Shows(run, "Erreur")) << run.Screen();
  }
}

TEST_F(ViewerScriptHost, ProgramsThatCannotStartGiveTheDosErrorReport) {
  struct Case {
    const char* line;
    bool comspec;
    const char* code;
  };
  const Case cases[] = {
      {"DONNEES.TXT", true, "    5"},     // exists, not executable
      {"SANS.SH", true, "    2"},         // its interpreter is missing
      {"*echo Bonjour", false, "    2"},  // COMSPEC unset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ViewerRun run(ScriptBook(Around(c.line)), Settings(c.comspec), BookFiles);
    const std::string expected =
        std::string("Erreur Dos ") + c.code + " en ligne      2 du script de cet page.";
    EXPECT_NE(run.Row(12).find(expected), std::string::npos) << run.Screen();
    run.Press(keys::kEnter);
    EXPECT_EQ(run.Row(25).substr(0, 5), "suite") << run.Screen();
  }
}

// The bare viewer reading a book that is not itself turns host programs off: a script's
// program and shell lines are refused, the report says why and how to run the book itself,
// and nothing of them runs.
TEST_F(ViewerScriptHost, ABookThatIsOnlyReadStartsNoHostProgram) {
  for (const char* line : {"*echo Bonjour", "PROG.SH", "ARGS.SH un deux"}) {
    SCOPED_TRACE(line);
    platform::MachineSettings settings = Settings();
    settings.hostPrograms = false;
    ViewerRun run(ScriptBook(Around(line)), settings, BookFiles);
    EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(10, 14), "script_refused_on_host"));
    EXPECT_FALSE(Shows(run, "Erreur Dos")) << run.Screen();
    EXPECT_FALSE(Shows(run, "Bonjour"));
    EXPECT_FALSE(Shows(run, "dans le dossier"));
    EXPECT_FALSE(Shows(run, "[un]"));
    run.Press(keys::kEnter);
    EXPECT_EQ(run.Row(25).substr(0, 5), "suite") << run.Screen();
  }
}

TEST_F(ViewerScriptHost, ColoursBecomeAttributes) {
  ViewerRun run(ScriptBook(Around("*printf '\\\\033[1;31mrouge\\\\033[42;34mvert'")), Settings(),
                BookFiles);
  EXPECT_TRUE(ScriptWentOn(run)) << run.Screen();
  EXPECT_EQ(run.Row(1).substr(0, 9), "rougevert") << run.Screen();
  EXPECT_EQ(run.AttributeAt(1, 1), 0x0C);  // bright red on black
  EXPECT_EQ(run.AttributeAt(1, 6), 0x29);  // still bold: bright blue on green
}

TEST_F(ViewerScriptHost, TheKeysTypedReachTheProgram) {
  ViewerRun run(ScriptBook(Around("*read k; echo lu:$k")), Settings(), BookFiles);
  run.Press(keys::Char('x'));
  run.Press(keys::kEnter);
  EXPECT_TRUE(ScriptWentOn(run)) << run.Screen();
  EXPECT_EQ(run.Row(1).substr(0, 2), "x ") << run.Screen();  // the terminal's echo
  EXPECT_EQ(run.Row(2).substr(0, 5), "lu:x ") << run.Screen();
}

// What the PC cannot take as a key still reaches a host program as the terminal sent it: a
// character code page 437 lacks, and one it has only among its control codes (Ctrl+Y's).
TEST_F(ViewerScriptHost, CharactersNoPcKeyTypesReachTheProgramAsTyped) {
  ViewerRun run(ScriptBook(Around("*read k; printf '%s' \"$k\" | od -An -tx1")), Settings(),
                BookFiles);
  TypeOnHost(run, "\u20ac\u2193\r");
  EXPECT_TRUE(ScriptWentOn(run)) << run.Screen();
  EXPECT_EQ(run.Row(2).substr(0, 19), " e2 82 ac e2 86 93 ") << run.Screen();
}

// A program that never ends is stopped with Ctrl+Break; it has run, so nothing is reported.
TEST_F(ViewerScriptHost, CtrlBreakEndsAProgramAndTheScriptGoesOn) {
  ViewerRun run(ScriptBook(Around("*echo attend; sleep 600")), Settings(), BookFiles);
  EXPECT_TRUE(run.RunUntil([&] { return run.Row(1).substr(0, 7) == "attend "; })) << run.Screen();
  EXPECT_NE(run.Row(25).substr(0, 5), "suite");
  run.Press(platform::kCtrlBreak);
  EXPECT_TRUE(ScriptWentOn(run)) << run.Screen();
  EXPECT_FALSE(Shows(run, "Erreur")) << run.Screen();
}

// Whatever a program leaves running in its process group ends with the program, however the
// program ends: by itself, by Ctrl+Break, or with the viewer's machine shut down under it.
// The process left behind ignores the hang-up that its terminal's end sends (as under nohup),
// so only the end of its group reaches it.
TEST_F(ViewerScriptHost, WhatAProgramLeftRunningInItsGroupEndsWithIt) {
  enum class End { kByItself, kCtrlBreak, kMachineShutDown };
  struct Case {
    const char* what;
    End end;
    const char* then;   // what the program does once its background process runs
    const char* shown;  // what it has printed by then
  };
  const Case cases[] = {
      {"returns", End::kByItself, "echo parti", "parti"},
      {"Ctrl+Break", End::kCtrlBreak, "echo attend; sleep 600", "attend"},
      {"machine shut down", End::kMachineShutDown, "echo attend; sleep 600", "attend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pid_t left = 0;
    {
      std::filesystem::path pidFile;
      const std::string then = c.then;
      ViewerRun run(ScriptBook(Around("FOND.SH")), Settings(),
                    [&](platform::Machine&, const std::filesystem::path& dir) {
                      pidFile = dir / "fond.pid";
                      WriteScript(dir / "FOND.SH", "trap '' HUP; sleep 300 & echo $! > '" +
                                                       pidFile.string() + "'; " + then);
                    });
      ASSERT_TRUE(run.RunUntil([&] {
        std::ifstream(pidFile) >> left;
        return left > 0 && Shows(run, c.shown);
      })) << run.Screen();
      if (c.end == End::kCtrlBreak) run.Press(platform::kCtrlBreak);
      if (c.end != End::kMachineShutDown) {
        EXPECT_TRUE(ScriptWentOn(run)) << run.Screen();
      }
    }
    const int found = ::kill(left, 0);
    const int error = errno;
    if (found == 0) ::kill(left, SIGKILL);  // not left for the tests that follow
    EXPECT_EQ(found, -1) << "process " << left << " outlived the program";
    EXPECT_EQ(error, ESRCH);
  }
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// A note that a script loads is drawn over the script's screen and stays there when the viewer
// comes back: the scripted page is not redrawn as a page of its lines.
TEST(ViewerScript, ANoteLoadedStaysOverTheScriptsScreen) {
  std::string source = ScriptBook({"CLS 7", "ECRIT 1 1 7 dessous", "ECRAN ON", "CHARGE Remarque",
                                   "ECRIT 2 1 7 apres", "PAUSE"});
  source += "@chapter Remarque\ntype: N\nframe: 8 20 16 60\n|Une note.\n";
  ViewerRun run(source);
  EXPECT_TRUE(Shows(run, "Une note.")) << run.Screen();
  EXPECT_EQ(run.Row(1).substr(0, 7), "dessous") << run.Screen();
  EXPECT_EQ(run.Row(2).substr(0, 5), "apres") << run.Screen();
  EXPECT_FALSE(Shows(run, "ECRIT")) << run.Screen();
}

}  // namespace
}  // namespace viewer::testing
