// The interpreter run directly on a loaded scripted chapter: the state it reads and sets, the
// resume line, and the programs it starts with their names, tails and statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "tests/script/script_stack.h"
#include "viewer/script/execute.h"

namespace {

using marqelot_test::ScriptStack;
using viewer::script_result::kLoad;
using viewer::script_result::kNone;
using viewer::script_result::kPrint;

TEST(Language, WhilePrintAbortedIsSetAScriptRunsNothing) {
  ScriptStack stack({"CLS 31", "ECRIT 1 1 7 X"});
  const std::string before = stack.Screen();
  stack.Modules().print.SetPrintAborted(true);
  EXPECT_EQ(stack.Run(), kNone);
  EXPECT_EQ(stack.Screen(), before);
  EXPECT_TRUE(stack.Modules().print.PrintAborted());
}

TEST(Language, ImprimeFindsTheChapterClearsPrintAbortedAndRecordsItsLine) {
  ScriptStack stack({"ECRIT 1 1 7 X", "", "  imprime   Annexe"});
  stack.PageView().view.topLineNumber = 1;
  EXPECT_EQ(stack.Run(), kPrint);
  const viewer::TextViewRecord& view = stack.PageView().view;
  EXPECT_EQ(view.linkText.View(), "Annexe");
  EXPECT_EQ(view.topLineNumber, 3u);
  EXPECT_EQ(view.scriptResumeLine, 3u);
  EXPECT_NE(stack.Modules().language.CalledChapter().position, 0u);
  EXPECT_FALSE(stack.Modules().print.PrintAborted());
}

// Where a run starts: after the line kept with the page, else by the top line number (0 and
// 1 the start).
TEST(Language, TheRunStartsAfterTheLineThatEndedTheLastOne) {
  struct Case {
    std::uint32_t topLine, resumeLine;
    const char* row1;
  };
  const Case cases[] = {
      // Line 1 clears the screen, line 2 writes "deux", line 3 "trois" after it.
      {1, 0, "deux trois"}, {0, 0, "deux trois"}, {2, 0, "     trois"},
      {1, 1, "deux trois"}, {2, 2, "     trois"}, {0, 2, "     trois"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.topLine << " " << c.resumeLine);
    ScriptStack stack({"CLS 7", "ECRIT 1 1 7 deux", "ECRIT 1 6 7 trois"});
    stack.PageView().view.topLineNumber = c.topLine;
    stack.PageView().view.scriptResumeLine = c.resumeLine;
    stack.Run();
    EXPECT_EQ(stack.Row(1).substr(0, 10), c.row1);
  }
}

TEST(Language, ALineNumberPastTheEndRunsNothing) {
  ScriptStack stack({"ECRIT 1 1 7 un"});
  stack.PageView().view.scriptResumeLine = 5;
  const std::string before = stack.Screen();
  EXPECT_EQ(stack.Run(), kNone);
  EXPECT_EQ(stack.Screen(), before);
}

TEST(Language, EcritKeepsTheStoredTextsCaseAndTrailingBlanksAndExpandsRuns) {
  ScriptStack stack({"CLS 7", "ecrit 3 5 112 Mot \\r{3}-fin  "});
  stack.Run();
  EXPECT_EQ(stack.Row(3).substr(4, 12), "Mot ---fin  ");
  EXPECT_EQ(stack.Modules().screen.souris.PointerVisible, false);
}

TEST(Language, DestprnTakesTheUpperCasedRestCutTo65) {
  const std::string longName(70, 'f');
  struct Case {
    std::string line, destination;
  };
  const Case cases[] = {
      {"DESTPRN  lpt2", "LPT2"},
      {"DESTPRN", ""},
      {"DESTPRN " + longName, std::string(65, 'F')},
      {"DESTPRN a\\r{3}z", "A\xFF\x03Z"},  // no run expansion
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptStack stack({c.line});
    stack.Modules().print.SetDestination("PRN", viewer::PrintChooser::kBook);
    stack.Run();
    EXPECT_EQ(stack.Modules().print.Destination().View(), c.destination);
  }
}

// "ON" is read from the first two characters of the rest only.
TEST(Language, SourisEcranAndBreakReadOnlyTheFirstTwoCharacters) {
  struct Case {
    const char* line;
    bool on;
  };
  const Case cases[] = {{"ON", true},   {"ONE", true}, {"  on", true},
                        {"OFF", false}, {"", false},   {"O N", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptStack stack({std::string("SOURIS ") + c.line, std::string("ECRAN ") + c.line});
    stack.Modules().screen.souris.MouseReset();
    stack.Modules().screen.souris.MousePresent = true;
    stack.Modules().page.SetForceDisplay(!c.on);
    stack.Run();
    EXPECT_EQ(stack.Modules().page.ForceDisplay(), c.on);
    EXPECT_EQ(stack.Modules().screen.souris.PointerVisible, c.on);
  }
}

// A program of the emulated PC that notes how it was started.
struct Started {
  int runs = 0;
  std::string tail;
  std::string path;
};

void RegisterRecorder(ScriptStack& stack, const std::string& name, Started& started,
                      std::uint8_t exitCode = 0) {
  stack.Machine().Dos().RegisterProgram(name, [&started, exitCode](platform::Machine& child) {
    ++started.runs;
    started.tail = std::string(child.Dos().CommandTail());
    started.path = child.Dos().GetEnvironment("PATH");
    child.Dos().Terminate(exitCode);
  });
}

// A program's tail keeps the blanks between name and arguments. Behind "*" the command goes to the
// interpreter after "/C  ", but in the rows with no blank after the command the tail is empty.
// Tails are cut to 65 characters: a blank and 64 "a", or the six of "/C  x " and 59 "b".
TEST(Language, ProgramTails) {
  struct Case {
    std::string line, program, tail;
  };
  const Case cases[] = {
      {"PROG.EXE", "PROG.EXE", ""},
      {"PROG.EXE A B", "PROG.EXE", " A B"},
      {"  prog.exe  /x", "PROG.EXE", "  /x"},
      {"*DIR /W", "COMMAND.COM", "/C  DIR /W"},
      {" *DIR /W", "COMMAND.COM", "/C  DIR /W"},
      {"*DIR", "COMMAND.COM", ""},
      {"*", "COMMAND.COM", ""},
      {"PROG.EXE " + std::string(80, 'a'), "PROG.EXE", " " + std::string(64, 'a')},
      {"*" + std::string(80, 'b'), "COMMAND.COM", ""},
      {"*x " + std::string(80, 'b'), "COMMAND.COM", "/C  x " + std::string(59, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptStack stack({c.line, "ECRIT 1 1 7 suite"});
    stack.WriteFile("PROG.EXE");
    stack.WriteFile("COMMAND.COM");
    // Both programs exist in each row, so starting the wrong one, or both, shows in the counts:
    // the expected one must have run once and the sum must still be 1.
    Started prog, interpreter;
    RegisterRecorder(stack, "PROG.EXE", prog, 3);
    RegisterRecorder(stack, "COMMAND.COM", interpreter);
    EXPECT_EQ(stack.Run(), kNone);
    const Started& ran = c.program == "PROG.EXE" ? prog : interpreter;
    EXPECT_EQ(ran.runs, 1);
    EXPECT_EQ(prog.runs + interpreter.runs, 1);
    EXPECT_EQ(ran.tail, c.tail);
    // Any exit code is a program that ran: no report, the script goes on.
    EXPECT_EQ(stack.Row(1).substr(0, 5), "suite") << stack.Screen();
  }
}

// The file is absent from the current directory, and the first PATH entry names a directory that
// does not exist: the search has to go on to the second entry.
TEST(Language, AProgramOnlyInAPathDirectoryRunsFromThere) {
  ScriptStack stack({"TOOL.EXE", "ECRIT 1 1 7 suite"},
                    {"COMSPEC={dir}\\COMMAND.COM", "PATH={dir}\\NOWHERE;{dir}\\bin"});
  stack.WriteFile("bin/TOOL.EXE");
  Started tool;
  RegisterRecorder(stack, "TOOL.EXE", tool);
  stack.Run();
  EXPECT_EQ(tool.runs, 1);
  EXPECT_EQ(stack.Row(1).substr(0, 5), "suite");
}

TEST(Language, DosErrorsAreReportedWithTheirCodeAndLine) {
  struct Case {
    std::vector<std::string> environment;
    const char* line;
    const char* code;
  };
  const Case cases[] = {
      // COMSPEC unset: the interpreter's name is empty, which DOS does not find.
      {{}, "*echo Bonjour", "    2"},
      // A file that exists but that the host may not execute: access denied.
      {{"COMSPEC={dir}\\COMMAND.COM"}, "DATA.TXT", "    5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptStack stack({"CLS 7", c.line, "ECRIT 1 1 7 suite"}, c.environment);
    stack.WriteFile("DATA.TXT", "du texte");
    stack.PressLater(1000);  // for the report
    stack.Run();
    const std::string expected =
        std::string("Erreur Dos ") + c.code + " en ligne      2 du script de cet page.";
    EXPECT_NE(stack.Row(12).find(expected), std::string::npos) << stack.Screen();
    EXPECT_EQ(stack.Row(1).substr(0, 5), "suite");
  }
}

TEST(Execute, StatusBelow8000hIsADosErrorAndAboveIsTheTermination) {
  ScriptStack stack({});
  stack.WriteFile("P.EXE");
  Started p;
  RegisterRecorder(stack, "P.EXE", p, 0x42);
  std::uint16_t status = viewer::Execute(stack.Machine(), "P.EXE", " x");
  EXPECT_EQ(status, 0x8042);
  EXPECT_EQ(p.tail, " x");
  status = viewer::Execute(stack.Machine(), "ABSENT.EXE", "");
  EXPECT_EQ(status, 2);
}

}  // namespace
