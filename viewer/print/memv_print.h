// The printing procedures of the viewer: the destination question and the print job of the
// chapter on screen, with its page headers and footers, its progress window and the key that
// stops it. The destination is a DOS name: a printer or serial port, or a file, that the reader
// answered in the destination dialog or that a page script named.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/pc.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/input/error.h"
#include "viewer/page/memv_page.h"
#include "viewer/screen/screen.h"

namespace viewer {

// Who named the print destination: the book, through a script's DESTPRN, or the reader, in
// the destination dialog.
enum class PrintChooser : std::uint8_t { kBook, kReader };

class MemvPrint {
 public:
  MemvPrint(platform::Pc& machine, const MemvPage& page, Screen& screen, Dialogs& dialogs,
            Error& error);
  MemvPrint(const MemvPrint&) = delete;
  MemvPrint& operator=(const MemvPrint&) = delete;

  // The destination of the next jobs (cut to 64 characters) and who named it; an empty one
  // makes the next job ask.
  void SetDestination(std::string_view name, PrintChooser chooser);
  const FixedString<65>& Destination() const { return destination_; }
  // The last job failed or was stopped: a running script stops on it.
  bool PrintAborted() const { return aborted_; }
  void SetPrintAborted(bool aborted) { aborted_ = aborted; }

  // Asks "[I]mprimante" or "[D]isque" and sets the destination to "PRN", to the file name
  // typed, or to "" when the reader chose neither. The screen and the cursor come back.
  void ChooseOutputDevice();
  // Prints the chapter on screen to the destination, asking for it first when it is empty.
  // PrintAborted tells afterwards whether the job failed or was stopped. A destination that
  // the book named is refused, with the report box of a refused script line, when the
  // program may not act on the host of its own accord (the bare viewer reading a book it was
  // given).
  void PrintChapter();

 private:
  // Whether the job may go to the destination: always when the reader answered it, and
  // when the book named it only if the program may act on the host by itself.
  bool MayPrintToDestination() const;
  // Sends `bytes`; FALSE when fewer went out, or when a device error was answered "ignore"
  // on the way (DOS then reports the bytes as written although they were lost).
  bool Send(std::uint16_t handle, std::string_view bytes);
  // Opens the destination for writing, creating it when it does not exist yet; its handle,
  // or none when it cannot be opened.
  std::optional<std::uint16_t> OpenDestination();
  void SendJob(std::uint16_t handle);

  platform::Pc& machine_;
  const MemvPage& page_;
  Screen& screen_;
  Dialogs& dialogs_;
  Error& error_;
  FixedString<65> destination_;
  // A book that is only read prints nowhere of its own choosing.
  PrintChooser chooser_ = PrintChooser::kBook;
  bool aborted_ = false;
  // The screen under the destination dialog and the progress window.
  ScreenImage savedScreen_{};
};

}  // namespace viewer
