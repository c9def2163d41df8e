#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include "tests/support/param_names.h"

namespace platform::terminal {
namespace {

ScreenSnapshot BlankScreen() {
  ScreenSnapshot s;
  s.cells.fill(0x0720);
  s.palette = StandardTextPalette();
  s.cursorVisible = false;
  return s;
}

// Row and column count from 0 and are not range-checked. The attribute goes in the high byte:
// Put(s, 11, 39, 'x', 0x4E) stores 0x4E78 in cell 11 * 80 + 39 = 919.
void Put(ScreenSnapshot& s, int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  s.cells[row * ScreenSnapshot::kColumns + column] =
      static_cast<std::uint16_t>(attribute << 8 | ch);
}

class RendererTest : public testing::Test {
 protected:
  // The renderer after it has drawn `first`, so that the next frame is a difference.
  std::string Next(const ScreenSnapshot& next) { return renderer_.Render(next); }
  void Show(const ScreenSnapshot& first) { renderer_.Render(first); }
  Renderer renderer_;
};

TEST_F(RendererTest, FirstFrameClearsAndDrawsEveryCell) {
  ScreenSnapshot s = BlankScreen();
  Put(s, 0, 0, 'A', 0x1F);
  Put(s, 24, 79, 'Z', 0x07);
  const std::string out = Next(s);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  // The clear sequence is 4 bytes long, so the move home must follow it directly.
  EXPECT_EQ(out.find("\x1b[1;1H"), out.find("\x1b[2J") + 4);
  EXPECT_NE(out.find("\x1b[0;97;44mA"), std::string::npos);
  EXPECT_NE(out.find("Z"), std::string::npos);
  // 2000 glyphs in all: 1998 blanks, A and Z.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 1998);
}

TEST_F(RendererTest, UnchangedFrameSendsNothing) {
  const ScreenSnapshot s = BlankScreen();
  Show(s);
  EXPECT_EQ(Next(s), "");
}

TEST_F(RendererTest, OneChangedCellSendsOnlyThatCell) {
  ScreenSnapshot s = BlankScreen();
  Show(s);
  Put(s, 11, 39, 'x', 0x4E);
  // Terminal positions count from 1, so row 11, column 39 becomes 12;40. In 0x4E the high digit 4
  // gives the red background (41) and the low digit E bright yellow (93).
  EXPECT_EQ(Next(s), "\x1b[12;40H\x1b[0;93;41mx");
}

TEST_F(RendererTest, NearbyChangesShareOneRunDistantOnesDoNot) {
  ScreenSnapshot s = BlankScreen();
  Show(s);
  Put(s, 2, 10, 'a', 0x07);
  Put(s, 2, 13, 'b', 0x07);  // two unchanged cells between: sent again rather than jumped
  Put(s, 2, 40, 'c', 0x07);
  // The jump to column 41 repeats no colour sequence, because the attribute is still 0x07.
  EXPECT_EQ(Next(s), "\x1b[3;11H\x1b[0;37;40ma  b\x1b[3;41Hc");
}

TEST_F(RendererTest, InvalidateRedrawsWhole) {
  const ScreenSnapshot s = BlankScreen();
  Show(s);
  renderer_.Invalidate();
  const std::string out = Next(s);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 2000);
}

struct ColourCase {
  std::uint8_t attribute;
  bool blinkEnabled;
  const char* sgr;
};

class AttributeColours : public testing::TestWithParam<ColourCase> {};

TEST_P(AttributeColours, MapPcColoursToAnsi) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(AttributeSgr(c.attribute, c.blinkEnabled, false), c.sgr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeColours,
    testing::Values(ColourCase{0x07, true, "\x1b[0;37;40m"},    // light grey on black
                    ColourCase{0x01, true, "\x1b[0;34;40m"},    // PC blue is ANSI 4
                    ColourCase{0x04, true, "\x1b[0;31;40m"},    // PC red is ANSI 1
                    ColourCase{0x06, true, "\x1b[0;33;40m"},    // brown is ANSI yellow
                    ColourCase{0x03, true, "\x1b[0;36;40m"},    // cyan
                    ColourCase{0x0E, true, "\x1b[0;93;40m"},    // yellow: bright brown
                    ColourCase{0x09, true, "\x1b[0;94;40m"},    // light blue
                    ColourCase{0x70, true, "\x1b[0;30;47m"},    // dialog interior
                    ColourCase{0x7C, true, "\x1b[0;91;47m"},    // dialog message text
                    ColourCase{0x9F, true, "\x1b[0;97;44;5m"},  // bit 7 blinks
                    ColourCase{0x9F, false, "\x1b[0;97;104m"},  // or brightens the background
                    ColourCase{0xF0, false, "\x1b[0;30;107m"}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, "attribute " + marqelot_test::Hex(c.attribute) +
                                                    (c.blinkEnabled ? " blinking" : " bright"));
    });

TEST(AttributeSgrMonochrome, UnderlineIntensityReverseInvisible) {
  EXPECT_EQ(AttributeSgr(0x01, true, true), "\x1b[0;4m");
  EXPECT_EQ(AttributeSgr(0x0F, true, true), "\x1b[0;1m");
  EXPECT_EQ(AttributeSgr(0x70, true, true), "\x1b[0;7m");
  EXPECT_EQ(AttributeSgr(0x00, true, true), "\x1b[0;8m");
}

TEST_F(RendererTest, Cp437GlyphsAsUtf8IncludingControlSymbols) {
  ScreenSnapshot s = BlankScreen();
  Show(s);
  Put(s, 0, 0, 0x82, 0x07);  // é
  Put(s, 0, 1, 0xC9, 0x07);  // ╔
  Put(s, 0, 2, 0x1E, 0x07);  // ▲
  Put(s, 0, 3, 0x7F, 0x07);  // ⌂
  Put(s, 0, 4, 0x00, 0x07);  // shown as a blank
  // The last cell changed from 0x0720 to 0x0700. It looks the same but counts as a difference,
  // hence the final space.
  EXPECT_EQ(Next(s), "\x1b[1;1H\x1b[0;37;40m\xc3\xa9\xe2\x95\x94\xe2\x96\xb2\xe2\x8c\x82 ");
}

TEST(RendererFallback, LineArtThroughDecGraphicsAccentsAsBaseLetters) {
  Renderer renderer(GlyphSet::kAsciiLineArt);
  ScreenSnapshot s = BlankScreen();
  renderer.Render(s);
  Put(s, 0, 0, 0xDA, 0x07);  // ┌
  Put(s, 0, 1, 0xC4, 0x07);  // ─
  Put(s, 0, 2, 0x82, 0x07);  // é
  Put(s, 0, 3, 0xBB, 0x07);  // ╗
  // ESC ( 0 selects the line-drawing set and ESC ( B returns to ASCII, which must happen before
  // the plain "e" and again at the end. The double corner falls back to the single one, "k".
  EXPECT_EQ(renderer.Render(s), "\x1b[1;1H\x1b[0;37;40m\x1b(0lq\x1b(Be\x1b(0k\x1b(B");
}

TEST_F(RendererTest, CursorPositionShapeAndVisibility) {
  ScreenSnapshot s = BlankScreen();
  Show(s);
  s.cursorVisible = true;
  s.cursorRow = 4;
  s.cursorColumn = 9;
  s.cursorStart = 6;
  s.cursorEnd = 7;  // the BIOS's underline
  EXPECT_EQ(Next(s), "\x1b[3 q\x1b[5;10H\x1b[?25h");
  s.cursorStart = 0;  // a full block
  EXPECT_EQ(Next(s), "\x1b[1 q");
  s.cursorStart = 0x0D;
  s.cursorEnd = 0x0E;  // 16-line underline
  EXPECT_EQ(Next(s), "\x1b[3 q");
  s.cursorVisible = false;
  EXPECT_EQ(Next(s), "\x1b[?25l");
  EXPECT_EQ(Next(s), "");
}

TEST_F(RendererTest, RedrawAfterInvalidateSendsTheCursorAgain) {
  ScreenSnapshot s = BlankScreen();
  s.cursorVisible = true;
  s.cursorRow = 3;
  s.cursorColumn = 7;
  Show(s);
  renderer_.Invalidate();  // someone else wrote to the terminal, and may have hidden it
  const std::string out = Next(s);
  EXPECT_NE(out.find("\x1b[4;8H\x1b[?25h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[3 q"), std::string::npos);
}

TEST_F(RendererTest, CursorStartAfterEndShowsNothing) {
  ScreenSnapshot s = BlankScreen();
  s.cursorVisible = true;
  s.cursorStart = 7;
  s.cursorEnd = 6;
  const std::string out = Next(s);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
}

TEST_F(RendererTest, CursorReturnsToItsCellAfterDrawing) {
  ScreenSnapshot s = BlankScreen();
  s.cursorVisible = true;
  s.cursorRow = 1;
  s.cursorColumn = 1;
  Show(s);
  Put(s, 10, 10, 'q', 0x07);
  EXPECT_EQ(Next(s), "\x1b[11;11H\x1b[0;37;40mq\x1b[2;2H");
}

TEST_F(RendererTest, PaletteSentOnlyWhenChangedAndResetWhenStandardAgain) {
  ScreenSnapshot s = BlankScreen();
  Show(s);
  EXPECT_FALSE(renderer_.PaletteSent());
  s.palette[1] = Rgb6{63, 0, 0};  // the DAC makes blue red
  const std::string first = Next(s);
  // All 16 colours go out the first time: the terminal's own colours are not the VGA's.
  EXPECT_EQ(std::count(first.begin(), first.end(), ']'), 16);
  // Entry 1 is ANSI colour 4, and the 6-bit level 63 scales to ff. Likewise below, entry 14 is
  // ANSI 11 and 21 scales to 55.
  EXPECT_NE(first.find("\x1b]4;4;rgb:ff/00/00\x1b\\"), std::string::npos);
  EXPECT_NE(first.find("\x1b]4;15;rgb:ff/ff/ff\x1b\\"), std::string::npos);
  EXPECT_EQ(Next(s), "");
  s.palette[14] = Rgb6{0, 21, 0};
  EXPECT_EQ(Next(s), "\x1b]4;11;rgb:00/55/00\x1b\\");
  // The reset sequence restores the terminal's colours only while changed ones are in force.
  EXPECT_NE(renderer_.ResetSequence().find("\x1b]104"), std::string::npos);
  s.palette = StandardTextPalette();
  EXPECT_EQ(Next(s), "\x1b]104\x1b\\");
  EXPECT_EQ(renderer_.ResetSequence().find("\x1b]104"), std::string::npos);
}

TEST_F(RendererTest, BlinkModeChangeRedrawsWhole) {
  ScreenSnapshot s = BlankScreen();
  Show(s);
  s.blinkEnabled = false;
  EXPECT_NE(Next(s).find("\x1b[2J"), std::string::npos);
}

}  // namespace
}  // namespace platform::terminal

namespace platform::terminal {
namespace {

// One cell drawn on a blank screen at `depth`: the SGR that goes out for it.
std::string CellSgr(ColourDepth depth, std::uint8_t attribute, bool blinkEnabled = true) {
  Renderer renderer(GlyphSet::kUtf8, depth);
  ScreenSnapshot s = BlankScreen();
  s.blinkEnabled = blinkEnabled;
  renderer.Render(s);
  Put(s, 0, 0, 'x', attribute);
  const std::string out = renderer.Render(s);
  const std::size_t start = out.find("\x1b[1;1H") + 6;
  return out.substr(start, out.find('x') - start);
}

struct DepthCase {
  ColourDepth depth;
  std::uint8_t attribute;
  bool blinkEnabled;
  const char* sgr;
};

class ColourDepths : public testing::TestWithParam<DepthCase> {};

TEST_P(ColourDepths, SendThePcColours) {
  const DepthCase& c = GetParam();
  EXPECT_EQ(CellSgr(c.depth, c.attribute, c.blinkEnabled), c.sgr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColourDepths,
    testing::Values(
        // 24-bit: the VGA's own values, brown as AA5500; black and white by their exact
        // indexes in the 256-colour cube, which are shorter.
        DepthCase{ColourDepth::kDirect, 0x17, true, "\x1b[0;38;2;170;170;170;48;2;0;0;170m"},
        DepthCase{ColourDepth::kDirect, 0x06, true, "\x1b[0;38;2;170;85;0;48;5;16m"},
        DepthCase{ColourDepth::kDirect, 0x0E, true, "\x1b[0;38;2;255;255;85;48;5;16m"},
        DepthCase{ColourDepth::kDirect, 0x9F, true, "\x1b[0;38;5;231;48;2;0;0;170;5m"},
        DepthCase{ColourDepth::kDirect, 0x9F, false, "\x1b[0;38;5;231;48;2;85;85;255m"},
        // 256: the nearest of the cube (0000AA is 0,0,175) and the grey ramp (555555).
        DepthCase{ColourDepth::k256, 0x17, true, "\x1b[0;38;5;248;48;5;19m"},
        DepthCase{ColourDepth::k256, 0x86, true, "\x1b[0;38;5;130;48;5;16;5m"},
        DepthCase{ColourDepth::k256, 0x08, true, "\x1b[0;38;5;240;48;5;16m"},
        DepthCase{ColourDepth::k256, 0x0F, true, "\x1b[0;38;5;231;48;5;16m"},
        // Eight colours: bold for a bright foreground, a bright background shown dark.
        DepthCase{ColourDepth::kPalette8, 0x1E, true, "\x1b[0;1;33;44m"},
        DepthCase{ColourDepth::kPalette8, 0xF0, false, "\x1b[0;30;47m"},
        DepthCase{ColourDepth::kPalette8, 0x07, true, "\x1b[0;37;40m"},
        // No colours: bold, and reverse where the background is the lighter.
        DepthCase{ColourDepth::kNone, 0x1F, true, "\x1b[0;1m"},
        DepthCase{ColourDepth::kNone, 0x30, true, "\x1b[0;7m"},
        DepthCase{ColourDepth::kNone, 0x17, true, "\x1b[0m"}),
    [](const auto& info) {
      return marqelot_test::RowName(info.index, std::string(info.param.sgr + 2));
    });

// Colours in the cells are long: from one cell to the next only what changed goes out, and
// the whole pen again when the blink goes off.
TEST(RendererCellColours, SendOnlyWhatChanged) {
  Renderer renderer(GlyphSet::kUtf8, ColourDepth::kDirect);
  ScreenSnapshot s = BlankScreen();
  renderer.Render(s);
  Put(s, 0, 0, 'a', 0x17);
  Put(s, 0, 1, 'b', 0x1E);  // foreground only
  Put(s, 0, 2, ' ', 0x17);  // the foreground back
  Put(s, 0, 3, 'c', 0x9E);  // blink on
  Put(s, 0, 4, 'd', 0x1E);  // blink off: the whole pen
  EXPECT_EQ(renderer.Render(s),
            "\x1b[1;1H\x1b[0;38;2;170;170;170;48;2;0;0;170ma\x1b[38;2;255;255;85mb"
            "\x1b[38;2;170;170;170m \x1b[38;2;255;255;85;5mc"
            "\x1b[0;38;2;255;255;85;48;2;0;0;170md");
}

// A program's DAC change reaches every cell of that colour: the frame is drawn whole, with
// the new value, and no OSC 4 goes to the terminal's palette.
TEST(RendererCellColours, APaletteChangeRedrawsWithTheNewValue) {
  Renderer renderer(GlyphSet::kUtf8, ColourDepth::kDirect);
  ScreenSnapshot s = BlankScreen();
  Put(s, 3, 3, 'z', 0x01);
  renderer.Render(s);
  s.palette[1] = Rgb6{10, 20, 30};
  const std::string out = renderer.Render(s);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("38;2;40;81;121mz"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b]4;"), std::string::npos);
  EXPECT_FALSE(renderer.PaletteSent());
  EXPECT_EQ(renderer.ResetSequence().find("\x1b]104"), std::string::npos);
}

TEST(RendererCursor, NoShapeWhereTheTerminalTakesNone) {
  Renderer renderer(GlyphSet::kUtf8, ColourDepth::kPalette, false);
  ScreenSnapshot s = BlankScreen();
  s.cursorVisible = true;
  s.cursorStart = 6;
  s.cursorEnd = 7;
  const std::string out = renderer.Render(s);
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
  EXPECT_EQ(renderer.ResetSequence().find(" q"), std::string::npos);
}

}  // namespace
}  // namespace platform::terminal
