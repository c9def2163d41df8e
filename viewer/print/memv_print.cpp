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

std::span<std::uint8_t, kScreenImageBytes> ScreenPart(MemvVars& vars) {
  return std::span<std::uint8_t, kScreenImageBytes>(vars.WorkBuffer.data(), kScreenImageBytes);
}
}  // namespace

MemvPrint::MemvPrint(platform::Pc& machine, MemvVars& vars, Qvideo& qvideo, Grafik& grafik,
                     SOURIS& souris, Fonction& fonction, Error& error, MemvMore& memvMore,
                     MemvInputBox& inputBox)
    : machine_(machine),
      vars_(vars),
      qvideo_(qvideo),
      grafik_(grafik),
      souris_(souris),
      fonction_(fonction),
      error_(error),
      memvMore_(memvMore),
      inputBox_(inputBox) {}

void MemvPrint::ChooseOutputDevice() {
  memvMore_.PushCursor();
  qvideo_.CopyScreen(ScreenPart(vars_), 0);
  grafik_.DrawBox(12, 20, 4, 41, kUpperAttr, kFillAttr, kFillAttr, 1, 1);
  if (souris_.MousePresent) {
    // The pointer stays on the box's two text rows, columns 21-59.
    souris_.SetHorizontalLimits(160, 464);
    souris_.SetVerticalLimits(96, 104);
  }
  grafik_.WriteAt(kDeviceTitle, 13, 24, kUpperAttr);
  grafik_.WriteAt(kDeviceChoices, 14, 24, kFillAttr);
  vars_.PrintDestination.Clear();
  const char answer =
      Fonction::UpperCase(fonction_.AskChoice(14, 28, 14, 45, kUpperAttr, kFillAttr, 'I', 'D'));
  if (answer == 'I') {
    vars_.PrintDestination.Assign(kPrinterName);
  } else if (answer == 'D') {
    // Esc gives the name back as it was; either ending keeps what the field holds.
    inputBox_.InputBox(kFileTitle, 74, 17, 40, vars_.PrintDestination);
  } else {
    vars_.PrintDestination.Clear();
  }
  vars_.PrintDestinationChooser = PrintChooser::kReader;
  if (souris_.MousePresent) {
    souris_.SetHorizontalLimits(0, 639);
    souris_.SetVerticalLimits(0, 199);
  }
  qvideo_.CopyScreen(ScreenPart(vars_), 1);
  memvMore_.PopCursor();
}

bool MemvPrint::Send(std::uint16_t handle, std::string_view bytes) {
  const std::uint32_t errorsBefore = error_.CriticalErrors();
  const auto data = std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const platform::DosResult<std::uint16_t> written = machine_.dos().Write(handle, data);
  return written.ok() && written.value == bytes.size() && error_.CriticalErrors() == errorsBefore;
}

std::optional<std::uint16_t> MemvPrint::OpenDestination() {
  platform::Dos& dos = machine_.dos();
  const std::string_view name = vars_.PrintDestination.View();
  platform::DosResult<std::uint16_t> opened = dos.Open(name, kWriteOnly);
  // Only a name that does not exist yet is created: creating truncates, and a file that
  // exists but cannot be opened keeps what it holds.
  if (opened.error == platform::DosError::kFileNotFound) opened = dos.Create(name);
  if (!opened.ok()) return std::nullopt;
  return opened.value;
}

bool MemvPrint::MayPrintToDestination() const {
  return vars_.PrintDestinationChooser == PrintChooser::kReader ||
         machine_.dos().ProgramMayActOnHost();
}

void MemvPrint::PrintChapter() {
  if (vars_.PrintDestination.Empty()) ChooseOutputDevice();
  memvMore_.PushCursor();
  vars_.PrintAborted = false;
  qvideo_.CopyScreen(ScreenPart(vars_), 0);
  if (!vars_.PrintDestination.Empty()) {
    std::optional<std::uint16_t> handle;
    if (!MayPrintToDestination()) {
      // Refused before anything is opened: no file is created, no device or spooler used.
      vars_.PrintAborted = true;
      memvMore_.MessageBox('E', kWriteFailed);
    } else if (!(handle = OpenDestination())) {
      vars_.PrintAborted = true;
      memvMore_.MessageBox('E', kCannotOpen);
    } else {
      if (!IsPortDestination(vars_.PrintDestination.View())) {
        machine_.dos().Seek(*handle, 0, kFromEnd);
      }
      SendJob(*handle);
    }
  }
  qvideo_.CopyScreen(ScreenPart(vars_), 1);
  vars_.WorkText.Clear();
  memvMore_.PopCursor();
}

void MemvPrint::SendJob(std::uint16_t handle) {
  const ChapterDescriptor& chapter = vars_.CurrentChapter;
  const TextViewRecord& view = vars_.TextView;
  const std::uint16_t linesPerPage = PrintLinesPerPage(chapter.pageLength);
  memvMore_.OpenProgressWindow(kProgressTitle);
  fonction_.FlushKeyboard();
  std::uint16_t page = 1;
  std::uint16_t onPage = 0;
  std::uint32_t printed = 0;
  // The chain's last node is the end-of-text line, which is not printed; an empty chain (the
  // memory ran out while loading) has no line at all.
  const LineNode* line = view.head != nullptr && view.head != view.tail ? view.head : nullptr;
  bool stopped = false;
  for (;;) {
    ++printed;
    memvMore_.UpdateProgress(printed, view.lineCount);
    std::string piece;
    if (onPage == 0) {
      BuildPageHeader(chapter, vars_.WorkText);
      piece = vars_.WorkText.View();
      onPage = 4;
      --printed;
    } else if (onPage == linesPerPage) {
      BuildPageFooter(chapter, page, vars_.WorkText);
      piece = vars_.WorkText.View();
      onPage = 0;
      ++page;
      --printed;
    } else if (line != nullptr) {
      BuildPrintedLine(line->Text(), static_cast<std::uint8_t>(chapter.linkOpen),
                       static_cast<std::uint8_t>(chapter.linkClose), vars_.WorkText);
      // The line end is sent whole even when the line fills the work text.
      piece = vars_.WorkText.View();
      piece += kCrLf;
      ++onPage;
      line = line->next == view.tail ? nullptr : line->next;
    }
    if (!Send(handle, piece)) {
      vars_.PrintAborted = true;
      memvMore_.MessageBox('E', kWriteFailed);
      stopped = true;
      break;
    }
    if (fonction_.KeyAvailable()) {
      vars_.PrintAborted = true;
      fonction_.FlushKeyboard();
      memvMore_.MessageBox('E', kStoppedByReader);
      stopped = true;
      break;
    }
    if (line == nullptr) break;
  }
  // However the loop ended, the page is fed out; the last page gets no footer.
  const std::uint32_t errorsBefore = error_.CriticalErrors();
  const bool fed = Send(handle, kJobEnd);
  machine_.dos().Close(handle);
  if (!stopped && fonction_.KeyAvailable()) {
    // A key while the port waited for the job's end (a printer command that takes its time
    // to finish): the reader gave the job up there.
    vars_.PrintAborted = true;
    fonction_.FlushKeyboard();
    memvMore_.MessageBox('E', kStoppedByReader);
  } else if (!stopped && (!fed || error_.CriticalErrors() != errorsBefore)) {
    // A device that fails only at the end of the job (a spooler that refuses it when the port
    // is closed) must not pass for a job printed.
    vars_.PrintAborted = true;
    memvMore_.MessageBox('E', kWriteFailed);
  }
}

}  // namespace viewer
