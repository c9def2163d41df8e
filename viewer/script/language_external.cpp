// Script lines that name a program: a line starting with "*" is a command for the command
// interpreter named by COMSPEC; any other names a program file, looked for as written and
// then along PATH. The screen is left as the program leaves it.
#include "viewer/script/execute.h"
#include "viewer/script/language.h"

namespace viewer {
namespace {

constexpr std::size_t kTailLength = 65;

}  // namespace

void Language::RunExternalProgram() {
  FixedString<kTailLength> tail;
  LineBuffer program(StoredText());
  ANALLEXI::ExpandRuns(program);
  ANALLEXI::TrimLeft(program);
  // The line as the work text holds it: cut to 263 characters.
  const FixedString<264> command(program.View());

  const std::string_view line = command.View();
  const bool interpreter = line.starts_with('*');
  const std::size_t blank = line.find(' ');
  if (blank != std::string_view::npos) {
    const LineBuffer name(line.substr(0, blank));
    program = name;
    // A command for the interpreter goes as it is written after the "*", behind a blank; a
    // program named directly gets what follows its name, from the blank on, as DOS passes
    // the arguments typed after a program's name.
    if (interpreter) {
      std::string text = " ";
      text += line.substr(1);
      tail.Assign(text);
    } else {
      tail.Assign(line.substr(blank));
    }
  }

  if (interpreter) {
    program.Assign(machine_.Dos().GetEnvironment("COMSPEC"));
    if (!tail.Empty()) {
      std::string text = "/C ";
      text += tail.View();
      tail.Assign(text);
    }
  } else if (!fndisque_.FileExists(program.View())) {
    LineBuffer found;
    const LineBuffer wanted = program;
    if (!fndisque_.SearchPath(wanted.View(), "PATH", found)) {
      ReportScriptError(script_error::kProgramNotFound);
      return;
    }
    program = found;
  }

  const std::uint16_t status = Execute(machine_, program.View(), tail.View());
  if (status >= kProgramRan) return;
  // With host programs off every program line of the host is refused as a file DOS may not
  // run; the reader is told why rather than given the bare code.
  if (status == static_cast<std::uint16_t>(platform::DosError::kAccessDenied) &&
      !machine_.Dos().ProgramMayActOnHost()) {
    dialogs_.memvMore.ReportHostRefusal(HostRefusal::kProgram);
  } else {
    ReportDosError(status);
  }
}

void Language::ReportDosError(std::uint16_t status) {
  FormatNumber(lineNumber_, 6);
  screen_.grafik.DrawBox(11, 10, 3, 60, 0x7F, 0x70, 0x70, 1, 1);
  screen_.grafik.WriteAt("Erreur Dos ..... en ligne ...... du script de cet page.", 12, 12, 0x7C);
  screen_.grafik.WriteAt(numberText_.View(), 12, 38, 0x7F);
  FormatNumber(status, 5);
  screen_.grafik.WriteAt(numberText_.View(), 12, 23, 0x7F);
  dialogs_.fonction.WaitKeyOrClick();
}

}  // namespace viewer
