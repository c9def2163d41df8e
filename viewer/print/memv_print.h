// The printing procedures of the viewer: the destination question and the print job of the
// chapter on screen, with its page headers and footers, its progress window and the key that
// stops it. The destination is a DOS name: a printer or serial port, or a file, that the reader
// answered in the destination dialog or that a page script named.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/pc.h"
#include "viewer/dialog/memv_more.h"
#include "viewer/edit/input_box.h"
#include "viewer/input/error.h"
#include "viewer/input/fonction.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"
#include "viewer/state/memv_vars.h"

namespace viewer {

class MemvPrint {
 public:
  MemvPrint(platform::Pc& machine, MemvVars& vars, Qvideo& qvideo, Grafik& grafik, SOURIS& souris,
            Fonction& fonction, Error& error, MemvMore& memvMore, MemvInputBox& inputBox);
  MemvPrint(const MemvPrint&) = delete;
  MemvPrint& operator=(const MemvPrint&) = delete;

  // Asks "[I]mprimante" or "[D]isque" and sets PrintDestination to "PRN", to the file name
  // typed, or to "" when the reader chose neither. The screen and the cursor come back.
  void ChooseOutputDevice();
  // Prints the chapter on screen to PrintDestination, asking for it first when it is empty.
  // PrintAborted tells afterwards whether the job failed or was stopped. A destination that
  // the book named is refused, with the write error box, when the program may not act on the
  // host of its own accord (the bare viewer reading a book it was given).
  void PrintChapter();

 private:
  // Whether the job may go to PrintDestination: always when the reader answered it, and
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
  MemvVars& vars_;
  Qvideo& qvideo_;
  Grafik& grafik_;
  SOURIS& souris_;
  Fonction& fonction_;
  Error& error_;
  MemvMore& memvMore_;
  MemvInputBox& inputBox_;
};

}  // namespace viewer
