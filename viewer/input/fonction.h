// Fonction: the keyboard waits used around dialogs and scripts, the two-letter question,
// waits in timer ticks and the viewer's only case conversion. Waiting for the reader always
// empties the keyboard buffer before and after, so that a key typed ahead never answers a
// later question.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/pc.h"
#include "viewer/common/fixed_string.h"
#include "viewer/input/ticker.h"
#include "viewer/screen/screen.h"

namespace viewer {

class Fonction {
 public:
  Fonction(platform::Pc& machine, Screen& screen, Ticker& ticker);
  Fonction(const Fonction&) = delete;
  Fonction& operator=(const Fonction&) = delete;

  // Empties the type-ahead buffer (DOS 0Ch with AL = 0Bh).
  void FlushKeyboard();
  // A key other than Ctrl-C is waiting; waiting Ctrl-C keys are taken out on the way.
  bool KeyAvailable();
  // Waits for a key or a mouse button; the key is thrown away. The pointer shows meanwhile.
  void WaitKeyOrClick();
  // The reader picks letterA or letterB, which the caller has written at (rowA, columnA)
  // and (rowB, columnB): by typing it (either case), by a left click on its cell, or, for
  // letterB, by a right click anywhere. The chosen letter is redrawn in selectedAttr and the
  // other in otherAttr; it is returned as the caller gave it. Any other key is returned
  // upper-cased.
  char AskChoice(std::uint16_t rowA, std::uint16_t columnA, std::uint16_t rowB,
                 std::uint16_t columnB, std::uint8_t selectedAttr, std::uint8_t otherAttr,
                 char letterA, char letterB);
  // Returns after ticks + 1 timer ticks have been counted from an arbitrary point of the
  // current tick: between `ticks` and `ticks + 1` tick periods.
  void Delay(std::uint16_t ticks);

  // a-z become A-Z up to the first NUL; every other byte stays as it is.
  static void UpperCase(std::span<char> s);
  template <std::size_t N>
  static void UpperCase(FixedString<N>& s) {
    UpperCase(std::span<char>(s.data(), N));
  }
  static char UpperCase(char c);

 private:
  // Left click on letterA's cell, left click on letterB's cell or a right click: the letter
  // chosen; 0 when a key was typed instead.
  char WaitForMouseChoice(std::uint16_t rowA, std::uint16_t columnA, std::uint16_t rowB,
                          std::uint16_t columnB, std::uint8_t selectedAttr, std::uint8_t otherAttr,
                          char letterA, char letterB);
  void DrawChoice(char chosen, std::uint16_t rowChosen, std::uint16_t columnChosen, char other,
                  std::uint16_t rowOther, std::uint16_t columnOther, std::uint8_t selectedAttr,
                  std::uint8_t otherAttr);
  void PutPointerBack();

  platform::Pc& machine_;
  Screen& screen_;
  Ticker& ticker_;
  bool keptPointerVisible_ = false;
};

}  // namespace viewer
