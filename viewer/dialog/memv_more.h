// MemvMore: the small dialog services the viewer shares. So far: the cursor stack on which
// the text cursor position is saved around output, the centred one-line message box, the
// report box of what a book that is only read may not do on the host, and the progress window
// with its percentage bar. Their colours are fixed (white and black on grey),
// whatever the chapter on screen. The cursor stack is its own record: no other module
// reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "viewer/input/fonction.h"
#include "viewer/screen/screen.h"

namespace viewer {

// Saved text cursor positions (1-based), slots 1..10; slot 0 is never written.
struct CursorStack {
  std::array<std::uint16_t, 11> savedColumns{};
  std::array<std::uint16_t, 11> savedRows{};
  std::uint16_t depth = 0;
};

// What the machine refused a book that is only read, not run as itself.
enum class HostRefusal : std::uint8_t { kProgram, kPrint };

class MemvMore {
 public:
  MemvMore(Screen& screen, Fonction& fonction);
  MemvMore(const MemvMore&) = delete;
  MemvMore& operator=(const MemvMore&) = delete;

  // Saves the text cursor position on the cursor stack; PopCursor puts it back where the
  // matching PushCursor found it.
  void PushCursor();
  void PopCursor();
  const CursorStack& Cursors() const { return cursors_; }

  // Kind 'E': the text with the Enter symbol, and a wait for a key or click. Kind 'H': the
  // box is drawn and left. Either way the box stays on the screen for the caller to remove.
  void MessageBox(char kind, std::string_view text);

  // The report box of a script line refused on the host (rows 10-14): in one sentence, that a
  // book received does not do that on this machine of its own accord, and how to run it as
  // itself if the reader trusts it; then a wait for a key or click. The box stays on the
  // screen for the caller to remove.
  void ReportHostRefusal(HostRefusal what);

  // The progress window on rows 14-18 with the title and an empty bar, and the bar grown to
  // done/total (it never shrinks until the window is drawn again).
  void OpenProgressWindow(std::string_view title);
  void UpdateProgress(std::uint32_t done, std::uint32_t total);

 private:
  Screen& screen_;
  Fonction& fonction_;
  CursorStack cursors_;
};

}  // namespace viewer
