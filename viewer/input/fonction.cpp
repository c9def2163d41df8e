#include "viewer/input/fonction.h"

#include <string_view>

#include "platform/dos/dos.h"
#include "viewer/screen/key.h"

namespace viewer {

namespace {
constexpr std::uint8_t kKeyboardInterrupt = 0x16;
constexpr std::uint8_t kReadKey = 0x00;
constexpr std::uint8_t kPeekKey = 0x01;
// DOS 0Ch with a function number that is no console input: it only empties the buffer.
constexpr std::uint8_t kFlushOnly = 0x0B;
}  // namespace

Fonction::Fonction(platform::Pc& machine, Screen& screen, Ticker& ticker)
    : machine_(machine), screen_(screen), ticker_(ticker) {}

void Fonction::FlushKeyboard() {
  machine_.Dos().FlushKeyboard(kFlushOnly);
}

bool Fonction::KeyAvailable() {
  for (;;) {
    platform::Regs regs;
    regs.SetAh(kPeekKey);
    machine_.Int(kKeyboardInterrupt, regs);
    if (regs.zero) return false;
    // Ctrl-C is no break inside the viewer, and no key either: it must not end a wait.
    if (CharacterKey(regs.Al()) != Key::kCtrlC) return true;
    regs = {};
    regs.SetAh(kReadKey);
    machine_.Int(kKeyboardInterrupt, regs);
  }
}

void Fonction::PutPointerBack() {
  if (keptPointerVisible_) {
    screen_.souris.ShowPointer();
  } else {
    screen_.souris.HidePointer();
  }
}

void Fonction::WaitKeyOrClick() {
  FlushKeyboard();
  if (screen_.souris.MousePresent) {
    keptPointerVisible_ = screen_.souris.PointerVisible;
    screen_.souris.ShowPointer();
  }
  for (;;) {
    if (screen_.souris.MousePresent) {
      if (screen_.souris.ReadMouse().AnyButton()) {
        screen_.souris.WaitButtonsReleased();
        break;
      }
    }
    if (KeyAvailable()) break;
    machine_.RestUntilInput();  // nothing held, nothing typed: only input ends this wait
  }
  if (screen_.souris.MousePresent) PutPointerBack();
  FlushKeyboard();
}

void Fonction::DrawChoice(char chosen, std::uint16_t rowChosen, std::uint16_t columnChosen,
                          char other, std::uint16_t rowOther, std::uint16_t columnOther,
                          std::uint8_t selectedAttr, std::uint8_t otherAttr) {
  screen_.grafik.WriteAt(std::string_view(&chosen, 1), rowChosen, columnChosen, selectedAttr);
  screen_.grafik.WriteAt(std::string_view(&other, 1), rowOther, columnOther, otherAttr);
}

char Fonction::WaitForMouseChoice(std::uint16_t rowA, std::uint16_t columnA, std::uint16_t rowB,
                                  std::uint16_t columnB, std::uint8_t selectedAttr,
                                  std::uint8_t otherAttr, char letterA, char letterB) {
  keptPointerVisible_ = screen_.souris.PointerVisible;
  char chosen = 0;
  for (;;) {
    screen_.souris.ShowPointer();
    const MouseState mouse = screen_.souris.ReadMouse();
    const bool onA = mouse.Row() == rowA && mouse.Column() == columnA;
    const bool onB = mouse.Row() == rowB && mouse.Column() == columnB;
    if (mouse.left && onA) {
      chosen = UpperCase(letterA);
      DrawChoice(letterA, rowA, columnA, letterB, rowB, columnB, selectedAttr, otherAttr);
      screen_.souris.WaitButtonsReleased();
      break;
    }
    if ((mouse.left && onB) || mouse.right) {
      chosen = UpperCase(letterB);
      DrawChoice(letterB, rowB, columnB, letterA, rowA, columnA, selectedAttr, otherAttr);
      screen_.souris.WaitButtonsReleased();
      break;
    }
    if (KeyAvailable()) break;
    // A button held elsewhere changes nothing: only input ends this wait.
    machine_.RestUntilInput();
  }
  PutPointerBack();
  return chosen;
}

char Fonction::AskChoice(std::uint16_t rowA, std::uint16_t columnA, std::uint16_t rowB,
                         std::uint16_t columnB, std::uint8_t selectedAttr, std::uint8_t otherAttr,
                         char letterA, char letterB) {
  FlushKeyboard();
  char chosen = 0;
  bool chosenByMouse = false;
  if (screen_.souris.MousePresent) {
    chosen =
        WaitForMouseChoice(rowA, columnA, rowB, columnB, selectedAttr, otherAttr, letterA, letterB);
    chosenByMouse = chosen != 0;
  }
  if (!chosenByMouse) {
    // The code alone: an extended key counts as the character its scan code equals.
    chosen = static_cast<char>(CodeOf(screen_.qvideo.ReadKeyCode()));
  }
  const char upper = UpperCase(chosen);
  if (upper == UpperCase(letterA)) {
    DrawChoice(letterA, rowA, columnA, letterB, rowB, columnB, selectedAttr, otherAttr);
    FlushKeyboard();
    return letterA;
  }
  if (upper == UpperCase(letterB)) {
    DrawChoice(letterB, rowB, columnB, letterA, rowA, columnA, selectedAttr, otherAttr);
    FlushKeyboard();
    return letterB;
  }
  FlushKeyboard();
  return upper;
}

void Fonction::Delay(std::uint16_t ticks) {
  ticker_.TickCount = 0;
  // The ticks are summed in 32 bits as they come, so that a wait of 65535 ticks ends too
  // (TickCount itself would wrap before it ever exceeded 65535).
  std::uint32_t counted = 0;
  std::uint16_t last = 0;
  // The test is "not more than", so Delay(0) still waits for one tick and Delay(18) ends on the
  // 19th, about a second.
  while (counted <= ticks) {
    // The hook counts at interrupt time; HLT lets time run to the next interrupt.
    machine_.Idle();
    const std::uint16_t now = ticker_.TickCount;
    // The cast keeps the difference right when the counter wraps: from 65535 to 2 it gives 3.
    counted += static_cast<std::uint16_t>(now - last);
    last = now;
  }
}

// Only plain ASCII letters change: 'a' (61h) becomes 'A' (41h). Accented code page 437 bytes fall
// outside the range whether char is signed or not.
char Fonction::UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

void Fonction::UpperCase(std::span<char> s) {
  for (char& c : s) {
    if (c == '\0') break;
    c = UpperCase(c);
  }
}

}  // namespace viewer
