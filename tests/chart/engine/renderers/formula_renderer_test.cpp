// The renderers of formula outputs: the factories' keywords, palette and attributes, and the drawing
// functions against the recorded batch.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/draw_function_renderers.h"
#include "chart/engine/render/renderer_factories.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "context_fixture.h"

namespace {

using namespace chart::engine;
using platform::gfx::RectF;
using tillerbay::ZROHLCDataSerial;
using tillerbay::ZRXYDataSeries;
// Stands for a bar without a value. The tests put it into conditions, prices and drawn values,
// where it has to count as not marked or not drawable.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Attributes keep the order of the list, which matters because a later COLOR or LINETHICK
// overrides an earlier one.
ZRFormulaOutput styled(std::vector<std::pair<std::string, std::string>> attributes) {
  ZRFormulaOutput out;
  for (auto& [text, argument] : attributes) out.attributes.push_back({FormulaAttribute::Style, text, argument});
  return out;
}

// Each keyword is tried behind an UNKNOWN attribute, so the factory has to pass over words it does
// not know and still find the real one. The dash number and the stroke style go together: a style
// object exists exactly when the dash is not 0.
TEST(ChartRenderFactory, StyleKeywordsPaletteAndAttributes) {
  struct Case {
    const char* keyword;
    bool (*is)(const ZRRender*);
    int32_t dash;
  };
  const Case cases[] = {
      {"STICK", [](const ZRRender* r) { return dynamic_cast<const ZRXYDrawFunctionSticklineRenderer*>(r) != nullptr; }, 0},
      {"VOLSTICK", [](const ZRRender* r) { return dynamic_cast<const ZRCandleVolumeRender*>(r) != nullptr; }, 0},
      {"CIRCLEDOT", [](const ZRRender* r) { return dynamic_cast<const ZRXYLineRenderer*>(r) != nullptr; }, 4},
      {"POINTDOT", [](const ZRRender* r) { return dynamic_cast<const ZRXYLineRenderer*>(r) != nullptr; }, 1},
      {"LINEDASH", [](const ZRRender* r) { return dynamic_cast<const ZRXYLineRenderer*>(r) != nullptr; }, 1},
      {"AREA", [](const ZRRender* r) { return dynamic_cast<const ZRXYLineRenderer*>(r) != nullptr; }, 0},
      {"NODRAW", [](const ZRRender* r) { return dynamic_cast<const ZRNoDrawRenderer*>(r) != nullptr; }, 0},
  };
  // Index 3 has no part in these checks; only the renderer's type and dash are compared here.
  for (const Case& c : cases) {
    auto r = createStyleRenderer(styled({{"UNKNOWN", ""}, {c.keyword, ""}}), 3);
    ASSERT_TRUE(r) << c.keyword;
    EXPECT_TRUE(c.is(r.get())) << c.keyword;
    EXPECT_EQ(r->dashStyle, c.dash) << c.keyword;
    EXPECT_EQ(r->strokeStyle != nullptr, c.dash != 0) << c.keyword;
  }
  // COLORSTICK yields the same class as STICK but with both flags set, so the cast alone would not
  // tell the two apart.
  auto colourStick = createStyleRenderer(styled({{"COLORSTICK", ""}}), 0);
  auto* cs = dynamic_cast<ZRXYDrawFunctionSticklineRenderer*>(colourStick.get());
  ASSERT_TRUE(cs);
  EXPECT_TRUE(cs->autoWidth && cs->colorBySign);
  EXPECT_EQ(colourStick->color, 0xFFFFFFu) << "keyword renderers keep the default white";

  // Without a keyword the colour comes from the index, and indexes as far out as 15 or -3 must
  // still give one. AREA takes its colour from the index too, unlike COLORSTICK above.
  EXPECT_EQ(createStyleRenderer(styled({}), 15)->color, 0x33CC33u);
  EXPECT_EQ(createStyleRenderer(styled({}), -3)->color, 0x3366CCu);
  EXPECT_EQ(createStyleRenderer(styled({{"AREA", ""}}), 2)->color, 0xF3B223u);
  // Colour arguments are decimal text: 16711680 is 0xFF0000 and 255 is 0x0000FF. Both attributes
  // appear twice, and the last of each wins, giving 0x0000FF and a width of 3.
  auto attributed = createStyleRenderer(
      styled({{"COLOR", "16711680"}, {"COLOR", "255"}, {"LINETHICK", "2"}, {"LINETHICK", "3"}}), 0);
  EXPECT_EQ(attributed->color, 0x0000FFu);
  EXPECT_EQ(attributed->lineWidth, 3);
  // A width is capped at 20, so 55 becomes 20, and text that is not a number gives 0 instead of
  // failing.
  EXPECT_EQ(createStyleRenderer(styled({{"LINETHICK", "55"}}), 0)->lineWidth, 20);
  EXPECT_EQ(createStyleRenderer(styled({{"LINETHICK", "x"}}), 0)->lineWidth, 0);
}

// One series serves as condition and as both prices, so comparing pointers shows that the record's
// series reach the renderer. The two numbers differ so that a swap would show.
TEST(ChartRenderFactory, DrawFunctionsByName) {
  auto cond = std::make_shared<ZRXYDataSeries>("c", 0, 3, 1.0);
  ZRFormulaOutput record;
  record.cond = cond;
  record.price = cond;
  record.price2 = cond;
  record.number1 = 7;
  record.number2 = 1;
  record.text = "up";
  // The name carries a suffix, and the factory still has to recognise DRAWTEXT in front of it.
  record.functionName = "DRAWTEXT-12";
  auto text = createDrawFunctionRenderer(record);
  auto* t = dynamic_cast<ZRXYDrawFunctionDrawtextRenderer*>(text.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, "up");
  EXPECT_EQ(t->condSeries, cond);
  record.functionName = "STICKLINE";
  auto stick = createDrawFunctionRenderer(record);
  auto* s = dynamic_cast<ZRXYDrawFunctionDrawSticklineRenderer*>(stick.get());
  ASSERT_TRUE(s);
  // For STICKLINE the first number is the stick's width and the second its empty flag.
  EXPECT_EQ(s->stickWidth, 7);
  EXPECT_EQ(s->empty, 1);
  EXPECT_EQ(s->price2Series, cond);
  for (const char* name : {"PLOYLINE", "DRAWLINE", "DRAWICON", "DRAWNUMBER", "DRAWFLAG"}) {
    record.functionName = name;
    EXPECT_TRUE(createDrawFunctionRenderer(record)) << name;
  }
  // A name without a renderer gives a null pointer, so callers must test the result before using
  // it.
  record.functionName = "FILLRGN";
  EXPECT_FALSE(createDrawFunctionRenderer(record));
  // Types 10 and -10 share a glyph while -3 has one of its own, so negative types need their own
  // cases here.
  const struct {
    int32_t type;
    const char* glyph;
  } icons[] = {{12, "\xE7\x89\x9B"}, {10, "\xE6\xB6\xA8"}, {-3, "\xE5\x8D\x96"}, {-10, "\xE6\xB6\xA8"}};
  for (const auto& c : icons) EXPECT_STREQ(drawIconGlyph(c.type), c.glyph) << c.type;
}

using Plot = FixturePlot;

// Records what the drawing functions emit instead of reading pixels. Ten bars, a date axis over
// all of them and a fixed value range are wired into the plot, which holds plain pointers to
// members that must stay alive while it is used.
class ChartRenderFormula : public ContextTest {
 protected:
  // The base set-up has to run first because it creates the context whose line batch is made
  // active here. The base tear-down clears that pointer again before it releases the batch.
  void SetUp() override {
    ContextTest::SetUp();
    ctx_->activeLineBatch = &ctx_->lineBatch;
    for (int i = 0; i < 10; ++i) times_.push_back(1000 + 60 * i);
    bars_ = std::make_unique<ZROHLCDataSerial>("b", 0, 10, times_.data());
    dates_ = createDateAxis(bars_.get(), 0, 9);
    // A range on both sides of zero leaves room for negative prices and for sticks that hang below
    // the zero line.
    values_.lower = -10;
    values_.upper = 10;
    plot_.main = bars_.get();
    plot_.dates = dates_.get();
    plot_.values = &values_;
  }
  // Values are matched to the bar times from bar 0 on, so a series may be shorter than the ten
  // bars but must not be longer: the times would run out.
  std::shared_ptr<ZRXYDataSeries> series(std::vector<double> v) {
    return std::make_shared<ZRXYDataSeries>("s", 0, static_cast<int32_t>(v.size()), times_.data(), v.data());
  }
  // The flag reaches the renderer through drawingLeftPass. Without a series of its own the
  // renderer is handed the bars, which suits the functions that read condSeries and priceSeries
  // instead.
  void draw(ZRRender& r, bool history, const tillerbay::ZRBaseDataSerial* s = nullptr) {
    plot_.history = history;
    runRenderer(r, ctx_.get(), rect_, plot_, *dates_, values_, bars_.get(), s ? s : bars_.get());
  }
  size_t rects() const { return ctx_->lineBatch.rectCount; }
  // Recordings add up from one draw to the next, so a test that counts a single draw has to clear
  // first.
  void clear() { ctx_->lineBatch.release(); }

  std::vector<int32_t> times_;
  std::unique_ptr<ZROHLCDataSerial> bars_;
  std::unique_ptr<ZRDateAxis> dates_;
  ZRValueAxis values_;
  Plot plot_;
  RectF rect_{0, 0, 240, 200};
};

TEST_F(ChartRenderFormula, PolylineNeedsTwoMarkedBarsOfThePass) {
  ZRXYDrawFunctionDrawPloylineRenderer poly;
  poly.color = 0xFF;
  poly.priceSeries = series({1, 2, 3, 4, 5, 6, 7, 8, 9, 1});
  // Bars 2 and 9 are marked, but bar 9 is the last one and belongs to the realtime pass, which
  // leaves one point and no line.
  poly.condSeries = series({0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
  draw(poly, true);
  EXPECT_TRUE(ctx_->lineBatch.polylines.empty()) << "one marked bar in the history pass";
  // Bars 1, 2 and 5 give the three points. The NaN at bar 3 does not count as a mark, and bar 9 is
  // again left to the other pass.
  poly.condSeries = series({0, 1, 1, kNaN, 0, 1, 0, 0, 0, 1});
  draw(poly, true);
  ASSERT_EQ(ctx_->lineBatch.polylines.size(), 1u);
  EXPECT_EQ(ctx_->lineBatch.polylines[0].points.size(), 3u);
  clear();
  draw(poly, false);
  EXPECT_TRUE(ctx_->lineBatch.polylines.empty()) << "the realtime pass visits the last bar alone";
}

TEST_F(ChartRenderFormula, DrawLineEndsOnALaterBar) {
  ZRXYDrawFunctionDrawLineRenderer line;
  line.color = 0xFF;
  line.condSeries = series({0, 1, 0, 0, 1, 0, 0, 0, 0, 0});
  line.cond2Series = series({0, 1, 0, 1, 0, 0, 1, 0, 0, 0});
  line.priceSeries = series({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  line.price2Series = series({0, -1, -2, -3, -4, -5, -6, -7, -8, -9});
  draw(line, true);
  // Bar 1 starts (its own second condition does not end it), bar 3 ends; bar 4 starts, bar 6 ends.
  size_t lines = ctx_->lineBatch.rectCount;
  // Slanted segments are stored by colour, apart from the rectangles, so both stores are added and
  // the count does not depend on how a line was recorded.
  for (const auto& [colour, segments] : ctx_->lineBatch.slantedLines) lines += segments.size();
  EXPECT_EQ(lines, 2u);
}

// Only bar 3 is marked, from 5 down to -5, so the rectangles counted belong to one stick.
TEST_F(ChartRenderFormula, SticksFrameFillWidthAndSign) {
  ZRXYDrawFunctionDrawSticklineRenderer stick;
  stick.color = 0xFF;
  stick.condSeries = series({0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
  stick.priceSeries = series({0, 0, 0, 5, 0, 0, 0, 0, 0, 0});
  stick.price2Series = series({0, 0, 0, -5, 0, 0, 0, 0, 0, 0});
  stick.stickWidth = 4;
  draw(stick, true);
  const size_t filled = rects();
  EXPECT_EQ(filled, 1u) << "a frame of the fill's colour adds no rectangle of its own";
  float widest = 0;
  for (size_t i = 0; i < rects(); ++i)
    widest = std::max(widest, ctx_->lineBatch.rects[i].right - ctx_->lineBatch.rects[i].left);
  // The width extends to both sides of a centre pixel: 2 * 4 + 1 = 9.
  EXPECT_FLOAT_EQ(widest, 9);
  clear();
  stick.empty = 1;
  draw(stick, true);
  EXPECT_EQ(rects(), 4u) << "frame only: its four sides";
  clear();
  stick.empty = 0;
  stick.stickWidth = 60;
  draw(stick, true);
  widest = 0;
  for (size_t i = 0; i < rects(); ++i)
    widest = std::max(widest, ctx_->lineBatch.rects[i].right - ctx_->lineBatch.rects[i].left);
  // The cap applies before doubling: 60 becomes 20, and 2 * 20 + 1 = 41.
  EXPECT_FLOAT_EQ(widest, 41) << "wider than 20 draws at 20";

  ZRXYDrawFunctionSticklineRenderer colourStick;
  colourStick.autoWidth = colourStick.colorBySign = true;
  auto values = series({0, -2, 3, kNaN, 0, 0, 0, 0, 0, 0});
  clear();
  // This renderer takes its values from the series it is drawn for, not from a condition and
  // prices, so they are passed as the third argument.
  draw(colourStick, true, values.get());
  bool green = false, red = false;
  for (size_t i = 0; i < rects(); ++i) {
    const auto& s = ctx_->lineBatch.rects[i];
    // Recorded channels are floats from 0 to 1. They are scaled to bytes and packed with red
    // lowest, the layout of the colour constants.
    const uint32_t c = static_cast<uint32_t>(std::lround(s.r * 255)) | (static_cast<uint32_t>(std::lround(s.g * 255)) << 8) |
                       (static_cast<uint32_t>(std::lround(s.b * 255)) << 16);
    green |= c == kFallColour;
    red |= c == kRiseColour;
  }
  EXPECT_TRUE(green && red) << "a value of 0 is red, a negative one green";
}

// No batch is cleared in between, so the one check at the end covers every renderer, in both
// passes, with and without series.
TEST_F(ChartRenderFormula, MissingSeriesAndNaNsDrawWhatTheyCan) {
  ZRXYDrawFunctionDrawFlagRenderer flag;
  ZRXYDrawFunctionDrawIconRenderer icon;
  ZRXYDrawFunctionDrawNumberRenderer number;
  ZRXYDrawFunctionDrawtextRenderer text;
  ZRXYDrawFunctionDrawSticklineRenderer stick;
  ZRXYDrawFunctionDrawLineRenderer line;
  ZRXYDrawFunctionDrawPloylineRenderer poly;
  icon.iconType = -7;
  for (ZRXYDrawFunctionRenderer* r : std::initializer_list<ZRXYDrawFunctionRenderer*>{
           &flag, &icon, &number, &text, &stick, &line, &poly}) {
    // The first draw runs with no series bound at all.
    draw(*r, true);
    // Three bars, each lacking something: bar 0 is marked but has no price, bar 1 has a price but
    // lies past the single value of price2, and bar 2 has no valid condition. The polyline is left
    // with one usable point, and cond2Series of the line stays unset throughout.
    r->condSeries = series({1, 1, kNaN});
    r->priceSeries = series({kNaN, 2, 3});
    r->price2Series = series({kNaN});
    draw(*r, true);
    draw(*r, false);
  }
  EXPECT_EQ(rects(), 0u);
}

}  // namespace
