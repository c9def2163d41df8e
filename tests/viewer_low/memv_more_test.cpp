// MemvMore: the cursor stack, message boxes and the progress window.
#include "tests/viewer_low/low_fixture.h"

namespace viewer::testing {
namespace {

using platform::Milliseconds;

using Position = std::pair<std::uint16_t, std::uint16_t>;

class MemvMoreTest : public ::testing::Test {
 protected:
  void SetUp() override { s_.screen.qvideo.ClearScreen(0x1E); }
  std::pair<std::uint16_t, std::uint16_t> Cursor() {
    const auto [column, row] = s_.screen.qvideo.GetCursor();
    return {column, row};
  }
  LowModules s_;
};

TEST_F(MemvMoreTest, PopCursorReturnsToThePushedCellInReverseOrder) {
  s_.screen.qvideo.SetCursor(10, 5);
  s_.dialogs.memvMore.PushCursor();
  s_.screen.qvideo.SetCursor(20, 6);
  s_.dialogs.memvMore.PushCursor();
  s_.screen.qvideo.SetCursor(30, 7);
  s_.dialogs.memvMore.PushCursor();
  EXPECT_EQ(s_.dialogs.memvMore.Cursors().depth, 3);
  s_.screen.qvideo.SetCursor(80, 25);
  s_.dialogs.memvMore.PopCursor();
  EXPECT_EQ(Cursor(), Position(30, 7));
  s_.dialogs.memvMore.PopCursor();
  EXPECT_EQ(Cursor(), Position(20, 6));
  s_.dialogs.memvMore.PopCursor();
  EXPECT_EQ(Cursor(), Position(10, 5));
  EXPECT_EQ(s_.dialogs.memvMore.Cursors().depth, 0);
  EXPECT_EQ(s_.dialogs.memvMore.Cursors().savedColumns[0], 0) << "slot 0 is never written";
}

TEST_F(MemvMoreTest, NestingPastTenLevelsKeepsTheOuterLevelsPaired) {
  for (std::uint16_t level = 1; level <= 12; ++level) {
    s_.screen.qvideo.SetCursor(level, level);
    s_.dialogs.memvMore.PushCursor();
  }
  for (std::uint16_t level = 12; level >= 1; --level) {
    s_.screen.qvideo.SetCursor(70, 20);
    s_.dialogs.memvMore.PopCursor();
    if (level <= 10) {
      EXPECT_EQ(Cursor(), std::make_pair(level, level)) << level;
    } else {
      EXPECT_EQ(Cursor(), Position(70, 20)) << level;
    }
  }
  s_.screen.qvideo.SetCursor(33, 3);
  s_.dialogs.memvMore.PopCursor();  // nothing saved: the cursor stays
  EXPECT_EQ(Cursor(), Position(33, 3));
  EXPECT_EQ(s_.dialogs.memvMore.Cursors().depth, 0);
}

TEST_F(MemvMoreTest, ErrorMessageBoxIsCentredWaitsAndLeavesTheCursor) {
  s_.screen.qvideo.SetCursor(5, 20);
  const platform::Time start = s_.machine.Now();
  s_.TypeAt(start + Milliseconds(200), 0x0D, 0x1C);
  s_.dialogs.memvMore.MessageBox('E', "Abandon Utilisateur.");
  EXPECT_GE(s_.machine.Now(), start + Milliseconds(200)) << "waits for the key";

  // Frame on rows 11-13, columns 27-52 (width 26), shadow right and below.
  EXPECT_EQ(s_.Cell(11, 27), 0x7FDA);
  EXPECT_EQ(s_.Cell(11, 52), 0x7FBF);
  EXPECT_EQ(s_.Cell(12, 27), 0x7FB3);
  EXPECT_EQ(s_.Cell(12, 28), 0x7020);
  EXPECT_EQ(s_.Cell(12, 52), 0x70B3);
  EXPECT_EQ(s_.Cell(13, 27), 0x70C0);
  EXPECT_EQ(s_.Cell(13, 52), 0x70D9);
  EXPECT_EQ(s_.Attr(12, 26), 0x1E);
  EXPECT_EQ(s_.Attr(11, 53), 0x1E);
  EXPECT_EQ(s_.Attr(12, 53), 0x07);
  EXPECT_EQ(s_.Attr(14, 53), 0x07);
  EXPECT_EQ(s_.Attr(14, 28), 0x07);
  EXPECT_EQ(s_.Attr(14, 27), 0x1E);
  const std::string text = "Abandon Utilisateur.<\xD9";
  EXPECT_EQ(s_.RowText(12).substr(28, text.size()), text);
  for (std::size_t i = 0; i < text.size(); ++i)
    EXPECT_EQ(s_.Attr(12, 29 + static_cast<int>(i)), 0x7C) << i;
  EXPECT_EQ(s_.Cell(12, 51), 0x7020);
  EXPECT_EQ(Cursor(), Position(5, 20));
  EXPECT_EQ(s_.dialogs.memvMore.Cursors().depth, 0);
}

TEST_F(MemvMoreTest, HoldMessageBoxIsDrawnAndReturnsAtOnce) {
  s_.dialogs.memvMore.MessageBox('H', "0123456789");
  EXPECT_EQ(s_.Cell(11, 33), 0x7FDA);
  EXPECT_EQ(s_.Cell(11, 46), 0x7FBF);
  EXPECT_EQ(s_.Attr(11, 32), 0x1E);
  EXPECT_EQ(s_.Attr(11, 47), 0x1E);
  EXPECT_EQ(s_.RowText(12).substr(34, 12), "0123456789 \xB3");
  EXPECT_EQ(s_.Cell(12, 35), 0x7C00 | '0');
  EXPECT_EQ(s_.Cell(12, 34), 0x7020);
  EXPECT_EQ(s_.Cell(12, 45), 0x7020);
}

TEST_F(MemvMoreTest, ErrorMessageBoxEndsOnAClick) {
  s_.StartMouse();
  s_.ClickAt(s_.machine.Now() + Milliseconds(100), 0, 0, platform::button::kLeft);
  s_.dialogs.memvMore.MessageBox('E', "Pas assez de m\x82moire !");
  EXPECT_EQ(s_.Char(12, 40 - 24 / 2), 'P');
  EXPECT_FALSE(s_.screen.souris.PointerVisible);
}

TEST_F(MemvMoreTest, ProgressWindowDrawsTitleAndScale) {
  s_.dialogs.memvMore.OpenProgressWindow("Appuyez sur une touche pour interrompre");
  EXPECT_EQ(s_.Cell(14, 8), 0x7FDA);
  EXPECT_EQ(s_.Cell(14, 71), 0x7FBF);
  EXPECT_EQ(s_.Cell(18, 8), 0x70C0);
  EXPECT_EQ(s_.Cell(18, 71), 0x70D9);
  EXPECT_EQ(s_.Attr(19, 72), 0x07);
  for (int c = 9; c <= 70; ++c) EXPECT_EQ(s_.Attr(15, c), 0x0F) << c;
  EXPECT_EQ(s_.RowText(15).substr(20, 39), "Appuyez sur une touche pour interrompre");
  for (int c = 11; c <= 68; ++c) EXPECT_EQ(s_.Attr(17, c), 0x0F) << c;
  EXPECT_EQ(s_.Attr(17, 10), 0x70);
  EXPECT_EQ(s_.Attr(17, 69), 0x70);
  const std::string scale = s_.RowText(17).substr(11, 56);
  EXPECT_EQ(scale.substr(0, 2), "0%");
  EXPECT_EQ(scale.substr(2, 10), std::string(10, '\xFA'));
  EXPECT_EQ(scale.substr(12, 3), "25%");
  EXPECT_EQ(scale.substr(25, 3), "50%");
  EXPECT_EQ(scale.substr(38, 3), "75%");
  EXPECT_EQ(scale.substr(41, 11), std::string(11, '\xFA'));
  EXPECT_EQ(s_.RowText(17).substr(63, 4), "100%");
  EXPECT_EQ(s_.Char(16, 20), ' ');
  EXPECT_EQ(s_.Attr(16, 20), 0x70);
}

struct ProgressCase {
  std::uint32_t done, total;
  // The bar length is 50 * done / total rounded down: 1 of 3 gives 16, 99 of 100 gives 49.
  int cells;
};

class UpdateProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(UpdateProgressTest, CoversTheScaleFromColumn14) {
  const ProgressCase c = GetParam();
  LowModules s;
  s.dialogs.memvMore.OpenProgressWindow("Titre");
  const std::string scaleRow = s.RowText(17);
  s.dialogs.memvMore.UpdateProgress(c.done, c.total);
  for (int col = 1; col <= 80; ++col) {
    const bool covered = col >= 14 && col < 14 + c.cells;
    if (covered) {
      ASSERT_EQ(s.Cell(17, col), 0x0FB0) << col;
    } else {
      ASSERT_EQ(s.Char(17, col), static_cast<std::uint8_t>(scaleRow[col - 1])) << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fractions, UpdateProgressTest,
                         ::testing::Values(ProgressCase{1, 3, 16}, ProgressCase{3, 3, 50},
                                           ProgressCase{0, 3, 0}, ProgressCase{1, 200, 0},
                                           ProgressCase{2, 100, 1}, ProgressCase{99, 100, 49},
                                           // Beyond the total or with none: the bar stays
                                           // inside the window.
                                           ProgressCase{7, 3, 50}, ProgressCase{5, 0, 0}),
                         [](const auto& info) {
                           return std::to_string(info.param.done) + "Of" +
                                  std::to_string(info.param.total);
                         });

TEST_F(MemvMoreTest, ProgressBarOnlyGrows) {
  s_.dialogs.memvMore.OpenProgressWindow("Titre");
  s_.dialogs.memvMore.UpdateProgress(2, 3);
  s_.dialogs.memvMore.UpdateProgress(1, 3);
  EXPECT_EQ(s_.Cell(17, 14 + 32), 0x0FB0);
  EXPECT_NE(s_.Char(17, 14 + 33), 0xB0);
}

}  // namespace
}  // namespace viewer::testing
