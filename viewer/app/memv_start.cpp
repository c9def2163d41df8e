// From the start of the program to its end: options, video mode, break handlers, the
// program file that carries the book, the mouse, and the restoring on the way out.
#include "platform/dos/dos.h"
#include "viewer/app/command_line.h"
#include "viewer/app/memv.h"

namespace viewer {
namespace {

constexpr std::string_view kFixedProgramName = "MARQELOT.EXE";
constexpr int kFirstDosWithPath = 300;

}  // namespace

void MEMV::RunProgram() {
  dialogs_.fonction.FlushKeyboard();
  error_.InstallBreakHandlers();
  error_.BreakCheckOff();
  screen_.grafik.SaveVideoMode();
  if (const std::uint16_t found = screen_.grafik.SavedVideoMode(); found != 7 && found != 2)
    screen_.grafik.SetVideoMode(3);
  const StartOptions options = ParseStartOptions(machine_.Dos().CommandTail());
  virtual_.SetOptions(options.cga, options.monochrome);
  screen_.qvideo.ClearScreen(0x0F);
  StartViewer();
  screen_.grafik.RestoreVideoMode();
  screen_.qvideo.ClearScreen(0x0F);
  error_.RestoreBreakHandlers();
  dialogs_.fonction.FlushKeyboard();
  screen_.qvideo.SetCursorShape(6, 7);
  screen_.qvideo.SetCursor(1, 25);
  machine_.Dos().Terminate(0);
}

void MEMV::StartViewer() {
  print_.SetPrintAborted(false);
  screen_.souris.MouseReset();
  if (screen_.souris.MousePresent) {
    SetMouseLimitsToScreen();
    screen_.souris.SetTextPointer(0, 0xFFFF, 0x7000);
  }
  document_.SetProgramFile("");
  platform::Dos& dos = machine_.Dos();
  const int version = dos.MajorVersion() * 100 + dos.MinorVersion();
  if (version < kFirstDosWithPath) {
    // DOS 2 tells a program nothing of its own path: the viewer assumes it was started from
    // the current directory under its fixed name.
    if (!FileExists(kFixedProgramName)) document_.FatalError(100);
    document_.SetProgramFile(std::string(kFixedProgramName));
  } else {
    document_.SetProgramFile(ProgramPath());
  }
  if (!FileExists(document_.ProgramFilePath())) document_.FatalError(101);
  screen_.qvideo.SetKeyReader(screen_.qvideo.BiosReader());
  PageWindowRecord& window = page_.Current().window;
  window.top = 3;
  window.bottom = 23;
  window.right = 79;
  window.left = 2;
  window.height = static_cast<std::uint16_t>(window.bottom - window.top + 1);
  page_.Current().ClearText();
  document_.OpenDocument(document_.ProgramFilePath());
  if (screen_.souris.MousePresent) {
    screen_.souris.SetPointerPosition(static_cast<std::uint16_t>((window.right + 1) * 8),
                                      static_cast<std::uint16_t>(window.bottom * 8));
    screen_.souris.SetPointerVisible(true);
  }
  history_.CutTo(0);
  screen_.qvideo.SetCursor(page_.Current().view.cursorColumn, page_.Current().view.cursorRow);
  RunViewer();
  screen_.qvideo.SetCursorShape(6, 7);
  screen_.souris.SetPointerVisible(false);
}

}  // namespace viewer
