// Language: the interpreter of scripted chapters. The lines of the chapter on screen are
// commands, run one after the other: drawing, waiting, the mouse pointer, the print
// destination, opening, loading or printing another chapter, and starting programs.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/pc.h"
#include "viewer/common/fixed_string.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/anallexi.h"
#include "viewer/document/fndisque.h"
#include "viewer/document/memv_document.h"
#include "viewer/page/memv_page.h"
#include "viewer/print/memv_print.h"
#include "viewer/screen/screen.h"
#include "viewer/state/page_view.h"

namespace viewer {

// What a run asks of the viewer: nothing (0), or a chapter to open, load or print.
namespace script_result {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kOpen = 300;
inline constexpr std::uint32_t kLoad = 398;
inline constexpr std::uint32_t kPrint = 399;
}  // namespace script_result

// The codes of the script error report.
namespace script_error {
inline constexpr std::uint16_t kOutOfRange = 1;
inline constexpr std::uint16_t kParameterCount = 2;
inline constexpr std::uint16_t kProgramNotFound = 3;
inline constexpr std::uint16_t kSyntax = 4;
inline constexpr std::uint16_t kNoChapterName = 5;
}  // namespace script_error

class Language {
 public:
  Language(platform::Pc& machine, ANALLEXI& anallexi, Screen& screen, Dialogs& dialogs,
           FNDISQUE& fndisque, MemvDocument& document, MemvPage& page, MemvPrint& print);
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;

  // Runs the script of the chapter on screen from its resume line on. The result is one of
  // script_result; for the three chapter commands, CalledChapter() is the chapter called, and
  // the page's text view holds its name and the line that ended the run.
  std::uint32_t RunPageScript();
  const LookedUpChapter& CalledChapter() const { return called_; }
  // The framed report of a script error with the current line's number and text; waits for
  // a key or a click and leaves the boxes on the screen.
  void ReportScriptError(std::uint16_t code);
  // The current line names a program: finds it and runs it through DOS.
  void RunExternalProgram();

 private:
  using LineBuffer = FixedString<256>;

  // The first line to run: after the line that ended the last run on this page.
  std::uint32_t LinesDone() const;
  void RunLine();
  // What runs a line: a command of this class.
  using Command = void (Language::*)();
  // The command of the keyword that `line` begins with, the keywords tried in their table's
  // order (language_commands.cpp); a line that begins with none names a program.
  static Command CommandOf(std::string_view line);
  // The buffer without its first `count` characters.
  void Drop(std::size_t count);
  // ParseNumbers on the buffer; false (after the syntax report) when they cannot be read.
  bool ReadNumbers(std::uint16_t count);
  bool RestSaysOn();
  std::string_view StoredText() const;

  void Pause();
  void ClearScreenCommand();
  void WriteText();
  void DrawFrame();
  void Wait();
  void ScrollArea();
  void ShowPointer();
  void SetBreak();
  // IMPRIME, BOUTON and CHARGE: a chapter called for printing, opening or loading.
  void CallChapter(std::size_t keywordLength, std::uint32_t result);
  void PrintChapterCommand();
  void OpenChapterCommand();
  void LoadChapterCommand();
  void SetPrintDestination();
  void SetForceDisplay();
  // The "Erreur Dos" report for a program that DOS could not start.
  void ReportDosError(std::uint16_t status);
  // numberText_ := value in decimal, right-aligned in `width` characters.
  void FormatNumber(std::uint32_t value, std::size_t width);

  platform::Pc& machine_;
  ANALLEXI& anallexi_;
  Screen& screen_;
  Dialogs& dialogs_;
  FNDISQUE& fndisque_;
  MemvDocument& document_;
  MemvPage& page_;
  MemvPrint& print_;
  // The chapter the last chapter command called.
  LookedUpChapter called_;
  // The number of the last script report, formatted.
  FixedString<9> numberText_;

  // One run's state.
  LineBuffer line_;
  const LineNode* node_ = nullptr;
  std::uint32_t lineNumber_ = 0;
  bool breakOn_ = false;
  std::uint32_t result_ = script_result::kNone;
};

}  // namespace viewer
