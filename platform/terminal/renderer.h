// Turns the PC's screen into terminal output. It keeps a copy of the frame the terminal
// shows and sends only what changed: each run of changed cells with one cursor move, colours
// as SGR (24-bit, 256 colours, or the terminal's palette: ColourDepth), CP437 glyphs as UTF-8
// (or ASCII and DEC line drawing where the terminal is not UTF-8), then the text cursor. A
// program's DAC changes reach the cells themselves at 24-bit and 256 colours, and the
// terminal's palette through OSC 4 otherwise.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/pc/screen_snapshot.h"

namespace platform::terminal {

enum class GlyphSet {
  kUtf8,          // every CP437 glyph as its Unicode form
  kAsciiLineArt,  // ASCII, box drawing through the DEC special graphics set
};

// How the PC's sixteen colours reach the terminal.
enum class ColourDepth {
  kDirect,    // 24-bit: each colour as its DAC value (the VGA's own, or the program's)
  k256,       // the nearest of the 256-colour cube and grey ramp (indexes 16-255)
  kPalette,   // the terminal's sixteen palette indexes, its theme; OSC 4 for a changed DAC
  kPalette8,  // eight palette indexes: a bright foreground as bold, a bright background dark
  kNone,      // no colours: a bright foreground as bold, reverse where the background is lighter
};

class Renderer {
 public:
  // `cursorShapes`: the terminal takes DECSCUSR, the cursor's shape.
  explicit Renderer(GlyphSet glyphs = GlyphSet::kUtf8, ColourDepth colours = ColourDepth::kPalette,
                    bool cursorShapes = true);

  // The bytes that bring the terminal from the frame it shows to `screen`, to be sent in
  // one write; empty when nothing changed.
  std::string Render(const ScreenSnapshot& screen);
  // The terminal's content is unknown (resized, cleared, written by someone else): the next
  // frame is drawn whole.
  void Invalidate();
  // The terminal was given back (its own palette restored) and taken again: the next frame
  // is drawn whole and sends the palette again if the program changed it.
  void TerminalWasReset();
  // The bytes that give the terminal back its own colours and cursor shape.
  std::string ResetSequence() const;
  bool PaletteSent() const { return paletteSent_; }
  // The screen the terminal shows since the last frame; empty when the next frame is drawn
  // whole whatever the screen holds.
  const std::optional<ScreenSnapshot>& Shown() const { return shown_; }

 private:
  void DrawCells(const ScreenSnapshot& screen, bool whole, std::string& out);
  void DrawCursor(const ScreenSnapshot& screen, bool moved, std::string& out);
  void SendPalette(const ScreenSnapshot& screen, std::string& out);
  void AppendGlyph(std::uint8_t character, std::string& out);
  void AppendPen(const ScreenSnapshot& screen, std::uint8_t attribute, std::string& out);
  // The DAC colours reach the cells themselves (24-bit and 256 colours), not the palette.
  bool ColoursInCells() const {
    return colours_ == ColourDepth::kDirect || colours_ == ColourDepth::k256;
  }

  GlyphSet glyphs_;
  ColourDepth colours_;
  bool cursorShapes_;
  // Each CP437 character as it goes out: at most 3 bytes of UTF-8, kept packed, so that a
  // frame reads a kilobyte of table and not 256 strings.
  struct Glyph {
    std::array<char, 3> bytes{};
    std::uint8_t length = 0;
  };
  std::array<Glyph, 256> glyphText_;
  std::optional<ScreenSnapshot> shown_;
  // Where the terminal's own state stands, to send only changes.
  bool paletteSent_ = false;
  std::array<Rgb6, 16> terminalPalette_{};
  bool cursorShown_ = false;
  int cursorStyle_ = -1;
  int cursorRow_ = -1, cursorColumn_ = -1;
  // Within one frame: the attribute last set, and what its SGR set (24-bit and 256 colours
  // send only what changed from one attribute to the next).
  int pen_ = -1;
  int penForeground_ = -1, penBackground_ = -1;
  bool penBlink_ = false;
  // The SGR parameters of the sixteen colours as foregrounds and backgrounds, for the palette
  // they were made from.
  std::array<std::string, 16> foregroundParameters_, backgroundParameters_;
  std::optional<std::array<Rgb6, 16>> parametersPalette_;
  bool lineDrawing_ = false;
};

// The DAC colours of the 16 text attributes after a mode set.
const std::array<Rgb6, 16>& StandardTextPalette();

// The SGR parameters that show the DAC colour `dac` as the foreground or the background at
// `depth` (kDirect or k256): "38;2;R;G;B" or "48;5;N".
std::string ColourParameters(const Rgb6& dac, bool background, ColourDepth depth);

// The SGR sequence for a PC attribute byte, in the terminal's sixteen palette colours.
std::string AttributeSgr(std::uint8_t attribute, bool blinkEnabled, bool monochrome);
// The same, added to `out`.
void AppendAttributeSgr(std::string& out, std::uint8_t attribute, bool blinkEnabled,
                        bool monochrome);

}  // namespace platform::terminal
