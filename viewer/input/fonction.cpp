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

Fonction::Fonction(platform::Pc& machine, Qvideo& qvideo, Grafik& grafik, SOURIS& souris,
                   Ticker& ticker)
    : machine_(machine), qvideo_(qvideo), grafik_(grafik), souris_(souris), ticker_(ticker) {}

void Fonction::FlushKeyboard() {
  machine_.dos().FlushKeyboard(kFlushOnly);
}

bool Fonction::KeyAvailable() {
  for (;;) {
    platform::Regs regs;
    regs.set_ah(kPeekKey);
    machine_.Int(kKeyboardInterrupt, regs);
    if (regs.zero) return false;
    // Ctrl-C is no break inside the viewer, and no key either: it must not end a wait.
    if (CharacterKey(regs.al()) != Key::kCtrlC) return true;
    regs = {};
    regs.set_ah(kReadKey);
    machine_.Int(kKeyboardInterrupt, regs);
  }
}

void Fonction::PutPointerBack() {
  if (keptPointerVisible_) {
    souris_.ShowPointer();
  } else {
    souris_.HidePointer();
  }
}

void Fonction::WaitKeyOrClick() {
  FlushKeyboard();
  if (souris_.MousePresent) {
    keptPointerVisible_ = souris_.PointerVisible;
    souris_.ShowPointer();
  }
  for (;;) {
    if (souris_.MousePresent) {
      souris_.LeftButton = false;
      souris_.RightButton = false;
      souris_.ReadMouse(souris_.LeftButton, souris_.RightButton, souris_.MouseX, souris_.MouseY);
      if (souris_.LeftButton || souris_.RightButton) {
        souris_.WaitButtonsReleased();
        break;
      }
    }
    if (KeyAvailable()) break;
  }
  if (souris_.MousePresent) PutPointerBack();
  FlushKeyboard();
}

void Fonction::DrawChoice(char chosen, std::uint16_t rowChosen, std::uint16_t columnChosen,
                          char other, std::uint16_t rowOther, std::uint16_t columnOther,
                          std::uint8_t selectedAttr, std::uint8_t otherAttr) {
  grafik_.WriteAt(std::string_view(&chosen, 1), rowChosen, columnChosen, selectedAttr);
  grafik_.WriteAt(std::string_view(&other, 1), rowOther, columnOther, otherAttr);
}

char Fonction::WaitForMouseChoice(std::uint16_t rowA, std::uint16_t columnA, std::uint16_t rowB,
                                  std::uint16_t columnB, std::uint8_t selectedAttr,
                                  std::uint8_t otherAttr, char letterA, char letterB) {
  keptPointerVisible_ = souris_.PointerVisible;
  char chosen = 0;
  for (;;) {
    souris_.ShowPointer();
    souris_.LeftButton = false;
    souris_.RightButton = false;
    souris_.ReadMouse(souris_.LeftButton, souris_.RightButton, souris_.MouseX, souris_.MouseY);
    souris_.UpdateMouseCell();
    const bool onA = souris_.MouseRow == rowA && souris_.MouseColumn == columnA;
    const bool onB = souris_.MouseRow == rowB && souris_.MouseColumn == columnB;
    if (souris_.LeftButton && onA) {
      chosen = UpperCase(letterA);
      DrawChoice(letterA, rowA, columnA, letterB, rowB, columnB, selectedAttr, otherAttr);
      souris_.WaitButtonsReleased();
      break;
    }
    if ((souris_.LeftButton && onB) || souris_.RightButton) {
      chosen = UpperCase(letterB);
      DrawChoice(letterB, rowB, columnB, letterA, rowA, columnA, selectedAttr, otherAttr);
      souris_.WaitButtonsReleased();
      break;
    }
    if (KeyAvailable()) break;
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
  if (souris_.MousePresent) {
    chosen =
        WaitForMouseChoice(rowA, columnA, rowB, columnB, selectedAttr, otherAttr, letterA, letterB);
    chosenByMouse = chosen != 0;
  }
  if (!chosenByMouse) {
    // The code alone: an extended key counts as the character its scan code equals.
    chosen = static_cast<char>(CodeOf(qvideo_.ReadKeyCode()));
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
  while (counted <= ticks) {
    // The hook counts at interrupt time; HLT lets time run to the next interrupt.
    machine_.Idle();
    const std::uint16_t now = ticker_.TickCount;
    counted += static_cast<std::uint16_t>(now - last);
    last = now;
  }
}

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
