/*
 * Checks how a stored line becomes a row of 132 screen cells, and how the target of a link is read
 * from the same bytes. The helpers end a text with 00h, render it into a zeroed row, and read
 * characters and attributes back by column. Rendering and target search have to agree on the
 * markup: 0Dh brings an attribute, FFh a run, F0h a hidden target, and a tab widens to blanks. The
 * link characters themselves are passed in by the caller.
 */
#include "viewer/document/line_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/support/param_names.h"

namespace viewer {
namespace {

using Row = std::array<std::uint8_t, VirtualScreenRecord::kRowBytes>;

// Adds the 00h that ends a stored line. Lines holding a 00h of their own are built by hand in the
// tests, because a view made from a literal stops at the first one.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  std::vector<std::uint8_t> v(text.begin(), text.end());
  v.push_back(0);
  return v;
}

Row Render(std::string_view text, const MarkupStyle& style) {
  Row row{};
  const std::vector<std::uint8_t> bytes = Bytes(text);
  RenderMarkup(bytes, style, row);
  return row;
}

std::string Characters(const Row& row, int from, int count) {
  std::string s;
  // A cell is a character byte followed by its attribute byte, and columns count from 1: column
  // 132 has its character at index 262 and its attribute at 263.
  for (int c = from; c < from + count; ++c) s.push_back(static_cast<char>(row[(c - 1) * 2]));
  return s;
}
std::uint8_t AttributeAt(const Row& row, int column) {
  return row[(column - 1) * 2 + 1];
}

MarkupStyle Style() {
  MarkupStyle s;
  s.plain = 0x1E;
  s.link = 0x1F;
  s.linkOpen = 0x01;
  s.linkClose = 0x02;
  s.showLinkMarkers = true;
  return s;
}

// The opening character, four letters and the closing character fill columns 1 to 6. The target
// between F0h and the closing character leaves no gap.
TEST(RenderMarkup, HiddenTargetTakesNoCells) {
  const Row row = Render("\x01Voir\xF0Sommaire\x02", Style());
  EXPECT_EQ(Characters(row, 1, 7), "\x01Voir\x02 ");
  EXPECT_EQ(AttributeAt(row, 1), 0x1E);
  EXPECT_EQ(AttributeAt(row, 2), 0x1F);
  EXPECT_EQ(AttributeAt(row, 5), 0x1F);
  EXPECT_EQ(AttributeAt(row, 6), 0x1E);
  EXPECT_EQ(AttributeAt(row, 132), 0x1E);
}

TEST(RenderMarkup, HiddenMarkersTakeTheBackgroundInBothHalves) {
  MarkupStyle style = Style();
  style.showLinkMarkers = false;
  const Row row = Render("\x01Voir\xF0Sommaire\x02", style);
  // Plain 1Eh and link 1Fh both have background 1, so a hidden marker gets 11h, the same colour
  // for the character and its ground. It keeps its cell.
  EXPECT_EQ(AttributeAt(row, 1), 0x11);
  EXPECT_EQ(AttributeAt(row, 6), 0x11);
}

TEST(RenderMarkup, TabsRunsAndAttributeChanges) {
  // The tab gives columns 1 to 4, "ab" 5 and 6, "xy" 7 and 8, the run of three dashes 9 to 11, and
  // z column 12.
  const Row row = Render("\tab\x0D\x4Fxy\xFF\x03-z", Style());
  EXPECT_EQ(Characters(row, 1, 10), "    abxy--");
  EXPECT_EQ(AttributeAt(row, 5), 0x1E);
  EXPECT_EQ(AttributeAt(row, 7), 0x4F);
  EXPECT_EQ(AttributeAt(row, 10), 0x4F);
  EXPECT_EQ(Characters(row, 11, 2), "-z");
  EXPECT_EQ(AttributeAt(row, 13), 0x4F) << "the rest of the row keeps the last attribute";
}

// After two 0Dh the third byte decides: another 0Dh gives attribute 0Dh, and any other byte, like
// y here, is swallowed and gives 00h.
TEST(RenderMarkup, DoubleEscapeGivesAttribute0DhOr00h) {
  const Row a = Render("\x0D\x0D\x0Dx", Style());
  EXPECT_EQ(AttributeAt(a, 1), 0x0D);
  const Row b = Render("\x0D\x0Dyx", Style());
  EXPECT_EQ(Characters(b, 1, 1), "x") << "y is consumed";
  EXPECT_EQ(AttributeAt(b, 1), 0x00);
  // An escape whose attribute byte is 00h does not end the line.
  const std::vector<std::uint8_t> bytes = {0x0D, 0x00, 'q', 0x00};
  Row c{};
  RenderMarkup(bytes, Style(), c);
  EXPECT_EQ(Characters(c, 1, 1), "q");
  EXPECT_EQ(AttributeAt(c, 1), 0x00);
}

TEST(RenderMarkup, MonochromeUsesFixedAttributes) {
  MarkupStyle style = Style();
  style.plain = 0x07;
  style.link = 0x0F;
  style.monochrome = true;
  // The literal is split because a hex escape takes every hex digit that follows, so 4F and b
  // would run together. The attribute 4Fh is still consumed, but b keeps 07h.
  const Row row = Render(
      "a\x0D\x4F"
      "b\x01l\x02",
      style);
  EXPECT_EQ(AttributeAt(row, 1), 0x07);
  EXPECT_EQ(AttributeAt(row, 2), 0x07);
  EXPECT_EQ(AttributeAt(row, 4), 0x0F);
}

TEST(RenderMarkup, LongLineFillsAllColumnsAndStops) {
  const Row row = Render(std::string(140, 'x'), Style());
  EXPECT_EQ(Characters(row, 1, 132), std::string(132, 'x'));
  // The first run asks for 255 cells and is cut at column 132, so the run of b behind it finds no
  // room.
  const Row runs = Render(
      "\xFF\xFF"
      "a\xFF\x10"
      "b",
      Style());
  EXPECT_EQ(Characters(runs, 132, 1), "a");
}

// There is neither an attribute byte nor a closing 00h, so the renderer has to stop at the end of
// the span.
TEST(RenderMarkup, SourceEndingInsideAnEscapeEndsRendering) {
  const std::vector<std::uint8_t> bytes = {'a', 0x0D};
  Row row{};
  RenderMarkup(bytes, Style(), row);
  EXPECT_EQ(Characters(row, 1, 2), "a ");
}

TEST(RenderMarkup, BlankRowIsBlanksInPlainAttribute) {
  Row row{};
  // The fill shows that an empty source still overwrites the whole row.
  row.fill(0xAA);
  RenderMarkup({}, Style(), row);
  EXPECT_EQ(Characters(row, 1, 132), std::string(132, ' '));
  EXPECT_EQ(AttributeAt(row, 77), 0x1E);
}

// The column is one of the shown row, not a byte offset. A link without a target is found but not
// hidden, and its name stays empty.
struct TargetCase {
  const char* line;
  std::uint16_t linkColumn;
  bool linkFound;
  bool hidden;
  const char* name;
};

class FindLinkTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(FindLinkTargetTest, TakesTheFirstLinkAtOrAfterTheColumn) {
  const TargetCase& c = GetParam();
  const std::vector<std::uint8_t> bytes = Bytes(c.line);
  const LinkTarget t = FindLinkTarget(bytes, c.linkColumn, 0x01, 0x02);
  EXPECT_EQ(t.linkFound, c.linkFound);
  EXPECT_EQ(t.hidden, c.hidden);
  EXPECT_EQ(t.name.View(), c.name);
}

// In "ab", tab, link, the tab takes columns 3 to 6, so the link opens at 7: a search from 7 finds
// it and one from 8 does not. Within a target attributes are dropped and runs are expanded, so F,
// a run of three o and d give "Foood".
INSTANTIATE_TEST_SUITE_P(Links, FindLinkTargetTest,
                         ::testing::Values(TargetCase{"\x01Voir\xF0Sommaire\x02", 1, true, true,
                                                      "Sommaire"},
                                           TargetCase{"ab\t\x01vu\xF0"
                                                      "Cible\x02",
                                                      7, true, true, "Cible"},
                                           TargetCase{"ab\t\x01vu\xF0"
                                                      "Cible\x02",
                                                      8, false, false, ""},
                                           TargetCase{"\x01"
                                                      "A\x02 \x01"
                                                      "B\xF0"
                                                      "Bee\x02",
                                                      2, true, true, "Bee"},
                                           TargetCase{"\x01Plain\x02", 1, true, false, ""},
                                           TargetCase{"\x01v\xF0\x0D\x4F"
                                                      "F\xFF\x03o"
                                                      "d\x02",
                                                      1, true, true, "Foood"},
                                           TargetCase{"\x01v\xF0"
                                                      "a\x0D\x0D\x4F"
                                                      "b\x02",
                                                      1, true, true, "ab"}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return marqelot_test::RowName(
                               info.index, "column " + std::to_string(c.linkColumn) + " " + c.name);
                         });

}  // namespace
}  // namespace viewer
