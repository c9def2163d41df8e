#include "viewer/print/memv_print.h"

#include <span>
#include <string>

#include "platform/dos/dos.h"
#include "viewer/print/print_pieces.h"

namespace viewer {

namespace {
constexpr std::uint8_t kUpperAttr = 0x7F;
constexpr std::uint8_t kFillAttr = 0x70;
constexpr std::string_view kDeviceTitle = "Choix du p\x82riph\x82rique de sortie";
constexpr std::string_view kDeviceChoices = "   [I]mprimante     [D]isque   ";
constexpr std::string_view kFileTitle =
    "Fichier \x85 Cr\x82"
    "er ?";
constexpr std::string_view kProgressTitle = "Appuyez sur une touche pour interrompre";
constexpr std::string_view kCannotOpen = "Imprimante non pr\x88te ou nom de fichier incorrect.";
constexpr std::string_view kWriteFailed = "Probl\x8Ame en impression - abandon.";
constexpr std::string_view kStoppedByReader = "Abandon Utilisateur.";
constexpr std::string_view kPrinterName = "PRN";
constexpr std::string_view kJobEnd = "\f\r\n";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::uint8_t kWriteOnly = 1;
constexpr std::uint8_t kFromEnd = 2;
}  // namespace

MemvPrint::MemvPrint(platform::Pc& machine, const MemvPage& page, Screen& screen, Dialogs& dialogs,
                     Error& error)
    : machine_(machine), page_(page), screen_(screen), dialogs_(dialogs), error_(error) {}

void MemvPrint::SetDestination(std::string_view name, PrintChooser chooser) {
  destination_.Assign(name);
  chooser_ = chooser;
}

void MemvPrint::ChooseOutputDevice() {
  dialogs_.memvMore.PushCursor();
  screen_.qvideo.CopyScreen(savedScreen_, 0);
  screen_.grafik.DrawBox(12, 20, 4, 41, kUpperAttr, kFillAttr, kFillAttr, 1, 1);
  if (screen_.souris.MousePresent) {
    // The pointer stays on the box's two text rows, columns 21-59.
    screen_.souris.SetHorizontalLimits(160, 464);
    screen_.souris.SetVerticalLimits(96, 104);
  }
  screen_.grafik.WriteAt(kDeviceTitle, 13, 24, kUpperAttr);
  screen_.grafik.WriteAt(kDeviceChoices, 14, 24, kFillAttr);
  destination_.Clear();
  const char answer = Fonction::UpperCase(
      dialogs_.fonction.AskChoice(14, 28, 14, 45, kUpperAttr, kFillAttr, 'I', 'D'));
  if (answer == 'I') {
    destination_.Assign(kPrinterName);
  } else if (answer == 'D') {
    // Esc gives the name back as it was; either ending keeps what the field holds.
    dialogs_.inputBox.InputBox(kFileTitle, 74, 17, 40, destination_);
  } else {
    destination_.Clear();
  }
  chooser_ = PrintChooser::kReader;
  if (screen_.souris.MousePresent) {
    screen_.souris.SetHorizontalLimits(0, 639);
    screen_.souris.SetVerticalLimits(0, 199);
  }
  screen_.qvideo.CopyScreen(savedScreen_, 1);
  dialogs_.memvMore.PopCursor();
}

bool MemvPrint::Send(std::uint16_t handle, std::string_view bytes) {
  const std::uint32_t errorsBefore = error_.CriticalErrors();
  const auto data = std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const platform::DosResult<std::uint16_t> written = machine_.Dos().Write(handle, data);
  return written.Ok() && written.value == bytes.size() && error_.CriticalErrors() == errorsBefore;
}

std::optional<std::uint16_t> MemvPrint::OpenDestination() {
  platform::Dos& dos = machine_.Dos();
  const std::string_view name = destination_.View();
  platform::DosResult<std::uint16_t> opened = dos.Open(name, kWriteOnly);
  // Only a name that does not exist yet is created: creating truncates, and a file that
  // exists but cannot be opened keeps what it holds.
  if (opened.error == platform::DosError::kFileNotFound) opened = dos.Create(name);
  if (!opened.Ok()) return std::nullopt;
  return opened.value;
}

bool MemvPrint::MayPrintToDestination() const {
  return chooser_ == PrintChooser::kReader || machine_.Dos().ProgramMayActOnHost();
}

void MemvPrint::PrintChapter() {
  if (destination_.Empty()) ChooseOutputDevice();
  dialogs_.memvMore.PushCursor();
  aborted_ = false;
  screen_.qvideo.CopyScreen(savedScreen_, 0);
  if (!destination_.Empty()) {
    std::optional<std::uint16_t> handle;
    if (!MayPrintToDestination()) {
      // Refused before anything is opened: no file is created, no device or spooler used.
      // The reader is told why, in the box of a refused script line, and how to let the
      // book print where it chose.
      aborted_ = true;
      dialogs_.memvMore.ReportHostRefusal(HostRefusal::kPrint);
    } else if (!(handle = OpenDestination())) {
      aborted_ = true;
      dialogs_.memvMore.MessageBox('E', kCannotOpen);
    } else {
      if (!IsPortDestination(destination_.View())) {
        machine_.Dos().Seek(*handle, 0, kFromEnd);
        // A line at a time: the host takes them in large writes.
        machine_.Dos().GatherWrites(*handle);
      }
      SendJob(*handle);
    }
  }
  screen_.qvideo.CopyScreen(savedScreen_, 1);
  dialogs_.memvMore.PopCursor();
}

void MemvPrint::SendJob(std::uint16_t handle) {
  const ChapterDescriptor& chapter = page_.Current().chapter;
  const TextViewRecord& view = page_.Current().view;
  const std::uint16_t linesPerPage = PrintLinesPerPage(chapter.pageLength);
  dialogs_.memvMore.OpenProgressWindow(kProgressTitle);
  dialogs_.fonction.FlushKeyboard();
  std::uint16_t page = 1;
  std::uint16_t onPage = 0;
  std::uint32_t printed = 0;
  // The chain's last node is the end-of-text line, which is not printed; an empty chain (the
  // memory ran out while loading) has no line at all.
  const LineNode* line = view.lines.Head() != nullptr && view.lines.Head() != view.lines.Tail()
                             ? view.lines.Head()
                             : nullptr;
  bool stopped = false;
  for (;;) {
    ++printed;
    dialogs_.memvMore.UpdateProgress(printed, view.lineCount);
    std::string piece;
    if (onPage == 0) {
      piece = BuildPageHeader(chapter).View();
      onPage = 4;
      --printed;
    } else if (onPage == linesPerPage) {
      piece = BuildPageFooter(chapter, page).View();
      onPage = 0;
      ++page;
      --printed;
    } else if (line != nullptr) {
      // The line end is sent whole even when the line fills the print text.
      piece = BuildPrintedLine(line->Text(), static_cast<std::uint8_t>(chapter.linkOpen),
                               static_cast<std::uint8_t>(chapter.linkClose))
                  .View();
      piece += kCrLf;
      ++onPage;
      line = line->next == view.lines.Tail() ? nullptr : line->next;
    }
    if (!Send(handle, piece)) {
      aborted_ = true;
      dialogs_.memvMore.MessageBox('E', kWriteFailed);
      stopped = true;
      break;
    }
    if (dialogs_.fonction.KeyAvailable()) {
      aborted_ = true;
      dialogs_.fonction.FlushKeyboard();
      dialogs_.memvMore.MessageBox('E', kStoppedByReader);
      stopped = true;
      break;
    }
    if (line == nullptr) break;
  }
  // However the loop ended, the page is fed out; the last page gets no footer.
  const std::uint32_t errorsBefore = error_.CriticalErrors();
  const bool fed = Send(handle, kJobEnd);
  // DOS may hand a file's last writes to the host only at its close, and hear then that the
  // host refused them (a full disk).
  const bool closed = machine_.Dos().Close(handle) == platform::DosError::kNone;
  if (!stopped && dialogs_.fonction.KeyAvailable()) {
    // A key while the port waited for the job's end (a printer command that takes its time
    // to finish): the reader gave the job up there.
    aborted_ = true;
    dialogs_.fonction.FlushKeyboard();
    dialogs_.memvMore.MessageBox('E', kStoppedByReader);
  } else if (!stopped && (!fed || !closed || error_.CriticalErrors() != errorsBefore)) {
    // A device that fails only at the end of the job (a spooler that refuses it when the port
    // is closed, a file whose last lines found the disk full) must not pass for a job printed.
    aborted_ = true;
    dialogs_.memvMore.MessageBox('E', kWriteFailed);
  }
}

}  // namespace viewer
