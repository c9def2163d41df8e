// A small program of the viewer's lowest modules on the terminal frontend, for the tmux test:
// it draws a shadowed box and a message box, then shows every key pair that ReadKeyCode gives
// (code, extended flag, and the shift flags of 0040:0017) and every mouse button change that
// SOURIS reads, one line each on rows 1-10. "q" ends it.
//
//   PAIR 3B 1 F=00      code in hex, 1 = extended key, shift flags after the read
//   PRESS 10,5 F=02     left button down at 0-based column,row; shift flags
//   RELEASE 10,5 F=00

#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/machine.h"
#include "platform/terminal/run_on_terminal.h"
#include "viewer/app/viewer_modules.h"

namespace {

using platform::Machine;

class ScreenProbe {
 public:
  explicit ScreenProbe(Machine& machine)
      : machine_(machine),
        modules_(std::make_unique<viewer::ViewerModules>(machine)),
        souris_(modules_->screen.souris),
        qvideo_(modules_->screen.qvideo),
        grafik_(modules_->screen.grafik),
        fonction_(modules_->fonction),
        more_(modules_->dialogs.memvMore) {}

  void Run() {
    qvideo_.ClearScreen(0x07);
    souris_.MouseReset();
    if (souris_.MousePresent) {
      souris_.SetHorizontalLimits(0, 639);
      souris_.SetVerticalLimits(0, 199);
      souris_.SetTextPointer(0, 0xFFFF, 0x7000);
    }
    grafik_.DrawBox(12, 20, 4, 41, 0x7F, 0x70, 0x70, 1, 1);
    more_.MessageBox('H', "Abandon Utilisateur.");
    Say(souris_.MousePresent ? "READY mouse" : "READY");
    bool held = false;
    for (;;) {
      if (KeyWaiting()) {
        const viewer::Key key = qvideo_.ReadKeyCode();
        char line[40];
        std::snprintf(line, sizeof line, "PAIR %02X %u F=%02X", viewer::CodeOf(key),
                      viewer::IsExtended(key) ? 1u : 0u, ShiftFlags());
        Say(line);
        if (key == viewer::CharacterKey('q')) return;
      }
      if (!souris_.MousePresent) continue;
      const viewer::MouseState mouse = souris_.ReadMouse();
      if (mouse.left != held) {
        held = mouse.left;
        char line[40];
        std::snprintf(line, sizeof line, "%s %d,%d F=%02X", held ? "PRESS" : "RELEASE", mouse.x / 8,
                      mouse.y / 8, ShiftFlags());
        Say(line);
      }
    }
  }

 private:
  // A key waits (BIOS keyboard service 01h); Ctrl-C too, unlike Fonction's KeyAvailable.
  bool KeyWaiting() {
    platform::Regs r;
    r.ax = 0x0100;
    machine_.Int(0x16, r);
    return !r.zero;
  }

  std::uint8_t ShiftFlags() { return machine_.PeekByte(0x40, 0x17); }

  void Say(const std::string& text) {
    const std::uint16_t row = static_cast<std::uint16_t>(lines_++ % 10 + 1);
    grafik_.RepeatCharAt(' ', row, 1, 0x07, 80);
    grafik_.WriteAt(text, row, 1, 0x07);
  }

  Machine& machine_;
  std::unique_ptr<viewer::ViewerModules> modules_;
  viewer::SOURIS& souris_;
  viewer::Qvideo& qvideo_;
  viewer::Grafik& grafik_;
  viewer::Fonction& fonction_;
  viewer::MemvMore& more_;
  int lines_ = 0;
};

}  // namespace

int main() {
  Machine machine;
  return platform::terminal::RunOnTerminal(machine, [](Machine& m) { ScreenProbe(m).Run(); });
}
