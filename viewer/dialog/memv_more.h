// MemvMore: the small dialog services the viewer shares. So far: the cursor stack on which
// the text cursor position is saved around output, the centred one-line message box and the
// progress window with its percentage bar. Their colours are fixed (white and black on grey),
// whatever the chapter on screen.
//
// Still to come in this module, each in its own file beside these: the page frame and the
// status line (with the page window), the button bar (with the page's mouse input) and the
// input box.
#pragma once

#include <cstdint>
#include <string_view>

#include "viewer/input/fonction.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"
#include "viewer/state/memv_vars.h"

namespace viewer {

class MemvMore {
 public:
  MemvMore(MemvVars& vars, Qvideo& qvideo, Grafik& grafik, SOURIS& souris, Fonction& fonction);
  MemvMore(const MemvMore&) = delete;
  MemvMore& operator=(const MemvMore&) = delete;

  // Saves the text cursor position on PageWindow.cursorStack; PopCursor puts it back where
  // the matching PushCursor found it.
  void PushCursor();
  void PopCursor();

  // Kind 'E': the text with the Enter symbol, and a wait for a key or click. Kind 'H': the
  // box is drawn and left. Either way the box stays on the screen for the caller to remove.
  void MessageBox(char kind, std::string_view text);

  // The progress window on rows 14-18 with the title and an empty bar, and the bar grown to
  // done/total (it never shrinks until the window is drawn again).
  void OpenProgressWindow(std::string_view title);
  void UpdateProgress(std::uint32_t done, std::uint32_t total);

 private:
  MemvVars& vars_;
  Qvideo& qvideo_;
  Grafik& grafik_;
  [[maybe_unused]] SOURIS& souris_;  // the button bar and input box will use it
  Fonction& fonction_;
};

}  // namespace viewer
