// Grafik: strings, repeated characters, boxes and their frames and shadows.
#include <fstream>
#include <sstream>

#include "tests/viewer_low/low_fixture.h"

namespace viewer::testing {
namespace {

// Draws text, repeated characters and framed boxes on an emulated 80 by 25 screen and reads the
// result back cell by cell, attribute in the high byte and character in the low one. One box is
// compared with a stored screen as a whole; the others pin single edges, shadows and limits. Cell
// positions are 1-based as in the drawing calls, while the snapshot's cursor is 0-based. Tests
// that look for the shadow's attribute 07h mostly clear the screen to 1Eh first, since on a 07h
// screen it would not stand out.
std::string ReadGolden(const std::string& name) {
  // A file that can't be opened gives an empty text, so the comparison with the screen fails
  // instead of passing unnoticed.
  std::ifstream in(std::string(VIEWER_LOW_GOLDEN_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GrafikTest : public ::testing::Test {
 protected:
  void SetUp() override { s_.screen.qvideo.ClearScreen(0x07); }
  ScreenModules s_;
};

TEST_F(GrafikTest, WriteAtWritesTheTextInOneAttributeAndHidesTheCursor) {
  s_.screen.grafik.WriteAt("Choix du p\x82riph\x82rique de sortie", 13, 24, 0x7F);
  EXPECT_EQ(s_.RowText(13).substr(23, 31), "Choix du p\x82riph\x82rique de sortie");
  for (int c = 24; c < 24 + 31; ++c) EXPECT_EQ(s_.Attr(13, c), 0x7F) << c;
  EXPECT_EQ(s_.Cell(13, 23), 0x0720);
  EXPECT_EQ(s_.Cell(13, 55), 0x0720);
  const platform::ScreenSnapshot snap = s_.Snapshot();
  EXPECT_FALSE(snap.cursorVisible);
  EXPECT_EQ(snap.cursorRow, 12);
  EXPECT_EQ(snap.cursorColumn, 53) << "on the last character written";
}

TEST_F(GrafikTest, WriteAtWrapsPastColumn80ToTheNextRow) {
  s_.screen.grafik.WriteAt("ABCDE", 4, 78, 0x1F);
  EXPECT_EQ(s_.Cell(4, 78), 0x1F00 | 'A');
  EXPECT_EQ(s_.Cell(4, 80), 0x1F00 | 'C');
  EXPECT_EQ(s_.Cell(5, 1), 0x1F00 | 'D');
  EXPECT_EQ(s_.Cell(5, 2), 0x1F00 | 'E');
}

TEST_F(GrafikTest, WriteAtRowAndColumnZeroMeanTheFirst) {
  s_.screen.grafik.WriteAt("ab", 0, 0, 0x70);
  EXPECT_EQ(s_.Cell(1, 1), 0x7000 | 'a');
  EXPECT_EQ(s_.Cell(1, 2), 0x7000 | 'b');
}

TEST_F(GrafikTest, WriteAtStopsAtNulAndDrawsControlCodesAsGlyphs) {
  s_.screen.grafik.WriteAt(std::string_view("\x07\x0A\x0D"
                                            "x\0yz",
                                            7),
                           2, 1, 0x0E);
  EXPECT_EQ(s_.Cell(2, 1), 0x0E07);
  EXPECT_EQ(s_.Cell(2, 2), 0x0E0A);
  EXPECT_EQ(s_.Cell(2, 3), 0x0E0D);
  EXPECT_EQ(s_.Cell(2, 4), 0x0E00 | 'x');
  EXPECT_EQ(s_.Cell(2, 5), 0x0720);
}

TEST_F(GrafikTest, WriteAtEmptyTextStillHidesTheCursor) {
  s_.screen.qvideo.SetCursorShape(6, 7);
  s_.screen.grafik.WriteAt("", 3, 3, 0x70);
  EXPECT_FALSE(s_.Snapshot().cursorVisible);
  EXPECT_EQ(s_.Cell(3, 3), 0x0720);
}

TEST_F(GrafikTest, RepeatCharAtRunsOnIntoTheNextRowAndLeavesTheCursor) {
  s_.screen.grafik.RepeatCharAt(0xC4, 10, 79, 0x70, 4);
  EXPECT_EQ(s_.Cell(10, 79), 0x70C4);
  EXPECT_EQ(s_.Cell(10, 80), 0x70C4);
  EXPECT_EQ(s_.Cell(11, 1), 0x70C4);
  EXPECT_EQ(s_.Cell(11, 2), 0x70C4);
  EXPECT_EQ(s_.Cell(11, 3), 0x0720);
  const platform::ScreenSnapshot snap = s_.Snapshot();
  EXPECT_EQ(snap.cursorRow, 9);
  EXPECT_EQ(snap.cursorColumn, 78);
}

TEST_F(GrafikTest, RepeatCharAtCountZeroWritesNothing) {
  s_.screen.grafik.RepeatCharAt('#', 10, 10, 0x70, 0);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(s_.Cell(10, c), 0x0720) << c;
}

TEST_F(GrafikTest, DrawBoxWithShadowMatchesTheGoldenScreen) {
  s_.screen.qvideo.ClearScreen(0x1E);  // a screen in colour, so that the grey shadow shows
  s_.screen.grafik.DrawBox(12, 20, 4, 41, 0x7F, 0x70, 0x70, 1, 1);
  EXPECT_EQ(platform::ScreenToText(s_.Snapshot(), true), ReadGolden("box_12_20_4_41.txt"));
}

TEST_F(GrafikTest, DrawBoxEdgesAndShadowCells) {
  s_.screen.grafik.DrawBox(12, 20, 4, 41, 0x7F, 0x70, 0x70, 1, 1);
  EXPECT_EQ(s_.Cell(12, 20), 0x7FDA);
  EXPECT_EQ(s_.Cell(12, 21), 0x7FC4);
  EXPECT_EQ(s_.Cell(12, 59), 0x7FC4);
  EXPECT_EQ(s_.Cell(12, 60), 0x7FBF);
  for (int r : {13, 14}) {
    EXPECT_EQ(s_.Cell(r, 20), 0x7FB3);
    for (int c = 21; c <= 59; ++c) EXPECT_EQ(s_.Cell(r, c), 0x7020) << r << "," << c;
    EXPECT_EQ(s_.Cell(r, 60), 0x70B3);
  }
  EXPECT_EQ(s_.Cell(15, 20), 0x70C0);
  EXPECT_EQ(s_.Cell(15, 40), 0x70C4);
  EXPECT_EQ(s_.Cell(15, 60), 0x70D9);
  EXPECT_EQ(s_.Attr(12, 61), 0x07);
  for (int r : {13, 14, 15}) EXPECT_EQ(s_.Attr(r, 61), 0x07) << r;
  for (int c = 21; c <= 61; ++c) EXPECT_EQ(s_.Attr(16, c), 0x07) << c;
}

TEST_F(GrafikTest, ShadowKeepsTheCharactersAndOnlyTurnsThemGrey) {
  s_.screen.qvideo.ClearScreen(0x1E);
  const std::string text = "the shadow falls on this text and leaves every letter where it is";
  s_.screen.grafik.WriteAt(text, 16, 1, 0x1E);
  s_.screen.grafik.DrawBox(12, 20, 4, 41, 0x7F, 0x70, 0x70, 1, 1);
  for (int c = 1; c <= static_cast<int>(text.size()); ++c) {
    const std::uint8_t attribute = c >= 21 && c <= 61 ? 0x07 : 0x1E;
    EXPECT_EQ(s_.Cell(16, c), attribute << 8 | static_cast<std::uint8_t>(text[c - 1])) << c;
  }
  EXPECT_EQ(s_.Attr(12, 61), 0x1E) << "the top row casts no shadow";
  EXPECT_EQ(s_.Attr(13, 61), 0x07);
  EXPECT_EQ(s_.Attr(13, 62), 0x1E);
}

TEST_F(GrafikTest, OneByOneBoxGrowsToCornersOnlyWithAShadowBesideItsTopRow) {
  s_.screen.qvideo.ClearScreen(0x1E);
  s_.screen.grafik.DrawBox(5, 5, 1, 1, 0x7F, 0x70, 0x70, 2, 1);
  EXPECT_EQ(s_.Cell(5, 5), 0x7FC9);
  EXPECT_EQ(s_.Cell(5, 6), 0x7FBB);
  EXPECT_EQ(s_.Cell(6, 5), 0x70C8);
  EXPECT_EQ(s_.Cell(6, 6), 0x70BC);
  EXPECT_EQ(s_.Attr(5, 7), 0x07) << "the top row, drawn first as the middle row";
  EXPECT_EQ(s_.Attr(6, 7), 0x07);
  EXPECT_EQ(s_.Attr(7, 5), 0x1E);
  EXPECT_EQ(s_.Attr(7, 6), 0x07);
  EXPECT_EQ(s_.Attr(7, 7), 0x07);
  EXPECT_EQ(s_.Attr(7, 8), 0x1E);
}

TEST_F(GrafikTest, BoxThatWouldLeaveTheScreenIsNotDrawnButHidesTheCursor) {
  s_.screen.qvideo.SetCursorShape(6, 7);
  s_.screen.grafik.DrawBox(5, 50, 5, 40, 0x7F, 0x70, 0x70, 1, 1);
  s_.screen.grafik.DrawBox(22, 1, 5, 10, 0x7F, 0x70, 0x70, 1, 1);
  EXPECT_FALSE(s_.Snapshot().cursorVisible);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s_.Cell(r, c), 0x0720) << r << "," << c;
  }
}

TEST_F(GrafikTest, BoxReachingColumn80HasItsShadowCutAtTheEdge) {
  s_.screen.qvideo.ClearScreen(0x1E);
  s_.screen.grafik.DrawBox(5, 41, 4, 40, 0x7F, 0x70, 0x70, 1, 1);
  EXPECT_EQ(s_.Cell(5, 41), 0x7FDA);
  EXPECT_EQ(s_.Cell(5, 80), 0x7FBF);
  EXPECT_EQ(s_.Cell(8, 80), 0x70D9);
  for (int r = 5; r <= 9; ++r)
    EXPECT_EQ(s_.Attr(r + 1, 1), 0x1E) << "nothing wraps to row " << r + 1;
  for (int c = 42; c <= 80; ++c) EXPECT_EQ(s_.Attr(9, c), 0x07) << c;
  EXPECT_EQ(s_.Attr(9, 41), 0x1E);
}

TEST_F(GrafikTest, ShadowColumn80IsShadedOnlyOnTheBottomRowAndBelow) {
  s_.screen.qvideo.ClearScreen(0x1E);
  s_.screen.grafik.DrawBox(5, 40, 4, 40, 0x7F, 0x70, 0x70, 1, 1);  // right edge 79
  EXPECT_EQ(s_.Attr(6, 80), 0x1E);
  EXPECT_EQ(s_.Attr(7, 80), 0x1E);
  EXPECT_EQ(s_.Attr(8, 80), 0x07);
  EXPECT_EQ(s_.Attr(9, 80), 0x07);
  EXPECT_EQ(s_.Attr(9, 41), 0x07);
  EXPECT_EQ(s_.Attr(9, 40), 0x1E);
}

TEST_F(GrafikTest, BoxOnTheBottomRowHasNoShadowRowBelow) {
  s_.screen.qvideo.ClearScreen(0x1E);
  s_.screen.grafik.DrawBox(20, 10, 6, 20, 0x7F, 0x70, 0x70, 1, 1);
  EXPECT_EQ(s_.Cell(25, 10), 0x70C0);
  EXPECT_EQ(s_.Attr(25, 30), 0x07);
  EXPECT_EQ(s_.Attr(1, 11), 0x1E) << "no row 26 that wraps to the top";
}

TEST_F(GrafikTest, ShadowOtherThanOneMeansNone) {
  s_.screen.qvideo.ClearScreen(0x1E);
  s_.screen.grafik.DrawBox(5, 5, 4, 10, 0x7F, 0x70, 0x70, 1, 2);
  EXPECT_EQ(s_.Attr(6, 15), 0x1E);
  EXPECT_EQ(s_.Attr(9, 10), 0x1E);
}

TEST_F(GrafikTest, TallBoxFillsEveryRowBetweenItsEdges) {
  s_.screen.grafik.DrawBox(2, 3, 23, 6, 0x7F, 0x70, 0x70, 1, 0);
  EXPECT_EQ(s_.Cell(2, 3), 0x7FDA);
  for (int r = 3; r <= 23; ++r) {
    EXPECT_EQ(s_.Cell(r, 3), 0x7FB3) << r;
    EXPECT_EQ(s_.Cell(r, 4), 0x7020) << r;
    EXPECT_EQ(s_.Cell(r, 8), 0x70B3) << r;
  }
  EXPECT_EQ(s_.Cell(24, 3), 0x70C0);
}

struct StyleCase {
  std::uint16_t style;
  std::array<std::uint8_t, 8> characters;  // corners tl tr bl br, edges top bottom left right
};

class FrameStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(FrameStyleTest, BoxUsesTheStylesCharactersInTheEdgeAttributes) {
  const StyleCase c = GetParam();
  ScreenModules s;
  s.screen.qvideo.ClearScreen(0x07);
  s.screen.grafik.DrawBox(3, 3, 4, 5, 0x7F, 0x70, 0x71, c.style, 0);
  const auto& ch = c.characters;
  EXPECT_EQ(s.Cell(3, 3), 0x7F00 | ch[0]);
  EXPECT_EQ(s.Cell(3, 7), 0x7F00 | ch[1]);
  EXPECT_EQ(s.Cell(6, 3), 0x7100 | ch[2]);
  EXPECT_EQ(s.Cell(6, 7), 0x7100 | ch[3]);
  for (int col = 4; col <= 6; ++col) {
    EXPECT_EQ(s.Cell(3, col), 0x7F00 | ch[4]) << col;
    EXPECT_EQ(s.Cell(6, col), 0x7100 | ch[5]) << col;
  }
  for (int row = 4; row <= 5; ++row) {
    EXPECT_EQ(s.Cell(row, 3), 0x7F00 | ch[6]) << row;
    EXPECT_EQ(s.Cell(row, 7), 0x7100 | ch[7]) << row;
  }
}

// Styles 0 and 9 lie just outside the known range 1 to 8. They still draw the box with its
// attributes, but with spaces for a frame.
INSTANTIATE_TEST_SUITE_P(
    Styles, FrameStyleTest,
    ::testing::Values(StyleCase{1, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3}},
                      StyleCase{2, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA}},
                      StyleCase{3, {0xDA, 0xB7, 0xD4, 0xBC, 0xC4, 0xCD, 0xB3, 0xBA}},
                      StyleCase{4, {0xC9, 0xB8, 0xD3, 0xD9, 0xCD, 0xC4, 0xBA, 0xB3}},
                      StyleCase{5, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA}},
                      StyleCase{6, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3}},
                      StyleCase{7, {0xDB, 0xDB, 0xDF, 0xDF, 0xDB, 0xDF, 0xDB, 0xDB}},
                      StyleCase{8, {0xDC, 0xDC, 0xDF, 0xDF, 0xC4, 0xDF, 0xDB, 0xDB}},
                      StyleCase{0, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
                      StyleCase{9, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}}),
    [](const auto& info) { return "Style" + std::to_string(info.param.style); });

TEST(GrafikModeTest, SetVideoModeKeepsThePointerAsItWasAndGetVideoModeReadsIt) {
  ScreenModules s;
  s.StartMouse();
  s.screen.souris.ShowPointer();
  s.screen.grafik.SetVideoMode(1);
  EXPECT_EQ(s.screen.grafik.GetVideoMode(), 1);
  s.screen.grafik.SetVideoMode(3);
  EXPECT_EQ(s.screen.grafik.GetVideoMode(), 3);
  EXPECT_TRUE(s.screen.souris.PointerVisible);
  EXPECT_TRUE(s.Snapshot().pointerVisible);
}

}  // namespace
}  // namespace viewer::testing
