// The script commands other than programs, and the table of their keywords: each takes its
// keyword off the upper-cased line and reads its parameters from what follows.
#include "viewer/script/language.h"

namespace viewer {

Language::Command Language::CommandOf(std::string_view line) {
  struct Keyword {
    std::string_view word;
    Command command;
  };
  // In the order they are tried: the first one the line begins with wins, whatever follows
  // it ("PAUSEZ" is PAUSE, "CLS7" is CLS 7).
  static constexpr Keyword kKeywords[] = {
      {"PAUSE", &Language::Pause},
      {"CLS", &Language::ClearScreenCommand},
      {"ECRIT", &Language::WriteText},
      {"CADRE", &Language::DrawFrame},
      {"TEMPO", &Language::Wait},
      {"SCROLL", &Language::ScrollArea},
      {"SOURIS", &Language::ShowPointer},
      {"BREAK", &Language::SetBreak},
      {"IMPRIME", &Language::PrintChapterCommand},
      {"BOUTON", &Language::OpenChapterCommand},
      {"CHARGE", &Language::LoadChapterCommand},
      {"DESTPRN", &Language::SetPrintDestination},
      {"ECRAN", &Language::SetForceDisplay},
  };
  for (const Keyword& k : kKeywords) {
    if (line.starts_with(k.word)) return k.command;
  }
  return &Language::RunExternalProgram;
}

// The count is capped because substr throws when it starts past the end; a larger count leaves an
// empty line. The rest goes through a second buffer since the view points into line_ itself.
void Language::Drop(std::size_t count) {
  const std::string_view text = line_.View();
  const LineBuffer rest(text.substr(std::min(count, text.size())));
  line_ = rest;
}

// The values are then in ScriptParams from index 1 on. After a false result the caller must return
// at once, as the report has already been shown.
bool Language::ReadNumbers(std::uint16_t count) {
  if (anallexi_.ParseNumbers(count, line_) == ANALLEXI::ParseError) {
    ReportScriptError(script_error::kSyntax);
    return false;
  }
  return true;
}

// Only the first two letters count: "ONLY" is on too, while anything else, even an empty rest, is
// off.
bool Language::RestSaysOn() {
  ANALLEXI::TrimLeft(line_);
  return line_.View().starts_with("ON");
}

void Language::Pause() {
  dialogs_.fonction.WaitKeyOrClick();
  dialogs_.fonction.FlushKeyboard();
}

void Language::ClearScreenCommand() {
  Drop(3);
  if (!ReadNumbers(1)) return;
  const std::uint16_t attribute = anallexi_.ScriptParams[1];
  if (attribute < 256) screen_.qvideo.ClearScreen(static_cast<std::uint8_t>(attribute));
}

void Language::WriteText() {
  Drop(5);
  if (!ReadNumbers(3)) return;
  const auto& p = anallexi_.ScriptParams;
  if (p[1] < 1 || p[1] > 25 || p[2] < 1 || p[2] > 80 || p[3] > 255) {
    ReportScriptError(script_error::kOutOfRange);
    return;
  }
  const std::size_t n = line_.Length();
  if (n == 0) {
    ReportScriptError(script_error::kParameterCount);
    return;
  }
  // The text as the line stores it, letter case and trailing blanks kept: as many
  // characters from its end as the upper-cased copy has left.
  const std::string_view stored = StoredText();
  LineBuffer text(stored.substr(stored.size() - std::min(n, stored.size())));
  ANALLEXI::ExpandRuns(text);
  screen_.grafik.WriteAt(text.View().substr(0, 80), p[1], p[2], static_cast<std::uint8_t>(p[3]));
}

void Language::DrawFrame() {
  Drop(5);
  if (!ReadNumbers(9)) return;
  const auto& p = anallexi_.ScriptParams;
  if (p[1] < 1 || p[1] > 25 || p[2] < 1 || p[2] > 80 || p[3] < 1 || p[3] > 25 || p[4] < 1 ||
      p[4] > 80 || p[5] > 255 || p[6] > 255 || p[7] > 255) {
    ReportScriptError(script_error::kOutOfRange);
    return;
  }
  screen_.grafik.DrawBox(p[1], p[2], p[3], p[4], static_cast<std::uint8_t>(p[5]),
                         static_cast<std::uint8_t>(p[6]), static_cast<std::uint8_t>(p[7]), p[8],
                         p[9]);
}

void Language::Wait() {
  Drop(5);
  if (!ReadNumbers(1)) return;
  const std::uint16_t ticks = anallexi_.ScriptParams[1];
  if (ticks > 500) {
    ReportScriptError(script_error::kOutOfRange);
    return;
  }
  dialogs_.fonction.Delay(ticks);
}

void Language::ScrollArea() {
  Drop(6);
  if (!ReadNumbers(6)) return;
  const auto& p = anallexi_.ScriptParams;
  const std::uint16_t row = p[1], column = p[2], height = p[3], width = p[4];
  std::uint16_t lines = p[5];
  if (row < 1 || row > 25 || column < 1 || column > 80 || height > 25 || width > 80 || lines > 25) {
    ReportScriptError(script_error::kOutOfRange);
    return;
  }
  if (lines >= height) lines = 0;  // the whole area is blanked
  if (p[6] == 0) {
    screen_.qvideo.ScrollWindowUp(lines, width, height, column, row);
  } else {
    screen_.qvideo.ScrollWindowDown(lines, width, height, column, row);
  }
}

void Language::ShowPointer() {
  Drop(6);
  if (RestSaysOn()) {
    if (screen_.souris.MousePresent) {
      screen_.souris.SetPointerPosition(80, 200);
      screen_.souris.SetPointerVisible(true);
    }
  } else {
    screen_.souris.SetPointerVisible(false);
  }
}

void Language::SetBreak() {
  Drop(5);
  // RunPageScript looks at this after each line, this one included, and clears it at the start of
  // a run.
  breakOn_ = RestSaysOn();
}

void Language::PrintChapterCommand() {
  CallChapter(7, script_result::kPrint);
}

void Language::OpenChapterCommand() {
  CallChapter(6, script_result::kOpen);
}

void Language::LoadChapterCommand() {
  CallChapter(6, script_result::kLoad);
}

void Language::CallChapter(std::size_t keywordLength, std::uint32_t result) {
  TextViewRecord& view = page_.Current().view;
  view.topLineNumber = lineNumber_;
  LineBuffer name(StoredText());
  ANALLEXI::TrimLeft(name);
  const LineBuffer rest(name.View().substr(std::min(keywordLength, name.Length())));
  name = rest;
  if (ANALLEXI::TrimLeft(name) == 0) {
    ReportScriptError(script_error::kNoChapterName);
    return;
  }
  ANALLEXI::ExpandRuns(name);
  view.linkText.Assign(name.View().substr(0, 20));
  const FixedString<82> chapter = view.linkText;
  const std::optional<LookedUpChapter> found =
      document_.FindChapter(chapter.View(), true, page_.Current().chapter);
  if (!found) return;
  called_ = *found;
  if (result == script_result::kPrint) print_.SetPrintAborted(false);
  view.scriptResumeLine = lineNumber_;
  result_ = result;
}

void Language::SetPrintDestination() {
  Drop(7);
  ANALLEXI::TrimLeft(line_);
  print_.SetDestination(line_.View(), PrintChooser::kBook);
}

void Language::SetForceDisplay() {
  Drop(5);
  page_.SetForceDisplay(RestSaysOn());
}

}  // namespace viewer
