// The interpreter's run: where it starts, the loop over the lines and the error report.
#include "viewer/script/language.h"

#include <array>

namespace viewer {
namespace {

// Indexed by the script_error codes, with slot 0 unused by them. Some texts are split in two
// because a hex escape takes in every hex digit that follows, and the next letter, "e" or "c",
// would be read as part of it.
constexpr std::array<std::string_view, 6> kErrorTexts = {
    "",
    "Valeur(s) Hors-Limites autoris\x82"
    "es",
    "Nombre de Param\x8Atres incorrect",
    "Programme Externe non-trouv\x82 !",
    "Erreur de syntaxe",
    "Chapitre \x85 appeler non pr\x82"
    "cis\x82 !",
};

}  // namespace

Language::Language(platform::Pc& machine, ANALLEXI& anallexi, Screen& screen, Dialogs& dialogs,
                   FNDISQUE& fndisque, MemvDocument& document, MemvPage& page, MemvPrint& print)
    : machine_(machine),
      anallexi_(anallexi),
      screen_(screen),
      dialogs_(dialogs),
      fndisque_(fndisque),
      document_(document),
      page_(page),
      print_(print) {}

std::uint32_t Language::LinesDone() const {
  const TextViewRecord& view = page_.Current().view;
  // The line kept with the page says exactly where the last run stopped. Without it the top
  // line number counts, where 0 and 1 both mean the start of the chapter.
  if (view.scriptResumeLine > 0) return view.scriptResumeLine;
  return view.topLineNumber >= 2 ? view.topLineNumber : 0;
}

std::uint32_t Language::RunPageScript() {
  result_ = script_result::kNone;
  breakOn_ = false;
  dialogs_.fonction.FlushKeyboard();
  if (print_.PrintAborted()) return script_result::kNone;
  const TextViewRecord& view = page_.Current().view;
  if (view.lines.Head() == nullptr) return script_result::kNone;

  lineNumber_ = 0;
  node_ = view.lines.Head();
  const std::uint32_t done = LinesDone();
  while (node_ != nullptr && lineNumber_ < done) {
    node_ = node_->next;
    ++lineNumber_;
  }
  dialogs_.memvMore.PushCursor();
  // The chain's last node is the end-marker line, never run.
  if (node_ != nullptr && node_ != view.lines.Tail()) {
    for (;;) {
      RunLine();
      if (result_ != script_result::kNone) break;
      if (breakOn_ && dialogs_.fonction.KeyAvailable()) {
        dialogs_.fonction.FlushKeyboard();
        break;
      }
      if (node_->next == nullptr || node_->next == view.lines.Tail()) break;
      node_ = node_->next;
    }
  }
  dialogs_.memvMore.PopCursor();
  return result_;
}

// The line as the chapter holds it, in its own letter case, cut to what the line buffer can take.
// Commands that need the original spelling come back to it.
std::string_view Language::StoredText() const {
  const std::string_view text = node_->Text();
  return text.substr(0, LineBuffer::kCapacity);
}

void Language::RunLine() {
  line_.Assign(StoredText());
  Fonction::UpperCase(line_);
  ++lineNumber_;
  if (ANALLEXI::TrimLeft(line_) == 0) return;
  (this->*CommandOf(line_.View()))();
}

void Language::FormatNumber(std::uint32_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  numberText_.Assign(digits);
}

void Language::ReportScriptError(std::uint16_t code) {
  FormatNumber(lineNumber_, 6);
  screen_.grafik.DrawBox(11, 10, 4, 60, 0x7F, 0x70, 0x70, 1, 1);
  screen_.grafik.WriteAt("Erreur de syntaxe en ligne ...... du script de cet page.", 12, 12, 0x7C);
  screen_.grafik.WriteAt(numberText_.View(), 12, 39, 0x7F);
  screen_.grafik.WriteAt(code < kErrorTexts.size() ? kErrorTexts[code] : "", 13, 12, 0x7F);
  screen_.grafik.DrawBox(16, 10, 3, 60, 0x7F, 0x70, 0x70, 1, 1);
  screen_.grafik.WriteAt(StoredText().substr(0, 58), 17, 12, 0x7F);
  dialogs_.fonction.WaitKeyOrClick();
}

}  // namespace viewer
