#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codepage/cp437.h"

namespace platform::terminal {

namespace {

// PC colour order (blue, green, cyan, red...) to the ANSI order (red, green, yellow, blue...).
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

// The terminal palette index that shows PC colour `pc` (0-15).
int AnsiIndex(int pc) {
  return pc < 8 ? kAnsiOf[pc] : 8 + kAnsiOf[pc - 8];
}

struct Fallback {
  char ch;
  bool lineDrawing;  // from the DEC special graphics set
};

// What a terminal without UTF-8 shows for a CP437 byte: the DEC line-drawing character for
// frames and shades, the base letter for accented ones, an ASCII look-alike for symbols.
Fallback FallbackGlyph(std::uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return {static_cast<char>(b), false};
  // Box drawing B3h-DAh; double and mixed lines fall back to the single ones.
  static constexpr char kBox[] =
      "xuuukkuxkjjjkmvwtqntt"
      "mlvwtqnvvwwmmllnnjl";
  if (b >= 0xB3 && b <= 0xDA) return {kBox[b - 0xB3], true};
  if (b == 0x9C) return {'}', true};  // pound sign
  static constexpr char kAccented[] =
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
      "aiounNao?--24!<>";
  if (b >= 0x80 && b <= 0xAF) return {kAccented[b - 0x80], false};
  switch (b) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return {'a', true};  // shades and blocks: the checkerboard
    case 0xE3:
      return {'{', true};  // pi
    case 0xF1:
      return {'g', true};  // plus-minus
    case 0xF2:
      return {'z', true};  // greater or equal
    case 0xF3:
      return {'y', true};  // less or equal
    case 0xF8:
      return {'f', true};  // degree
    case 0xF9:
    case 0xFA:
      return {'~', true};  // centred dots
    case 0x04:
      return {'`', true};  // diamond
    case 0x18:
    case 0x1E:
      return {'^', false};
    case 0x19:
    case 0x1F:
      return {'v', false};
    case 0x1A:
    case 0x10:
      return {'>', false};
    case 0x1B:
    case 0x11:
      return {'<', false};
    case 0x12:
      return {'|', false};
    case 0x1D:
      return {'-', false};
    case 0x07:
    case 0x09:
    case 0xFE:
      return {'o', false};
    case 0xE1:
      return {'s', false};
    case 0xE6:
      return {'u', false};
    case 0xF0:
    case 0xF7:
      return {'=', false};
    case 0xFD:
      return {'2', false};
    case 0x00:
    case 0xFF:
      return {' ', false};
    default:
      return {'?', false};
  }
}

void AppendNumber(std::string& out, int n) {
  // Frames are made of small numbers (rows, columns, colours): no locale, no allocation.
  char digits[12];
  char* at = digits + sizeof digits;
  unsigned value = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (n < 0) *--at = '-';
  out.append(at, static_cast<std::size_t>(digits + sizeof digits - at));
}

void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

// DECSCUSR style: 1 blinking block, 3 blinking underline, like the PC's blinking cursor. A
// cursor that covers half its cell or more is a block. Programs give 8-line values (06h-07h)
// that the VGA scales, or the card's own 16-line values.
int CursorStyle(const ScreenSnapshot& s) {
  const int height = s.cursorEnd - s.cursorStart + 1;
  const int cell = s.cursorEnd <= 7 ? 8 : (s.monochrome ? 14 : 16);
  return 2 * height >= cell ? 1 : 3;
}

bool CursorShows(const ScreenSnapshot& s) {
  return s.cursorVisible && s.cursorStart <= s.cursorEnd && s.cursorRow >= 0 &&
         s.cursorRow < ScreenSnapshot::kRows && s.cursorColumn >= 0 &&
         s.cursorColumn < ScreenSnapshot::kColumns;
}

void AppendHex2(std::string& out, int v) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += kHex[(v >> 4) & 15];
  out += kHex[v & 15];
}

// 6-bit DAC value to 8 bits, 63 giving FFh.
int Dac8(int v) {
  return (v << 2) | (v >> 4);
}

// The index of the 256-colour palette (16-255: the 6 x 6 x 6 cube and the 24 greys, the
// same in every terminal) nearest to an 8-bit colour.
int Nearest256(int r, int g, int b) {
  static constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  auto nearestLevel = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    }
    return best;
  };
  auto distance = [&](int r2, int g2, int b2) {
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
  };
  const int cr = nearestLevel(r), cg = nearestLevel(g), cb = nearestLevel(b);
  const int cube = 16 + 36 * cr + 6 * cg + cb;
  const int cubeDistance = distance(kLevels[cr], kLevels[cg], kLevels[cb]);
  const int greyStep = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * greyStep;
  return distance(grey, grey, grey) < cubeDistance ? 232 + greyStep : cube;
}

// Rough brightness, to tell which of two colours is the lighter.
int Luminance(const Rgb6& c) {
  return 3 * c.r + 6 * c.g + c.b;
}

// Cells left unchanged between two changed runs that are cheaper to send again than to jump.
constexpr int kMergeGap = 4;

}  // namespace

const std::array<Rgb6, 16>& StandardTextPalette() {
  static constexpr std::array<Rgb6, 16> kPalette = {{
      {0, 0, 0},
      {0, 0, 42},
      {0, 42, 0},
      {0, 42, 42},
      {42, 0, 0},
      {42, 0, 42},
      {42, 21, 0},
      {42, 42, 42},
      {21, 21, 21},
      {21, 21, 63},
      {21, 63, 21},
      {21, 63, 63},
      {63, 21, 21},
      {63, 21, 63},
      {63, 63, 21},
      {63, 63, 63},
  }};
  return kPalette;
}

std::string AttributeSgr(std::uint8_t attribute, bool blinkEnabled, bool monochrome) {
  std::string sgr;
  AppendAttributeSgr(sgr, attribute, blinkEnabled, monochrome);
  return sgr;
}

void AppendAttributeSgr(std::string& sgr, std::uint8_t attribute, bool blinkEnabled,
                        bool monochrome) {
  sgr += "\x1b[0";
  const bool blink = blinkEnabled && (attribute & 0x80) != 0;
  if (monochrome) {
    // The monochrome card knows underline (foreground 1), intensity, reverse (70h) and
    // invisible (00h), and no colours.
    const int fg = attribute & 0x07, bg = (attribute >> 4) & 0x07;
    if ((attribute & 0x08) != 0) sgr += ";1";
    if (fg == 1 && bg == 0) sgr += ";4";
    if (bg == 7 && fg == 0) sgr += ";7";
    if (fg == 0 && bg == 0) sgr += ";8";
    if (blink) sgr += ";5";
    sgr += 'm';
    return;
  }
  const int fg = attribute & 0x0F;
  const int bg = blinkEnabled ? (attribute >> 4) & 0x07 : attribute >> 4;
  sgr += ';';
  AppendNumber(sgr, fg < 8 ? 30 + kAnsiOf[fg] : 90 + kAnsiOf[fg - 8]);
  sgr += ';';
  AppendNumber(sgr, bg < 8 ? 40 + kAnsiOf[bg] : 100 + kAnsiOf[bg - 8]);
  if (blink) sgr += ";5";
  sgr += 'm';
}

std::string ColourParameters(const Rgb6& dac, bool background, ColourDepth depth) {
  const int r = Dac8(dac.r & 63), g = Dac8(dac.g & 63), b = Dac8(dac.b & 63);
  std::string out = background ? "48;" : "38;";
  // Black and white are exact in the 256-colour cube (indexes 16 and 231, the same in every
  // terminal) and shorter so; the other colours of the PC are not in it.
  const bool cubeExact = (r == 0 || r == 255) && r == g && g == b;
  if (depth == ColourDepth::kDirect && !cubeExact) {
    out += "2;";
    AppendNumber(out, r);
    out += ';';
    AppendNumber(out, g);
    out += ';';
    AppendNumber(out, b);
  } else {
    out += "5;";
    AppendNumber(out, Nearest256(r, g, b));
  }
  return out;
}

Renderer::Renderer(GlyphSet glyphs, ColourDepth colours, bool cursorShapes)
    : glyphs_(glyphs), colours_(colours), cursorShapes_(cursorShapes) {
  for (int b = 0; b < 256; ++b) {
    if (glyphs_ == GlyphSet::kUtf8) {
      std::string text;
      cp437::AppendUtf8(text, cp437::ToUnicode(static_cast<std::uint8_t>(b)));
      // Every CP437 glyph lies in the Basic Multilingual Plane: three bytes at most.
      const std::size_t length = std::min(text.size(), glyphText_[b].bytes.size());
      glyphText_[b].length = static_cast<std::uint8_t>(length);
      std::copy_n(text.begin(), length, glyphText_[b].bytes.begin());
    } else {
      glyphText_[b].length = 1;
      glyphText_[b].bytes[0] = FallbackGlyph(static_cast<std::uint8_t>(b)).ch;
    }
  }
  terminalPalette_ = StandardTextPalette();
}

void Renderer::Invalidate() {
  shown_.reset();
  cursorShown_ = false;
  cursorStyle_ = -1;
  cursorRow_ = cursorColumn_ = -1;
}

void Renderer::TerminalWasReset() {
  Invalidate();
  paletteSent_ = false;
  terminalPalette_ = StandardTextPalette();
}

std::string Renderer::Render(const ScreenSnapshot& screen) {
  std::string out;
  // Where the colours are in the cells, a changed DAC changes every cell of its colour.
  const bool whole = !shown_ || shown_->blinkEnabled != screen.blinkEnabled ||
                     shown_->monochrome != screen.monochrome ||
                     (ColoursInCells() && shown_->palette != screen.palette);
  pen_ = -1;
  if (ColoursInCells()) {
    if (parametersPalette_ != screen.palette) {
      for (int pc = 0; pc < 16; ++pc) {
        foregroundParameters_[pc] = ColourParameters(screen.palette[pc], false, colours_);
        backgroundParameters_[pc] = ColourParameters(screen.palette[pc], true, colours_);
      }
      parametersPalette_ = screen.palette;
    }
  } else {
    SendPalette(screen, out);
  }
  const std::size_t beforeCells = out.size();
  DrawCells(screen, whole, out);
  const bool drew = out.size() != beforeCells;
  if (lineDrawing_) {
    out += "\x1b(B";
    lineDrawing_ = false;
  }
  DrawCursor(screen, drew, out);
  shown_ = screen;
  return out;
}

void Renderer::SendPalette(const ScreenSnapshot& screen, std::string& out) {
  const auto& standard = StandardTextPalette();
  if (screen.palette == standard) {
    if (paletteSent_) {
      out += "\x1b]104\x1b\\";  // back to the terminal's own colours
      paletteSent_ = false;
      terminalPalette_ = standard;
    }
    return;
  }
  for (int pc = 0; pc < 16; ++pc) {
    const Rgb6& c = screen.palette[pc];
    if (paletteSent_ && terminalPalette_[pc] == c) continue;
    out += "\x1b]4;";
    AppendNumber(out, AnsiIndex(pc));
    out += ";rgb:";
    AppendHex2(out, Dac8(c.r & 63));
    out += '/';
    AppendHex2(out, Dac8(c.g & 63));
    out += '/';
    AppendHex2(out, Dac8(c.b & 63));
    out += "\x1b\\";
  }
  paletteSent_ = true;
  terminalPalette_ = screen.palette;
}

void Renderer::DrawCells(const ScreenSnapshot& screen, bool whole, std::string& out) {
  if (whole) out += "\x1b[0m\x1b[H\x1b[2J";
  constexpr int kColumns = ScreenSnapshot::kColumns;
  for (int row = 0; row < ScreenSnapshot::kRows; ++row) {
    const int base = row * kColumns;
    auto changed = [&](int column) {
      return whole || screen.cells[base + column] != shown_->cells[base + column];
    };
    int column = 0;
    while (column < kColumns) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      // A run: changed cells, taking in short unchanged gaps.
      int end = column + 1;
      for (int gap = 0; end < kColumns && gap <= kMergeGap; ++end) {
        gap = changed(end) ? 0 : gap + 1;
        if (gap > kMergeGap) break;
      }
      while (!changed(end - 1)) --end;
      MoveTo(out, row, column);
      for (int c = column; c < end; ++c) {
        const std::uint8_t attribute = screen.Attribute(row, c);
        if (attribute != pen_) AppendPen(screen, attribute, out);
        AppendGlyph(screen.Character(row, c), out);
      }
      column = end;
    }
  }
}

void Renderer::AppendPen(const ScreenSnapshot& screen, std::uint8_t attribute, std::string& out) {
  const bool first = pen_ < 0;
  pen_ = attribute;
  if (screen.monochrome || colours_ == ColourDepth::kPalette) {
    AppendAttributeSgr(out, attribute, screen.blinkEnabled, screen.monochrome);
    return;
  }
  const bool blink = screen.blinkEnabled && (attribute & 0x80) != 0;
  const int fg = attribute & 0x0F;
  const int bg = screen.blinkEnabled ? (attribute >> 4) & 0x07 : attribute >> 4;
  if (colours_ == ColourDepth::kPalette8 || colours_ == ColourDepth::kNone) {
    out += "\x1b[0";
    if (fg >= 8) out += ";1";
    if (colours_ == ColourDepth::kPalette8) {
      out += ';';
      AppendNumber(out, 30 + kAnsiOf[fg & 7]);
      out += ';';
      AppendNumber(out, 40 + kAnsiOf[bg & 7]);
    } else if (Luminance(screen.palette[bg]) > Luminance(screen.palette[fg])) {
      out += ";7";
    }
    if (blink) out += ";5";
    out += 'm';
    return;
  }
  // Colours in the cells are long ("38;2;170;170;170"): only what changed is sent, and the
  // whole pen again only when the blink goes off.
  const bool reset = first || (penBlink_ && !blink);
  out += reset ? "\x1b[0" : "\x1b[";
  bool separate = reset;
  auto parameter = [&](std::string_view text) {
    if (separate) out += ';';
    out += text;
    separate = true;
  };
  if (reset || fg != penForeground_) parameter(foregroundParameters_[fg]);
  if (reset || bg != penBackground_) parameter(backgroundParameters_[bg]);
  if (blink && (reset || !penBlink_)) parameter("5");
  out += 'm';
  penForeground_ = fg;
  penBackground_ = bg;
  penBlink_ = blink;
}

void Renderer::AppendGlyph(std::uint8_t character, std::string& out) {
  if (glyphs_ == GlyphSet::kAsciiLineArt) {
    const bool lineDrawing = FallbackGlyph(character).lineDrawing;
    if (lineDrawing != lineDrawing_) {
      out += lineDrawing ? "\x1b(0" : "\x1b(B";
      lineDrawing_ = lineDrawing;
    }
  }
  const Glyph& glyph = glyphText_[character];
  out.append(glyph.bytes.data(), glyph.length);
}

void Renderer::DrawCursor(const ScreenSnapshot& screen, bool moved, std::string& out) {
  if (!CursorShows(screen)) {
    if (cursorShown_ || !shown_) out += "\x1b[?25l";
    cursorShown_ = false;
    return;
  }
  const int style = CursorStyle(screen);
  if (cursorShapes_ && style != cursorStyle_) {
    out += "\x1b[";
    AppendNumber(out, style);
    out += " q";
    cursorStyle_ = style;
  }
  if (moved || screen.cursorRow != cursorRow_ || screen.cursorColumn != cursorColumn_) {
    MoveTo(out, screen.cursorRow, screen.cursorColumn);
    cursorRow_ = screen.cursorRow;
    cursorColumn_ = screen.cursorColumn;
  }
  if (!cursorShown_) out += "\x1b[?25h";
  cursorShown_ = true;
}

std::string Renderer::ResetSequence() const {
  std::string out = cursorShapes_ ? "\x1b[0m\x1b(B\x1b[0 q\x1b[?25h" : "\x1b[0m\x1b(B\x1b[?25h";
  if (paletteSent_) out += "\x1b]104\x1b\\";
  return out;
}

}  // namespace platform::terminal
