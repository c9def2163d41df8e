// A small program on the terminal frontend for the tmux tests: it shows every key pair it
// reads through int 16h and every change of the mouse buttons it reads through int 33h, one
// line each, with the shift flags of 0040:0017. "q" ends it. The bottom row shows a few CP437
// glyphs.
//
//   KEY 3B00 F=00        AH scan code, AL character, the shift flags after the read
//   PRESS 1 10,4 F=02    buttons (bit 0 left, bit 1 right), column,row 0-based, shift flags
//   RELEASE 0 10,4 F=00

#include <cstdio>
#include <string>

#include "platform/core/machine.h"
#include "platform/terminal/run_on_terminal.h"

namespace {

using platform::Machine;
using platform::Regs;

class Probe {
 public:
  explicit Probe(Machine& machine) : machine_(machine) {}

  void Run() {
    Regs reset;
    machine_.Int(0x33, reset);
    mousePresent_ = reset.ax == 0xFFFF;
    ShowGlyphLine();
    Say(mousePresent_ ? "READY mouse" : "READY");
    for (;;) {
      if (KeyWaiting()) {
        const std::uint16_t key = ReadKey();
        char line[40];
        std::snprintf(line, sizeof line, "KEY %04X F=%02X", key, ShiftFlags());
        Say(line);
        if ((key & 0xFF) == 'q') return;
      }
      if (mousePresent_) PollMouse();
    }
  }

 private:
  bool KeyWaiting() {
    Regs r;
    r.ax = 0x0100;
    machine_.Int(0x16, r);
    return !r.zero;
  }

  std::uint16_t ReadKey() {
    Regs r;
    r.ax = 0x0000;
    machine_.Int(0x16, r);
    return r.ax;
  }

  std::uint8_t ShiftFlags() { return machine_.PeekByte(0x40, 0x17); }

  void PollMouse() {
    Regs r;
    r.ax = 0x0003;
    machine_.Int(0x33, r);
    const int buttons = r.bx & 3;
    if (buttons == buttons_) return;
    char line[48];
    std::snprintf(line, sizeof line, "%s %d %d,%d F=%02X", buttons > buttons_ ? "PRESS" : "RELEASE",
                  buttons, r.cx / 8, r.dx / 8, ShiftFlags());
    buttons_ = buttons;
    Say(line);
  }

  // The bottom row, last cell included: a few CP437 glyphs and a mark in column 80, which
  // must not make the terminal scroll.
  void ShowGlyphLine() {
    const std::uint8_t glyphs[] = {'C', 'P',  ' ', 0xC9, 0xCD, 0xBB,
                                   ' ', 0x82, ' ', 0x01, ' ',  0x1E};
    for (std::size_t i = 0; i < sizeof glyphs; ++i) Poke(24, static_cast<int>(i), glyphs[i], 0x1F);
    Poke(24, 79, '#', 0x07);
  }

  void Poke(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
    machine_.PokeWord(0xB800, static_cast<std::uint16_t>((row * 80 + column) * 2),
                      static_cast<std::uint16_t>(attribute << 8 | ch));
  }

  // Writes the line into text memory, one row per line, wrapping round after row 23.
  void Say(const std::string& text) {
    const int row = lines_++ % 24;
    for (int column = 0; column < 80; ++column) {
      const char ch = column < static_cast<int>(text.size()) ? text[column] : ' ';
      Poke(row, column, static_cast<std::uint8_t>(ch), 0x07);
    }
  }

  Machine& machine_;
  bool mousePresent_ = false;
  int buttons_ = 0;
  int lines_ = 0;
};

}  // namespace

int main() {
  platform::Machine machine;
  return platform::terminal::RunOnTerminal(machine, [](Machine& m) { Probe(m).Run(); });
}
