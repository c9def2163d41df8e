// Turns the PC's screen into terminal output. It keeps a copy of the frame the terminal
// shows and sends only what changed: each run of changed cells with one cursor move, colours
// as SGR, CP437 glyphs as UTF-8 (or ASCII and DEC line drawing where the terminal is not
// UTF-8), then the text cursor, and the DAC palette through OSC 4 when a program changed it.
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

class Renderer {
 public:
  explicit Renderer(GlyphSet glyphs = GlyphSet::kUtf8);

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
  bool PaletteSent() const { return palette_sent_; }
  // The screen the terminal shows since the last frame; empty when the next frame is drawn
  // whole whatever the screen holds.
  const std::optional<ScreenSnapshot>& Shown() const { return shown_; }

 private:
  void DrawCells(const ScreenSnapshot& screen, bool whole, std::string& out);
  void DrawCursor(const ScreenSnapshot& screen, bool moved, std::string& out);
  void SendPalette(const ScreenSnapshot& screen, std::string& out);
  void AppendGlyph(std::uint8_t character, std::string& out);

  GlyphSet glyphs_;
  // Each CP437 character as it goes out: at most 3 bytes of UTF-8, kept packed, so that a
  // frame reads a kilobyte of table and not 256 strings.
  struct Glyph {
    std::array<char, 3> bytes{};
    std::uint8_t length = 0;
  };
  std::array<Glyph, 256> glyph_text_;
  std::optional<ScreenSnapshot> shown_;
  // Where the terminal's own state stands, to send only changes.
  bool palette_sent_ = false;
  std::array<Rgb6, 16> terminal_palette_{};
  bool cursor_shown_ = false;
  int cursor_style_ = -1;
  int cursor_row_ = -1, cursor_column_ = -1;
  // Within one frame:
  int pen_ = -1;
  bool line_drawing_ = false;
};

// The DAC colours of the 16 text attributes after a mode set.
const std::array<Rgb6, 16>& StandardTextPalette();

// The SGR sequence for a PC attribute byte.
std::string AttributeSgr(std::uint8_t attribute, bool blink_enabled, bool monochrome);
// The same, added to `out`.
void AppendAttributeSgr(std::string& out, std::uint8_t attribute, bool blink_enabled,
                        bool monochrome);

}  // namespace platform::terminal
