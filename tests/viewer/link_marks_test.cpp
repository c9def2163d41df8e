#include "viewer/page/link_marks.h"

#include <gtest/gtest.h>

#include <string>

namespace viewer {
namespace {

void Put(VirtualScreenRecord& s, int row, int column, std::string_view text) {
  for (char ch : text) s.Character(row, column++) = static_cast<std::uint8_t>(ch);
}

class FindLinkMarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& b : screen_.cells) b = ' ';
    Put(screen_, 1, 1,
        "\x01"
        "A\x02");
    Put(screen_, 2, 10,
        "\x01"
        "Bee\x02");
    Put(screen_, 3, 131, "\x01W");  // the text runs on at row 4
    Put(screen_, 4, 1, "rap\x02");
  }
  VirtualScreenRecord screen_;
  const std::uint32_t allCells_ = 3 * VirtualScreenRecord::kColumns;
};

TEST_F(FindLinkMarkTest, ForwardFindsTheNextOpeningCharacter) {
  auto mark = FindLinkMark(screen_, CellNumber(1, 2), allCells_, false, 0x01, 0x02);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->row, 2);
  EXPECT_EQ(mark->column, 10);
  EXPECT_EQ(mark->text.View(), "Bee");
}

TEST_F(FindLinkMarkTest, BackwardReachesCellOneOne) {
  auto mark = FindLinkMark(screen_, CellNumber(2, 9), CellNumber(2, 9) + 1, true, 0x01, 0x02);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->row, 1);
  EXPECT_EQ(mark->column, 1);
  EXPECT_EQ(mark->text.View(), "A");
}

TEST_F(FindLinkMarkTest, TextContinuesOnTheNextRow) {
  auto mark = FindLinkMark(screen_, CellNumber(3, 1), allCells_, false, 0x01, 0x02);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->column, 131);
  EXPECT_EQ(mark->text.View(), "Wrap");
}

TEST_F(FindLinkMarkTest, CountLimitsTheSearch) {
  EXPECT_FALSE(FindLinkMark(screen_, CellNumber(1, 2), 100, false, 0x01, 0x02));
}

TEST_F(FindLinkMarkTest, TextIsCutAt78Characters) {
  Put(screen_, 5, 1, "\x01" + std::string(100, 'x'));
  auto mark = FindLinkMark(screen_, CellNumber(5, 1), 1, false, 0x01, 0x02);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->text.Length(), 78u);
}

}  // namespace
}  // namespace viewer
