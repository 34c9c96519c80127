/*
 * Checks how document lines are measured: the x of a column, the column nearest to an x, line
 * widths and the text runs between tabs, and also which rows a clip rectangle touches. Expected
 * text widths are measured through the layout's own device context, so they do not depend on fixed
 * pixel numbers. The document reports its line changes to the layout, which has to be connected
 * before a test sets text.
 */
#include "ui/codeedit/line_layout.h"

#include <gtest/gtest.h>

#include "platform/gfx/gfx_test_support.h"
#include "ui/codeedit/code_document.h"

namespace gfx = platform::gfx;

namespace {

class LineLayoutTest : public GfxTest {
 protected:
  LineLayoutTest() {
    gfx::LOGFONTW lf;
    lf.lfHeight = -13;
    const char16_t face[] = u"Lucida Console";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    font = gfx::CreateFontIndirectW(lf);
    layout.setFont(font);
    doc.onLinesChanged = [this](int f, int r, int n) { layout.linesChanged(f, r, n); };
  }
  int extent(std::u16string_view text) const {
    gfx::SIZE size{};
    layout.measuringDC().GetTextExtentPoint32W(text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
  }
  QKCodeDocument doc;
  QKLineLayout layout{&doc};
  gfx::HGDIOBJ font;
};

TEST_F(LineLayoutTest, MetricsComeFromTheFontAndTabsStopEveryFourCharacters) {
  const int w = layout.charWidth();
  ASSERT_GT(w, 0);
  EXPECT_GT(layout.lineHeight(), 10);
  doc.setText(u"\t\tx\nab\tc\nabcd\te");
  EXPECT_EQ(layout.xOfColumn(0, 1), 4 * w);  // a tab at 0 advances a full step
  EXPECT_EQ(layout.xOfColumn(0, 2), 8 * w);  // and from a stop to the next one
  EXPECT_EQ(layout.xOfColumn(0, 3), 8 * w + extent(u"x"));
  EXPECT_EQ(layout.xOfColumn(1, 1), extent(u"a"));  // partial extents within a run
  EXPECT_EQ(layout.xOfColumn(1, 2), extent(u"ab"));
  EXPECT_EQ(layout.xOfColumn(1, 3), 4 * w);
  // A tab moves on to the next stop even when the text already ends on one. If "abcd" is exactly
  // four characters wide, the tab leads to 8 * w; only narrower text would stop at 4 * w.
  EXPECT_EQ(layout.xOfColumn(2, 5), layout.xOfColumn(2, 4) < 4 * w ? 4 * w : 8 * w);  // the next stop
  // A column beyond the end counts as the end of the line.
  EXPECT_EQ(layout.xOfColumn(1, 99), layout.lineWidth(1));
  EXPECT_EQ(layout.xOfColumn(7, 0), 0);  // no such line
  EXPECT_EQ(layout.maxLineWidth(), 8 * w + extent(u"x"));

  // Runs hold text only. The tab at column 2 belongs to neither, so the first run covers columns 0
  // and 1 and the second starts at column 3, placed on the tab stop.
  const std::vector<QKTextRun> runs = layout.textRuns(1, 99);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 0);
  EXPECT_EQ(runs[0].end, 2);
  EXPECT_EQ(runs[1].first, 3);
  EXPECT_EQ(runs[1].x, 4 * w);
  EXPECT_EQ(layout.textRuns(1, 1).size(), 1u);
}

TEST_F(LineLayoutTest, ColumnAtXPicksTheNearerEdgeAndNeverSplitsASurrogatePair) {
  doc.setText(u"abcd");
  const int x1 = layout.xOfColumn(0, 1), x2 = layout.xOfColumn(0, 2);
  // The checks below step one pixel inward from each edge, and the character must be wide enough
  // for that pixel to lie nearer to its own edge.
  ASSERT_GT(x2 - x1, 3);
  EXPECT_EQ(layout.columnAtX(0, -5), 0);
  EXPECT_EQ(layout.columnAtX(0, x1 + 1), 1);
  EXPECT_EQ(layout.columnAtX(0, x2 - 1), 2);
  // Positions outside the text are clamped to the first column or to the end of the line.
  EXPECT_EQ(layout.columnAtX(0, 100 * x2), 4);
  doc.setText(u"a\U0001F600b");  // a, high surrogate, low surrogate, b
  // Column 2 lies between the two halves of the pair. Every x over the glyph must give 1 or 3, or
  // a click could put the caret inside one character.
  for (int x = layout.xOfColumn(0, 1); x < layout.xOfColumn(0, 3); ++x) {
    EXPECT_NE(layout.columnAtX(0, x), 2) << "x " << x;
  }
}

TEST_F(LineLayoutTest, AnEditRemeasuresOnlyTheLinesItChanged) {
  doc.setText(u"a\nbb\nccc");
  EXPECT_EQ(layout.maxLineWidth(), extent(u"ccc"));
  doc.insertRaw({1, 2}, u"bbbbb\nx");
  EXPECT_EQ(layout.lineWidth(1), extent(u"bbbbbbb"));
  EXPECT_EQ(layout.lineWidth(2), extent(u"x"));
  EXPECT_EQ(layout.lineWidth(3), extent(u"ccc"));
  EXPECT_EQ(layout.maxLineWidth(), extent(u"bbbbbbb"));
  doc.eraseRaw({0, 1}, {3, 0});
  EXPECT_EQ(layout.lineWidth(0), extent(u"accc"));
  // The erase removes the widest line, so the maximum has to shrink to the joined line "accc" and
  // cannot simply be kept as a running maximum.
  EXPECT_EQ(layout.maxLineWidth(), extent(u"accc"));
}

TEST(VisibleRowRange, CoversTheLinesTheClipTouches) {
  struct Case {
    int first, count, height, top, clipTop, clipBottom;
    QKRowRange expected;
  };
  const Case cases[] = {
      {0, 100, 16, 2, 2, 34, {0, 2}},    // two whole lines
      {0, 100, 16, 2, 10, 35, {0, 3}},   // a pixel into the third
      {5, 100, 16, 2, 34, 50, {7, 8}},   // scrolled, clip further down
      {0, 3, 16, 2, 0, 500, {0, 3}},     // limited to the document
      {0, 100, 0, 2, 0, 50, {0, 0}},     // no line height
      {0, 100, 16, 20, 0, 20, {0, 0}},   // clip above the view
      {0, 100, 16, 2, 30, 30, {0, 0}},   // empty clip
  };
  for (const Case& c : cases) {
    const QKRowRange r = visibleRowRange(c.first, c.count, c.height, c.top, c.clipTop, c.clipBottom);
    EXPECT_EQ(r.first, c.expected.first) << c.clipTop << ".." << c.clipBottom;
    EXPECT_EQ(r.end, c.expected.end) << c.clipTop << ".." << c.clipBottom;
  }
}

}  // namespace
