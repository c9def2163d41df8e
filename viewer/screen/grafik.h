// Grafik: the viewer's output vocabulary. Select and read the video mode, write a string in
// one attribute, repeat a character along a line, and draw framed, filled boxes with an
// optional drop shadow. Positions are 1-based and taken as (row, column), unlike Qvideo.
// Every write goes cell by cell through the BIOS, with the pointer hidden around it and the
// text cursor hidden.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "format/line_cells.h"
#include "platform/core/pc.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"

namespace viewer {

// The frame glyphs of styles 1-8 (blanks for any other number), shared with the export.
using container::FrameCharacters;
using container::FrameStyle;

class Grafik {
 public:
  Grafik(platform::Pc& machine, Qvideo& qvideo, SOURIS& souris);
  Grafik(const Grafik&) = delete;
  Grafik& operator=(const Grafik&) = delete;

  void SetVideoMode(std::uint16_t mode);
  std::uint16_t GetVideoMode();
  // The mode the program found at its start, kept to be given back on every way out (the
  // normal end and a failed start's fatal screen); 3 until it is saved.
  void SaveVideoMode() { savedVideoMode_ = GetVideoMode(); }
  std::uint16_t SavedVideoMode() const { return savedVideoMode_; }
  void RestoreVideoMode() { SetVideoMode(savedVideoMode_); }

  // Writes the text up to its first NUL from (row, column), wrapping to the next row after
  // column 80. Row or column 0 means 1. Control codes are drawn as glyphs.
  void WriteAt(std::string_view text, std::uint16_t row, std::uint16_t column,
               std::uint8_t attribute);
  // `count` copies of `character` from (row, column), running on into the following rows.
  void RepeatCharAt(std::uint8_t character, std::uint16_t row, std::uint16_t column,
                    std::uint8_t attribute, std::uint16_t count);
  // A framed box with top-left corner (row, column). Boxes smaller than 2 x 2 grow to it; a
  // box that would leave the screen is not drawn. The box opens from its middle row out.
  // Shadow 1 turns the cells right of and below the box grey on black (07h).
  void DrawBox(std::uint16_t row, std::uint16_t column, std::uint16_t height, std::uint16_t width,
               std::uint8_t upperAttr, std::uint8_t fillAttr, std::uint8_t lowerAttr,
               std::uint16_t style, std::uint16_t shadow);

 private:
  void SetBiosCursor(std::uint8_t row, std::uint8_t column);
  void WriteCharacters(std::uint8_t character, std::uint8_t attribute, std::uint16_t count);
  void DrawSideRow(const FrameCharacters& frame, std::uint16_t row, std::uint16_t column,
                   std::uint16_t width, std::uint8_t upperAttr, std::uint8_t fillAttr,
                   std::uint8_t lowerAttr);
  void DrawEdgeRow(std::uint8_t leftCorner, std::uint8_t edge, std::uint8_t rightCorner,
                   std::uint16_t row, std::uint16_t column, std::uint16_t width,
                   std::uint8_t attribute);

  platform::Pc& machine_;
  Qvideo& qvideo_;
  SOURIS& souris_;
  std::uint16_t savedVideoMode_ = 3;
};

}  // namespace viewer
