// Qvideo: the viewer's lowest screen layer. It owns the text cursor (position, shape,
// visibility), changes single cell attributes, clears and scrolls windows, copies the whole
// text screen to an image and back, and holds the replaceable key reader through which the
// rest of the viewer reads the keyboard. Positions are 1-based and taken as (column, row).
// Cell operations go through the BIOS video services; only CopyScreen touches text memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "platform/core/pc.h"
#include "viewer/screen/key.h"
#include "viewer/screen/souris.h"

namespace viewer {

// The whole 80 x 25 text screen in the layout of text memory: character, attribute, row by
// row. Any caller buffer of at least this size can hold it.
inline constexpr std::size_t kScreenImageBytes = 4000;
using ScreenImage = std::array<std::uint8_t, kScreenImageBytes>;

class Qvideo {
 public:
  // A key reader waits for one key and gives it.
  using KeyReader = std::function<Key()>;

  Qvideo(platform::Pc& machine, SOURIS& souris);
  Qvideo(const Qvideo&) = delete;
  Qvideo& operator=(const Qvideo&) = delete;

  // Every cell a blank in `attribute`; the cursor to column 1, row 1.
  void ClearScreen(std::uint8_t attribute);
  // The cell keeps its character and takes `attribute`; the cursor does not move.
  void SetCellAttribute(std::uint8_t attribute, std::uint16_t column, std::uint16_t row);
  void SetCursor(std::uint16_t column, std::uint16_t row);
  struct CursorPosition {
    std::uint16_t column = 1;
    std::uint16_t row = 1;
  };
  CursorPosition GetCursor();
  // Scroll the window whose top-left cell is (column, row) by `lines` (0 blanks it all).
  // Lines that come in are blanks in the attribute the top-left cell had before the call.
  // The cursor is left on the top-left cell.
  void ScrollWindowUp(std::uint16_t lines, std::uint16_t width, std::uint16_t height,
                      std::uint16_t column, std::uint16_t row);
  void ScrollWindowDown(std::uint16_t lines, std::uint16_t width, std::uint16_t height,
                        std::uint16_t column, std::uint16_t row);
  // Direction 1 puts the image on the screen; any other value saves the screen into it.
  // Each word moves inside a horizontal retrace, so a copy lasts 2000 retraces.
  void CopyScreen(std::span<std::uint8_t, kScreenImageBytes> image, std::uint16_t direction);
  // (0, 0) selects the mode's default: lines 11-12 in mode 7, lines 6-7 in every other mode.
  void SetCursorShape(std::uint16_t startLine, std::uint16_t endLine);
  void HideCursor();

  void SetKeyReader(KeyReader reader) { keyReader_ = std::move(reader); }
  Key ReadKeyCode() { return keyReader_(); }
  // The default reader: waits for a key through the BIOS keyboard service, or for a character
  // typed that the PC cannot take (Key::kUntypable).
  Key BiosKeyReader();
  // BiosKeyReader as a value that SetKeyReader takes.
  KeyReader BiosReader();

 private:
  void Scroll(std::uint8_t service, std::uint16_t lines, std::uint16_t width, std::uint16_t height,
              std::uint16_t column, std::uint16_t row);
  std::uint8_t CurrentVideoMode();
  void WaitForRetraceAndMove(std::uint16_t statusPort, std::uint16_t segment, std::uint16_t offset,
                             std::span<std::uint8_t, 2> cell, bool toScreen);

  platform::Pc& machine_;
  SOURIS& souris_;
  KeyReader keyReader_;
};

}  // namespace viewer
