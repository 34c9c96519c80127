/*
 * Checks the editor's layout arithmetic with plain numbers and no window. One set of default
 * metrics feeds the functions that decide on scroll bars, derive the text area and line counts,
 * map a y to a line, and scroll to the caret. Expected values follow from margins of 4 pixels left
 * and right and 2 on top, and bars 16 pixels wide.
 */
#include "ui/codeedit/code_edit_geometry.h"

#include <gtest/gtest.h>

namespace gfx = platform::gfx;

namespace {

const QKEditMetrics kM;

// A 200 by 100 client leaves 192 by 98 for content. A horizontal bar cuts the height to 82, so 83
// then needs the vertical bar too; a vertical bar cuts the width to 176, so 177 needs both.
TEST(CodeEditGeometry, ScrollBarsAppearOnlyWhereTheContentNeedsThem) {
  const gfx::RECT client{0, 0, 200, 100};
  struct Case {
    const char* name;
    int contentWidth, contentHeight;
    bool vertical, horizontal;
  };
  const Case cases[] = {
      {"fits", 192, 98, false, false},
      {"taller", 100, 99, true, false},
      {"wider, still short enough with the bar", 193, 82, false, true},
      {"wider, and the bar hides lines", 193, 83, true, true},
      {"taller, and the bar takes the width", 177, 500, true, true},
      {"no lines counts as one", 50, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QKScrollBarsLayout l = decideScrollBars(client, c.contentWidth, c.contentHeight, kM);
    EXPECT_EQ(l.vertical, c.vertical);
    EXPECT_EQ(l.horizontal, c.horizontal);
    EXPECT_EQ(l.textView.right, c.vertical ? 184 : 200);
    EXPECT_EQ(l.textView.bottom, c.horizontal ? 84 : 100);
  }
}

TEST(CodeEditGeometry, AreasCountsAndLimits) {
  EXPECT_EQ(textAreaOf({10, 20, 110, 220}, kM), (gfx::RECT{14, 22, 106, 220}));
  EXPECT_EQ(visibleLineCount(98, 16, kM), 6);
  EXPECT_EQ(visibleLineCount(5, 16, kM), 1);
  // A line height of 0 is taken as 1 rather than divided by.
  EXPECT_EQ(visibleLineCount(100, 0, kM), 98);
  EXPECT_EQ(scrollLimit(0, 6), 0);  // one line: the first visible line stays 0
  // The last line's index is 99, and six visible lines put it at the bottom when 99 - 6 + 1 = 94
  // is on top.
  EXPECT_EQ(scrollLimit(99, 6), 94);
}

TEST(CodeEditGeometry, LineAtYRoundsTowardsEarlierLinesAboveTheText) {
  EXPECT_EQ(lineAtY(2, 0, 5, 16, kM), 5);
  EXPECT_EQ(lineAtY(17, 0, 5, 16, kM), 5);
  EXPECT_EQ(lineAtY(18, 0, 5, 16, kM), 6);
  EXPECT_EQ(lineAtY(1, 0, 5, 16, kM), 4);
  EXPECT_EQ(lineAtY(-14, 0, 5, 16, kM), 4);
  EXPECT_EQ(lineAtY(-15, 0, 5, 16, kM), 3);
}

TEST(CodeEditGeometry, ScrollingToTheCaretMovesAsLittleAsPossible) {
  // view 208 wide: 200 px for text, margin 16.
  const QKScrollPos at{10, 100};
  struct Case {
    int line, x;
    QKScrollPos expected;
  };
  const Case cases[] = {
      {12, 150, {10, 100}},  // already visible
      {3, 150, {3, 100}},    // above: becomes the first line
      {20, 150, {15, 100}},  // below: the last visible line
      {12, 90, {10, 74}},    // left of the offset: two characters of margin
      {12, 10, {10, 0}},     // never left of 0
      {12, 285, {10, 101}},  // past the right margin
  };
  for (const Case& c : cases) {
    const QKScrollPos p = scrollToShowCaret(at, c.line, c.x, 6, 8, 208, kM);
    EXPECT_EQ(p.firstLine, c.expected.firstLine) << c.line << "," << c.x;
    EXPECT_EQ(p.offset, c.expected.offset) << c.line << "," << c.x;
  }
}

}  // namespace
